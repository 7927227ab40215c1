#include <string>

#include "diag/Reports.h"
#include "keyid/KeyIdConversion.h"

namespace {

const unsigned long kModuleNotFound = 126; // ERROR_MOD_NOT_FOUND
const unsigned long kBadExeFormat = 193;   // ERROR_BAD_EXE_FORMAT

std::string WhyNothingWasFound(const DiagnosisFacts& facts)
{
    if (facts.executable.cut) {
        return "程序自身的路径超过 259 个字符，被截断，因此无法确定运行库的位置，对话框显示提示信息。";
    }
    if (!facts.executable.fullyQualified || facts.executable.path.empty()) {
        return "程序自身的路径不是完整路径（不是 X:\\ 或 \\\\服务器\\共享\\ 形式），因此无法确定运行库的位置，对话框显示提示信息。";
    }
    if (facts.underInstallRoot.path.empty()) {
        return "程序旁边没有 liblthasp.dll，程序也不在安装目录（application 或 startup 文件夹）之下，因此找不到运行库，对话框显示提示信息。";
    }
    return "程序旁边和安装根目录下的 application\\dlls\\x64 中都没有 liblthasp.dll，对话框显示提示信息。";
}

std::string WhyTheLoadFailed(const DiagnosisFacts& facts)
{
    std::string why = "运行库文件存在，但系统无法加载它（错误 " + std::to_string(facts.load.error) + "）：";
    if (facts.load.error == kModuleNotFound) {
        why += "它需要的某个库缺失，这些库应放在运行库旁边";
    } else if (facts.load.error == kBadExeFormat) {
        why += "它不是 64 位 Windows 库（架构不对，或根本不是库文件）";
    } else {
        why += "见上面的系统说明";
    }
    return why + "。对话框显示提示信息。";
}

} // namespace

std::string ReasonSentence(const DiagnosisFacts& facts, const Verdict& verdict)
{
    const KeyIdList& keyIds = facts.query.keyIds;
    switch (verdict.diagnosisCase) {
    case DiagnosisCase::OneKey:
        return "运行库报告了恰好一只密钥，对话框显示它的编号 " + UIntToText(keyIds.front()) + "。";
    case DiagnosisCase::NoAnswer:
        return "运行库没有返回应答（状态 " + std::to_string(facts.query.status) +
               "），这等同于没有密钥，对话框显示提示信息。";
    case DiagnosisCase::NoKey:
        return "运行库的应答中没有任何密钥标识号：没有插入本厂商的密钥，对话框显示提示信息。";
    case DiagnosisCase::SeveralKeys:
        return "运行库报告了 " + std::to_string(keyIds.size()) +
               " 个标识号，对话框只在恰好一只密钥时显示编号，因此显示提示信息。";
    case DiagnosisCase::SameKeyRepeated:
        return "运行库把同一只密钥（编号 " + UIntToText(keyIds.front()) + "）报告了 " + std::to_string(keyIds.size()) +
               " 次，对话框把它当作多只密钥，显示提示信息。";
    case DiagnosisCase::NoRuntimeFound:
        return WhyNothingWasFound(facts);
    case DiagnosisCase::RuntimeNotLoaded:
        return WhyTheLoadFailed(facts);
    case DiagnosisCase::QueryEntryMissing:
        break;
    }
    return "运行库已加载，但缺少查询所需的入口点 hasp_get_info 或 hasp_free，对话框不会查询，显示提示信息。";
}
