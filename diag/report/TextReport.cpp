/*
 * Lays out the diagnosis as a text report for people, section by section: program, runtime, entry
 * points, query, vendor code and conclusion. TextReport fixes the order and passes one Lines
 * object to the Add functions, which append to it; the other helpers only return pieces of text.
 * What the verdict means is worded by ReasonSentence and OnCloseSentence, as in the JSON report.
 * The conclusion comes last, and its sentences refer back to what stands above.
 */
#include "diag/report/TextReport.h"

#include <string>
#include <string_view>

#include "diag/report/HexText.h"
#include "diag/report/ReasonSentence.h"
#include "diag/report/TrustResult.h"
#include "keyid/InsertOneKeyMessage.h"
#include "keyid/KeyIdConversion.h"
#include "pe/PeImage.h"
#include "runtime/KeyRuntimeLocation.h"
#include "text/GbkText.h"

namespace {

const char kLineEnd[] = "\r\n";

// Collects the report and ends each line with CR LF, so callers pass text without line ends.
class Lines {
public:
    void Add(const std::string& line) { text_ += line + kLineEnd; }
    void Gap() { text_ += kLineEnd; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

std::string YesNo(bool value)
{
    return value ? "是" : "否";
}

std::string PathOrUnknown(const std::string& path)
{
    return path.empty() ? "（无法确定）" : path;
}

std::string StepText(RuntimeStep step)
{
    // None has an empty name, which would leave a gap behind the label.
    return step == RuntimeStep::None ? "（未知）" : std::string(RuntimeStepName(step));
}

// Only where the runtime process did not end normally.
void AddRuntimeProcess(Lines& lines, const RuntimeProcessFacts& process, const Verdict& verdict,
                       const ExecutableFacts& executable)
{
    // A process that did not start is dealt with first, since its other facts are only defaults.
    // The remaining three ends exclude one another, and a process that ended normally adds no line
    // here.
    if (verdict.diagnosisCase == DiagnosisCase::RuntimeProcessNotStarted && verdict.ownPathTooLong) {
        lines.Add("  运行库子进程：无法启动（错误 " + std::to_string(process.startError) + "）：KeyvaneDiag 自己的路径有 " +
                  std::to_string(executable.pathUnits) + " 个字符，Windows 只能启动路径不超过 " + std::to_string(kPathLimit - 1) +
                  " 个字符的程序");
    } else if (verdict.diagnosisCase == DiagnosisCase::RuntimeProcessNotStarted) {
        lines.Add("  运行库子进程：无法启动，错误 " + std::to_string(process.startError));
    } else if (process.crashed) {
        lines.Add("  运行库子进程：崩溃，异常 " + HexIdentifier(process.exceptionCode) + "，步骤：" + StepText(process.step));
        lines.Add("  崩溃所在模块：" + (process.exceptionModule.empty() ? "（无法确定）" : process.exceptionModule));
    } else if (process.timedOut) {
        lines.Add("  运行库子进程：" + std::to_string(process.timeoutSeconds) + " 秒内没有结束（不响应），步骤：" +
                  StepText(process.step));
    } else if (process.endedByRuntime) {
        lines.Add("  运行库子进程：被运行库结束，退出码 " + std::to_string(process.exitCode) + "（没有异常），步骤：" +
                  StepText(process.step));
    }
    // Apart from the chain above, because the record can be cut however the process ended, even
    // normally.
    if (process.recordCut) {
        lines.Add("  运行库子进程的记录超出了传回的容量，其后的部分（例如部分标识号）缺失");
    }
}

std::string TrustText(std::uint32_t trust)
{
    const std::string_view name = TrustResultName(trust);
    // The code is always given; the name follows only if there is one for it.
    return "系统判定 " + HexIdentifier(trust) + (name.empty() ? std::string() : " " + std::string(name));
}

// The signature as support compares it with the vendor's: who signed, when, and whether the
// file is still what was signed; then the system's own verdict.
std::string SignatureText(const SignatureFacts& signature)
{
    // The system's result is shown for an unsigned file as well. Signer, issuer and time would all
    // be empty and are left out.
    if (!signature.isSigned) {
        return "     数字签名：无（" + TrustText(signature.trust) + "）";
    }
    const std::string signer = signature.signer.empty() ? "签名者（无法确定）" : "签名者“" + signature.signer + "”";
    const std::string issuer = signature.issuer.empty() ? "颁发者（无法确定）" : "颁发者“" + signature.issuer + "”";
    // Three cases: no time stamp at all, one whose time could not be read, and one with its time.
    const std::string timeStamp = !signature.timeStamped       ? "没有时间戳"
                                  : signature.timeStamp.empty() ? "有时间戳（时间无法读出）"
                                                                : "时间戳 " + signature.timeStamp;
    const std::string matches =
        SignatureMatchesFile(signature) ? "文件与签名一致" : "文件在签名后被改动过，与签名不符";
    return "     数字签名：" + signer + "，" + issuer + "，" + timeStamp + "，" + matches + "（" + TrustText(signature.trust) + "）";
}

// The file handed to the loader, as support compares it with the vendor's.
void AddRuntimeFile(Lines& lines, const RuntimeFileFacts& file)
{
    if (!file.present) {
        return;
    }
    // If reading failed, the error takes the place of size, digest, version and machine. The
    // signature has its own flag and is still reported below.
    if (file.readError != 0) {
        lines.Add("  运行库文件：无法读取，错误 " + std::to_string(file.readError));
    } else {
        // The digest can fail on its own, so its error stands in its place and the size is kept.
        const std::string digest =
            file.hashError != 0 ? "SHA-256 无法计算（错误 " + std::to_string(file.hashError) + "）" : "SHA-256 " + file.sha256;
        lines.Add("  运行库文件：" + std::to_string(file.size) + " 字节，" + digest);
        const std::string version = file.versioned ? "文件版本 " + FileVersionText(file) : std::string("没有版本信息");
        // The machine and version are shown only for a Windows image; any other file gets a line
        // that says it is none.
        lines.Add(file.image ? "     架构：" + pe::MachineName(file.machine) + "，" + version
                             : std::string("     不是 Windows 映像文件"));
    }
    if (file.signatureChecked) {
        lines.Add(SignatureText(file.signature));
    }
}

void AddCandidate(Lines& lines, const char* title, const CandidateFacts& candidate)
{
    // The title brings its own number and colon, so the path follows directly.
    lines.Add(std::string("  ") + title + PathOrUnknown(candidate.path));
    lines.Add("     存在：" + YesNo(candidate.exists) + "，对话框采用：" + YesNo(candidate.tried));
    if (candidate.tooLong) {
        lines.Add("     路径有 " + std::to_string(candidate.pathUnits) + " 个字符：Windows 上无法检测或加载超过 " +
                  std::to_string(kPathLimit - 1) + " 个字符的路径");
    }
}

std::string ShownText(const DiagnosisFacts& facts, const Verdict& verdict)
{
    switch (verdict.shows) {
    case DialogShows::Nothing:
        return "无（对话框会随运行库崩溃、停止响应或结束）";
    case DialogShows::Unknown:
        return "无法判断";
    case DialogShows::Number:
        // Needs at least one identifier in the facts, as the verdict promises with
        // DialogShows::Number.
        return "编号 " + UIntToText(facts.query.keyIds.front());
    case DialogShows::Message:
        break;
    }
    // The message's first line, decoded from the very bytes that the dialog shows.
    const std::string_view message(kInsertOneKeyMessage, kInsertOneKeyMessageSize);
    // Cut before it is decoded: the second byte of a GBK character is never a line feed, so no
    // character is split. If there is no line feed, find gives npos and the whole message is
    // taken.
    return "提示信息“" + Utf8FromGbk(message.substr(0, message.find('\n'))) + "”";
}

} // namespace

std::string TextReport(const DiagnosisFacts& facts, const Verdict& verdict)
{
    Lines lines;
    lines.Add("岚拓加密锁诊断 KeyvaneDiag " KEYVANE_VERSION);
    lines.Gap();
    lines.Add("程序");
    lines.Add("  路径：" + PathOrUnknown(facts.executable.path));
    lines.Add("  Keyvane.exe 的路径：" + PathOrUnknown(facts.executable.dialogPath));
    lines.Add("  路径被截断：" + YesNo(facts.executable.cut));
    lines.Add("  完整路径：" + YesNo(facts.executable.fullyQualified));
    lines.Add("  ANSI 代码页：" + std::to_string(facts.executable.ansiCodePage));
    lines.Gap();

    lines.Add("运行库（按对话框的查找顺序）");
    AddCandidate(lines, "1. 程序旁边：", facts.besideExecutable);
    AddCandidate(lines, "2. 安装根目录下：", facts.underInstallRoot);
    // The order matters. A process that did not start and a load that was interrupted both leave
    // loaded false and the error 0; without their own branches before the last one they would be
    // reported as a failed load with error 0.
    if (facts.load.path.empty()) {
        lines.Add("  加载：未尝试（没有可用的路径）");
    } else if (verdict.diagnosisCase == DiagnosisCase::RuntimeProcessNotStarted) {
        lines.Add("  加载：未尝试（运行库子进程无法启动）");
    } else if (verdict.loadInterrupted) {
        lines.Add("  加载：未完成，" + facts.load.path);
    } else if (facts.load.loaded) {
        lines.Add("  加载：成功，" + facts.load.path);
    } else {
        lines.Add("  加载：失败，错误 " + std::to_string(facts.load.error) +
                  (facts.load.errorText.empty() ? std::string() : "（" + facts.load.errorText + "）"));
    }
    AddRuntimeFile(lines, facts.runtimeFile);
    AddRuntimeProcess(lines, facts.runtimeProcess, verdict, facts.executable);
    lines.Gap();

    lines.Add("入口点");
    // The list is empty whenever the runtime was not loaded; the line keeps the section from
    // standing there without content.
    if (facts.entryPoints.empty()) {
        lines.Add("  （运行库未加载）");
    }
    for (const EntryPointFacts& entry : facts.entryPoints) {
        lines.Add("  " + entry.name + "：" + (entry.bound ? "已绑定" : "缺失"));
    }
    lines.Gap();

    const KeyQueryOutcome& query = facts.query;
    lines.Add("查询");
    // An interrupted query was asked but never returned, so a plain yes would mislead.
    if (verdict.queryInterrupted) {
        lines.Add("  已查询：是，但查询没有返回");
    } else {
        lines.Add("  已查询：" + YesNo(query.asked));
    }
    // Only a query that returned has these values; otherwise they would be defaults that look like
    // results.
    if (query.asked && !verdict.queryInterrupted) {
        lines.Add("  返回状态：" + std::to_string(query.status));
        lines.Add("  收到应答：" + YesNo(query.answered));
        lines.Add("  应答长度：" + std::to_string(query.answerLength) + " 字节");
        lines.Add("  密钥片段数：" + std::to_string(query.keyPieces));
        // Counts the identifiers that arrived. If the record was cut, the runtime may have
        // reported more, as the line on the process record says.
        lines.Add("  标识号个数：" + std::to_string(query.keyIds.size()));
        // Numbered from 1 for the reader: index 0 is "标识号 1". Each identifier is given in both
        // notations, so it can be compared with either.
        for (std::size_t i = 0; i < query.keyIds.size(); ++i) {
            lines.Add("  标识号 " + std::to_string(i + 1) + "：" + UIntToText(query.keyIds[i]) + "（" +
                      HexIdentifier(query.keyIds[i]) + "）");
        }
    }
    lines.Gap();

    // Only the length and the digest's prefix are printed, never the code, so the report can be
    // passed on to support.
    lines.Add("供应商代码（不显示代码本身）");
    lines.Add("  长度：" + std::to_string(facts.vendorCode.length) + " 个字符");
    lines.Add("  SHA-256 前 8 位：" + facts.vendorCode.sha256Prefix);
    lines.Gap();

    lines.Add("结论");
    lines.Add("  对话框显示：" + ShownText(facts, verdict));
    lines.Add("  原因：" + ReasonSentence(facts, verdict));
    // Placed behind the reason because its text refers to the content named above; it is left out
    // for a dialog that closes normally, where it would be empty.
    if (verdict.closing != DialogClosing::Normally) {
        lines.Add("  关闭时：" + OnCloseSentence(facts, verdict));
    }
    lines.Add("  退出码：" + std::to_string(verdict.exitCode));
    // Text() gives a reference into the local object; returning by value copies it before that
    // object is gone.
    return lines.Text();
}
