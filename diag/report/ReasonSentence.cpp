/*
 * Puts the verdict into Chinese sentences for the reader of either report. ReasonSentence picks by
 * the diagnosis case and OnCloseSentence by what happens when the dialog closes; both leave the
 * longer texts to helpers that fill in numbers, paths and module names from the facts. The case is
 * taken as given and not checked against the facts, so both arguments must belong to the same
 * diagnosis. All functions only read their arguments and keep no state.
 */
#include "diag/report/ReasonSentence.h"

#include <string>

#include "diag/report/HexText.h"
#include "keyid/KeyIdConversion.h"
#include "pe/PeImage.h"
#include "runtime/KeyRuntimeLocation.h"

namespace {

const unsigned long kModuleNotFound = 126; // ERROR_MOD_NOT_FOUND
const unsigned long kBadExeFormat = 193;   // ERROR_BAD_EXE_FORMAT
const std::uint16_t kMachineX64 = 0x8664;
const std::uint16_t kMachineX86 = 0x014C;

// The checks run from the least known to the most: a cut path says nothing reliable about the
// folder, a path that is not fully qualified gives no place to look, and without an install root
// there was only one place. Only behind all three can the last sentence say that both places were
// searched.
std::string WhyNothingWasFound(const DiagnosisFacts& facts)
{
    if (facts.executable.cut) {
        return "同一文件夹中 Keyvane.exe 的路径超过 259 个字符，对话框读到的路径被截断，因此无法确定运行库的位置，对话框显示提示信息。";
    }
    if (!facts.executable.fullyQualified || facts.executable.path.empty()) {
        return "程序自身的路径不是完整路径（不是 X:\\ 或 \\\\服务器\\共享\\ 形式），因此无法确定运行库的位置，对话框显示提示信息。";
    }
    if (facts.underInstallRoot.path.empty()) {
        return "程序旁边没有 liblthasp.dll，程序也不在安装目录（application 或 startup 文件夹）之下，因此找不到运行库，对话框显示提示信息。";
    }
    return "程序旁边和安装根目录下的 application\\dlls\\x64 中都没有 liblthasp.dll，对话框显示提示信息。";
}

// Why a file that is not a 64-bit library was refused, as its own bytes tell.
std::string WhatTheFileIs(const RuntimeFileFacts& file)
{
    // The machine and image fields say something only if the file was read; otherwise each
    // specific explanation is passed over and the general one at the end is given.
    const bool read = file.present && file.readError == 0;
    // The x86 case comes before the general test for a foreign machine, which would also match it
    // but could not tell the user which edition to get.
    if (read && file.image && file.machine == kMachineX86) {
        return "它是 32 位（x86）Windows 库，64 位的对话框无法加载它，须换用 64 位（x64）版本的运行库";
    }
    if (read && file.image && file.machine != kMachineX64) {
        return "它是为 " + pe::MachineName(file.machine) + " 编译的库，不是 64 位（x64）Windows 库";
    }
    if (read && !file.image) {
        return "它根本不是 Windows 库文件（文件已损坏，或是别的文件）";
    }
    return "它不是 64 位 Windows 库（架构不对，或根本不是库文件）";
}

std::string WhyTheLoadFailed(const DiagnosisFacts& facts)
{
    std::string why = "运行库文件存在，但系统无法加载它（错误 " + std::to_string(facts.load.error) + "）：";
    // The file itself exists in this case, so error 126 is put down to a library that it depends
    // on.
    if (facts.load.error == kModuleNotFound) {
        why += "它需要的某个库缺失，这些库应放在运行库旁边";
    } else if (facts.load.error == kBadExeFormat) {
        why += WhatTheFileIs(facts.runtimeFile);
    } else {
        // Refers to the system's text for the error, which both reports give before the reason;
        // the load section has to stay ahead of the verdict.
        why += "见上面的系统说明";
    }
    return why + "。对话框显示提示信息。";
}

// The step in words, as "在查询时".
std::string DuringStep(RuntimeStep step)
{
    switch (step) {
    case RuntimeStep::Load:
        return "在加载时";
    case RuntimeStep::Query:
        return "在查询时";
    case RuntimeStep::Unload:
        return "在卸载时";
    case RuntimeStep::None:
        break;
    }
    // Reached when no step had begun. The sentences then simply lack the phrase, as in "运行库崩溃".
    return "";
}

std::string WhyItCrashed(const DiagnosisFacts& facts)
{
    const RuntimeProcessFacts& process = facts.runtimeProcess;
    // The module is empty when the exception is known only from the exit code, since only the
    // process's own crash line names a module.
    const std::string where =
        process.exceptionModule.empty() ? "无法确定发生在哪个模块" : "发生在 " + process.exceptionModule;
    return "运行库" + DuringStep(process.step) + "崩溃（异常 " + HexIdentifier(process.exceptionCode) + "，" + where +
           "）：对话框会随之崩溃，既不显示编号也不显示提示信息。请换用正确版本的运行库，并把本报告发给技术支持。";
}

std::string WhyItEnded(const DiagnosisFacts& facts)
{
    const RuntimeProcessFacts& process = facts.runtimeProcess;
    // The exit code is written in decimal, unlike exception codes, which are written in
    // hexadecimal: here the process ended without an exception.
    return "运行库" + DuringStep(process.step) + "结束了整个进程（退出码 " + std::to_string(process.exitCode) +
           "，没有异常）：对话框会随之消失，既不显示编号也不显示提示信息。请换用正确版本的运行库，并把本报告发给技术支持。";
}

std::string WhyNothingCameBack(const DiagnosisFacts& facts)
{
    const RuntimeProcessFacts& process = facts.runtimeProcess;
    return "运行库" + DuringStep(process.step) + "超过 " + std::to_string(process.timeoutSeconds) +
           " 秒没有返回：它不响应（例如 USB 设备停滞），对话框会一直等待，什么也不显示。请拔下密钥再插上，或重新启动计算机后再试。";
}

// Where the runtime was not found or not loaded and a candidate's path is too long for Windows:
// one more sentence that says so, with what fixes it; empty otherwise.
std::string WhereAPathIsTooLong(const DiagnosisFacts& facts)
{
    // The one beside the executable is always looked at; the other only where it was taken.
    for (const CandidateFacts* candidate : {&facts.besideExecutable, &facts.underInstallRoot}) {
        // Comparing addresses tells which candidate is at hand. The one beside the executable is
        // considered first, and the return ends the search, so at most one sentence is added even
        // if both paths are too long.
        if (candidate->tooLong && (candidate == &facts.besideExecutable || candidate->tried)) {
            return "其中 " + candidate->path + " 的路径有 " + std::to_string(candidate->pathUnits) +
                   " 个字符：程序不声明支持长路径，Windows 上无法检测或加载超过 " + std::to_string(kPathLimit - 1) +
                   " 个字符的路径。请把程序移到路径较短的文件夹。";
        }
    }
    // Empty rather than a placeholder, so that callers can append the result without a test.
    return {};
}

// The runtime process could not be started.
std::string WhyItDidNotStart(const DiagnosisFacts& facts, const Verdict& verdict)
{
    const std::string error = "（错误 " + std::to_string(facts.runtimeProcess.startError) + "）";
    // The verdict, not the error number, says whether the length of the program's own path is to
    // blame; without that, only the error can be named. The longer text says that the dialog
    // itself is not affected, since it starts no such process.
    if (!verdict.ownPathTooLong) {
        return "无法启动运行运行库的子进程" + error + "，因此没有加载运行库，无法判断对话框会显示什么。";
    }
    return "KeyvaneDiag 自己的路径有 " + std::to_string(facts.executable.pathUnits) + " 个字符，Windows 只能启动路径不超过 " +
           std::to_string(kPathLimit - 1) + " 个字符的程序，因此无法启动运行运行库的子进程" + error +
           "，无法判断对话框会显示什么。把 Keyvane.exe 和 KeyvaneDiag.exe 一起移到路径较短的文件夹后再运行本程序即可。"
           "对话框本身不启动这样的子进程，不受这一限制影响。";
}

std::string WhyThereIsNoAnswer(const DiagnosisFacts& facts)
{
    const std::string status = std::to_string(facts.query.status);
    // Status 0 without an answer is no refusal, so the advice about the vendor code is kept for
    // the other statuses.
    if (facts.query.status == 0) {
        return "运行库没有返回应答（状态 " + status + "），这等同于没有密钥，对话框显示提示信息。";
    }
    // Only the digest's prefix is named, which is enough to compare two codes without printing the
    // code itself.
    return "运行库拒绝了查询（状态 " + status +
           "），没有返回应答。常见原因是程序带的供应商代码与密钥不符：请把本程序的供应商代码指纹（SHA-256 前 8 位）" +
           facts.vendorCode.sha256Prefix + " 与贵公司的供应商代码比较。对话框显示提示信息。";
}

} // namespace

std::string ReasonSentence(const DiagnosisFacts& facts, const Verdict& verdict)
{
    const KeyIdList& keyIds = facts.query.keyIds;
    // OneKey and SameKeyRepeated read the first identifier, so the list must not be empty for
    // them. Three equal identifiers, for example, are reported as one number given 3 times.
    switch (verdict.diagnosisCase) {
    case DiagnosisCase::OneKey:
        return "运行库报告了恰好一只密钥，对话框显示它的编号 " + UIntToText(keyIds.front()) + "。";
    case DiagnosisCase::NoAnswer:
        return WhyThereIsNoAnswer(facts);
    case DiagnosisCase::NoKey:
        return "运行库的应答中没有任何密钥标识号：没有插入本厂商的密钥，对话框显示提示信息。";
    case DiagnosisCase::SeveralKeys:
        return "运行库报告了 " + std::to_string(keyIds.size()) +
               " 个标识号，对话框只在恰好一只密钥时显示编号，因此显示提示信息。";
    case DiagnosisCase::SameKeyRepeated:
        return "运行库把同一只密钥（编号 " + UIntToText(keyIds.front()) + "）报告了 " + std::to_string(keyIds.size()) +
               " 次，对话框把它当作多只密钥，显示提示信息。";
    case DiagnosisCase::NoRuntimeFound:
        // The path sentence is added only in this case and the next, where a path beyond the limit
        // can be why the runtime was not found or not loaded.
        return WhyNothingWasFound(facts) + WhereAPathIsTooLong(facts);
    case DiagnosisCase::RuntimeNotLoaded:
        return WhyTheLoadFailed(facts) + WhereAPathIsTooLong(facts);
    case DiagnosisCase::RuntimeCrashed:
        return WhyItCrashed(facts);
    case DiagnosisCase::RuntimeNotAnswering:
        return WhyNothingCameBack(facts);
    case DiagnosisCase::RuntimeEndedProcess:
        return WhyItEnded(facts);
    case DiagnosisCase::RuntimeProcessNotStarted:
        return WhyItDidNotStart(facts, verdict);
    case DiagnosisCase::QueryEntryMissing:
        // Leaves the switch for the sentence behind it. A new case added to the enumeration but
        // not here would get that sentence too.
        break;
    }
    return "运行库已加载，但缺少查询所需的入口点 hasp_get_info 或 hasp_free，对话框不会查询，显示提示信息。";
}

std::string OnCloseSentence(const DiagnosisFacts& facts, const Verdict& verdict)
{
    const RuntimeProcessFacts& process = facts.runtimeProcess;
    // Chosen by closing and not by the diagnosis case: a runtime may answer the query and fail
    // only when released, so the reason explains what was shown and this sentence what follows.
    // The texts speak of "上述内容", what stands above, and therefore belong behind the reason.
    switch (verdict.closing) {
    case DialogClosing::Crashes:
        return "对话框关闭时才卸载运行库，而运行库在卸载时崩溃（异常 " + HexIdentifier(process.exceptionCode) + "，" +
               (process.exceptionModule.empty() ? "无法确定发生在哪个模块" : "发生在 " + process.exceptionModule) +
               "）：对话框显示上述内容，关闭时会随之崩溃。请换用正确版本的运行库，并把本报告发给技术支持。";
    case DialogClosing::Hangs:
        return "对话框关闭时才卸载运行库，而运行库卸载时超过 " + std::to_string(process.timeoutSeconds) +
               " 秒没有返回：对话框显示上述内容，关闭时会停止响应。请把本报告发给技术支持。";
    case DialogClosing::Vanishes:
        return "对话框关闭时才卸载运行库，而运行库在卸载时结束了整个进程（退出码 " + std::to_string(process.exitCode) +
               "，没有异常）：对话框显示上述内容，关闭时随之结束。";
    case DialogClosing::Normally:
        break;
    }
    // Nothing to say about a dialog that closes normally.
    return {};
}
