// What KeyvaneDiag's reports say, case by case: the reason sentence's key phrases and numbers,
// every line of the text report, the JSON's paths and the runtime process's keys.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "diag/report/HexText.h"
#include "diag/report/JsonReport.h"
#include "diag/report/ReasonSentence.h"
#include "diag/report/TextReport.h"
#include "diag/report/Verdict.h"
#include "DiagFactsOf.h"
#include "RowNames.h"
#include "runtime/KeyRuntimeApi.h"

namespace {

using Json = nlohmann::json;
using Lines = std::vector<std::string>;

const char kExe[] = "C:\\岚拓\\KeyvaneDiag.exe";
const char kDialog[] = "C:\\岚拓\\Keyvane.exe";
const char kBeside[] = "C:\\岚拓\\liblthasp.dll";
const char kUnderRoot[] = "C:\\岚拓根\\application\\dlls\\x64\\liblthasp.dll";

DiagnosisFacts Loaded(KeyQueryOutcome query)
{
    DiagnosisFacts facts;
    facts.executable = ExecutableAt(kExe, false, true, 936, kDialog);
    facts.besideExecutable = CandidateAt(kBeside, true, true);
    facts.underInstallRoot = CandidateAt(kUnderRoot, true, false);
    facts.runtimeProcess.needed = true;
    facts.runtimeProcess.started = true;
    facts.runtimeProcess.timeoutSeconds = 30;
    facts.runtimeProcess.step = RuntimeStep::Unload; // the last step a run to its end begins
    facts.runtimeProcess.exited = true;
    facts.load = {kBeside, true, true, 0, ""};
    for (const char* name : kKeyRuntimeEntryPointNames) {
        facts.entryPoints.push_back({name, true});
    }
    facts.query = std::move(query);
    facts.vendorCode = DescribeVendorCode("abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    return facts;
}

KeyQueryOutcome Answered(KeyIdList keyIds, std::size_t length = 100)
{
    KeyQueryOutcome query;
    query.asked = true;
    query.answered = true;
    query.answerLength = length;
    query.keyPieces = keyIds.size();
    query.keyIds = std::move(keyIds);
    return query;
}

DiagnosisFacts NoAnswer(HaspStatus status)
{
    KeyQueryOutcome query;
    query.asked = true;
    query.status = status;
    return Loaded(query);
}

DiagnosisFacts NotLoaded(std::string chosen, bool chosenExists, unsigned long error, std::string text = "系统说明")
{
    DiagnosisFacts facts = Loaded({});
    facts.entryPoints.clear();
    facts.runtimeProcess.needed = !chosen.empty();
    facts.runtimeProcess.started = !chosen.empty();
    facts.load = {std::move(chosen), chosenExists, false, error, std::move(text)};
    return facts;
}

DiagnosisFacts PathUnreadable()
{
    DiagnosisFacts facts = NotLoaded("", false, 0, "");
    facts.executable = ExecutableAt("C:\\长", true, false, 1252, "");
    facts.besideExecutable = {};
    facts.underInstallRoot = {};
    return facts;
}

DiagnosisFacts PathWith(bool cut, bool fullyQualified, std::string path)
{
    DiagnosisFacts facts = PathUnreadable();
    facts.executable = ExecutableAt(std::move(path), cut, fullyQualified, 936, "");
    return facts;
}

DiagnosisFacts NoInstallRoot()
{
    DiagnosisFacts facts = NotLoaded(kBeside, false, 0, "");
    facts.besideExecutable = CandidateAt(kBeside, false, false);
    facts.underInstallRoot = {};
    return facts;
}

DiagnosisFacts NothingAtEither()
{
    DiagnosisFacts facts = NotLoaded(kUnderRoot, false, 0, "");
    facts.besideExecutable = CandidateAt(kBeside, false, false);
    facts.underInstallRoot = CandidateAt(kUnderRoot, false, true);
    return facts;
}

DiagnosisFacts Missing(std::size_t entry)
{
    DiagnosisFacts facts = Loaded({});
    facts.entryPoints[entry].bound = false;
    return facts;
}

// Loaded unless it stopped in the load or before any step; in the unload, after one key answered.
DiagnosisFacts StoppedIn(const std::string& step)
{
    if (step == "unload") {
        return Loaded(Answered({4242}));
    }
    return step == "load" || step.empty() ? NotLoaded(kBeside, true, 0, "") : Loaded({});
}

DiagnosisFacts CrashedIn(const char* step, unsigned long code, std::string module)
{
    DiagnosisFacts facts = StoppedIn(step);
    if (std::string(step) == "query") {
        facts.query.asked = true;
    }
    facts.runtimeProcess.crashed = true;
    facts.runtimeProcess.exceptionCode = code;
    facts.runtimeProcess.exitCode = code;
    facts.runtimeProcess.exceptionModule = std::move(module);
    facts.runtimeProcess.step = RuntimeStepNamed(step);
    return facts;
}

DiagnosisFacts HungIn(const char* step, unsigned seconds)
{
    DiagnosisFacts facts = StoppedIn(step);
    if (std::string(step) == "query") {
        facts.query.asked = true;
    }
    facts.runtimeProcess.timedOut = true;
    facts.runtimeProcess.exited = false;
    facts.runtimeProcess.timeoutSeconds = seconds;
    facts.runtimeProcess.step = RuntimeStepNamed(step);
    return facts;
}

DiagnosisFacts NotStarted(unsigned long error)
{
    DiagnosisFacts facts = NotLoaded(kBeside, true, 0, "");
    facts.runtimeProcess.started = false;
    facts.runtimeProcess.exited = false;
    facts.runtimeProcess.startError = error;
    return facts;
}

// ---------------------------------------------------------------------------------------------
// The reason sentence.

struct ReasonCase {
    const char* name;
    DiagnosisFacts facts;
    Lines phrases; // each must occur
    Lines absent;  // none may occur
};

KEYVANE_NAMED_ROW(ReasonCase)

const ReasonCase kReasonCases[] = {
    {"one_key", Loaded(Answered({777})), {"恰好一只密钥", "编号 777。"}, {"提示信息"}},
    {"one_big_key", Loaded(Answered({4294967295u})), {"编号 4294967295。"}, {}},
    {"no_key", Loaded(Answered({})), {"没有任何密钥标识号", "显示提示信息"}, {}},
    {"no_answer_status_0", NoAnswer(0), {"没有返回应答（状态 0）", "等同于没有密钥"}, {"拒绝", "供应商代码"}},
    {"refused_status_22", NoAnswer(22),
     {"拒绝了查询（状态 22）", "供应商代码与密钥不符", "指纹（SHA-256 前 8 位）ba7816bf 与", "显示提示信息"}, {"等同于没有密钥"}},
    {"refused_status_1", NoAnswer(1), {"拒绝了查询（状态 1）", "ba7816bf"}, {}},
    {"two_keys", Loaded(Answered({111, 222})), {"报告了 2 个标识号", "恰好一只密钥时显示编号"}, {"同一只"}},
    {"two_keys_the_other_way_round", Loaded(Answered({222, 111})), {"报告了 2 个标识号"}, {"同一只", "报告了 2 次"}},
    {"three_keys", Loaded(Answered({1, 2, 3})), {"报告了 3 个标识号"}, {}},
    {"same_key_twice", Loaded(Answered({111, 111})), {"同一只密钥（编号 111）报告了 2 次", "当作多只密钥"}, {"个标识号"}},
    {"same_key_three_times", Loaded(Answered({9, 9, 9})), {"同一只密钥（编号 9）报告了 3 次"}, {}},
    {"path_unreadable", PathUnreadable(), {"Keyvane.exe 的路径超过 259 个字符", "被截断"}, {"不是完整路径", "安装目录", "都没有"}},
    {"path_cut_only", PathWith(true, true, "C:\\长"), {"Keyvane.exe 的路径超过 259 个字符", "被截断"}, {"不是完整路径", "安装目录"}},
    {"path_not_fully_qualified_only", PathWith(false, false, "UNC\\s\\x.exe"), {"程序自身的路径不是完整路径"}, {"被截断", "安装目录"}},
    {"path_empty_only", PathWith(false, true, ""), {"程序自身的路径不是完整路径"}, {"被截断", "安装目录"}},
    {"no_install_root", NoInstallRoot(), {"程序旁边没有 liblthasp.dll", "也不在安装目录"}, {"被截断", "不是完整路径"}},
    {"nothing_at_either_place", NothingAtEither(), {"程序旁边和安装根目录下的 application\\dlls\\x64 中都没有 liblthasp.dll"},
     {"也不在安装目录"}},
    {"loader_126", NotLoaded(kBeside, true, 126), {"（错误 126）", "它需要的某个库缺失，这些库应放在运行库旁边"},
     {"64 位", "系统说明"}},
    {"loader_193", NotLoaded(kBeside, true, 193), {"（错误 193）", "它不是 64 位 Windows 库"}, {"缺失", "系统说明"}},
    {"loader_1114", NotLoaded(kBeside, true, 1114), {"（错误 1114）", "见上面的系统说明"}, {"64 位", "缺失"}},
    {"loader_5", NotLoaded(kBeside, true, 5), {"（错误 5）", "见上面的系统说明"}, {"64 位", "缺失"}},
    {"query_entry_missing", Missing(5), {"缺少查询所需的入口点 hasp_get_info 或 hasp_free", "不会查询"}, {}},
    {"crash_in_the_query", CrashedIn("query", 0xC0000005, kBeside),
     {"运行库在查询时崩溃（异常 0xC0000005，发生在 C:\\岚拓\\liblthasp.dll）", "对话框会随之崩溃"}, {"无法确定"}},
    {"crash_in_the_load_module_unknown", CrashedIn("load", 0xC0000094, ""),
     {"运行库在加载时崩溃（异常 0xC0000094，无法确定发生在哪个模块）"}, {}},
    {"crash_in_the_unload", CrashedIn("unload", 0x80000003, kBeside), {"恰好一只密钥", "编号 4242。"}, {"崩溃"}},
    {"hang_in_the_query", HungIn("query", 2), {"运行库在查询时超过 2 秒没有返回", "不响应", "一直等待"}, {"崩溃"}},
    {"hang_in_the_load", HungIn("load", 45), {"运行库在加载时超过 45 秒没有返回"}, {}},
    {"crash_before_any_step", CrashedIn("", 1, ""), {"运行库崩溃（异常 0x00000001，无法确定发生在哪个模块）"}, {"时崩溃"}},
    {"hang_before_any_step", HungIn("", 2), {"运行库超过 2 秒没有返回"}, {"时超过"}},
    {"probe_not_started", NotStarted(2), {"无法启动运行运行库的子进程（错误 2）", "无法判断"}, {}},
};

class ReasonSentences : public testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonSentences, SayWhyWithTheCasesNumbers)
{
    const ReasonCase& c = GetParam();
    const std::string reason = ReasonSentence(c.facts, Conclude(c.facts));
    for (const std::string& phrase : c.phrases) {
        EXPECT_NE(reason.find(phrase), std::string::npos) << "missing \"" << phrase << "\" in " << reason;
    }
    for (const std::string& phrase : c.absent) {
        EXPECT_EQ(reason.find(phrase), std::string::npos) << "unexpected \"" << phrase << "\" in " << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReasonSentences, testing::ValuesIn(kReasonCases), RowName());

// ---------------------------------------------------------------------------------------------
// The text report, line by line.

Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "text behind the last line end";
    return lines;
}

Lines Join(std::initializer_list<Lines> blocks)
{
    Lines all;
    for (const Lines& block : blocks) {
        all.insert(all.end(), block.begin(), block.end());
        all.push_back("");
    }
    all.pop_back();
    return all;
}

const Lines kProgramBlock = {"程序", "  路径：C:\\岚拓\\KeyvaneDiag.exe", "  Keyvane.exe 的路径：C:\\岚拓\\Keyvane.exe", "  路径被截断：否", "  完整路径：是", "  ANSI 代码页：936"};
const Lines kBothCandidates = {"运行库（按对话框的查找顺序）", "  1. 程序旁边：C:\\岚拓\\liblthasp.dll", "     存在：是，对话框采用：是",
                               "  2. 安装根目录下：C:\\岚拓根\\application\\dlls\\x64\\liblthasp.dll", "     存在：是，对话框采用：否"};
const Lines kAllBound = {"入口点",
                         "  hasp_login：已绑定",
                         "  hasp_logout：已绑定",
                         "  hasp_read：已绑定",
                         "  hasp_write：已绑定",
                         "  hasp_get_info：已绑定",
                         "  hasp_free：已绑定"};
const Lines kNoEntries = {"入口点", "  （运行库未加载）"};
const Lines kNotAsked = {"查询", "  已查询：否"};
const Lines kVendorCode = {"供应商代码（不显示代码本身）", "  长度：3 个字符", "  SHA-256 前 8 位：ba7816bf"};
const char kMessage[] = "  对话框显示：提示信息“请插入（仅插入一只）岚拓加密锁”";

Lines WithLoad(Lines block, const std::string& loadLine, Lines more = {})
{
    block.push_back(loadLine);
    block.insert(block.end(), more.begin(), more.end());
    return block;
}

struct TextCase {
    const char* name;
    DiagnosisFacts facts;
    Lines lines; // behind the title line and its gap
};

KEYVANE_NAMED_ROW(TextCase)

const std::string kLoadedLine = "  加载：成功，C:\\岚拓\\liblthasp.dll";

const TextCase kTextCases[] = {
    {"one_key", Loaded(Answered({4242})),
     Join({kProgramBlock, WithLoad(kBothCandidates, kLoadedLine), kAllBound,
           {"查询", "  已查询：是", "  返回状态：0", "  收到应答：是", "  应答长度：100 字节", "  密钥片段数：1", "  标识号个数：1",
            "  标识号 1：4242（0x00001092）"},
           kVendorCode,
           {"结论", "  对话框显示：编号 4242", "  原因：运行库报告了恰好一只密钥，对话框显示它的编号 4242。", "  退出码：0"}})},
    {"two_keys_numbered_in_order", [] { auto f = Loaded(Answered({222, 111}, 57)); f.query.status = 9; f.query.keyPieces = 3; return f; }(),
     Join({kProgramBlock, WithLoad(kBothCandidates, kLoadedLine), kAllBound,
           {"查询", "  已查询：是", "  返回状态：9", "  收到应答：是", "  应答长度：57 字节", "  密钥片段数：3", "  标识号个数：2",
            "  标识号 1：222（0x000000DE）", "  标识号 2：111（0x0000006F）"},
           kVendorCode,
           {"结论", kMessage, "  原因：运行库报告了 2 个标识号，对话框只在恰好一只密钥时显示编号，因此显示提示信息。", "  退出码：2"}})},
    {"refused_query", NoAnswer(22),
     Join({kProgramBlock, WithLoad(kBothCandidates, kLoadedLine), kAllBound,
           {"查询", "  已查询：是", "  返回状态：22", "  收到应答：否", "  应答长度：0 字节", "  密钥片段数：0", "  标识号个数：0"},
           kVendorCode,
           {"结论", kMessage,
            "  原因：运行库拒绝了查询（状态 22），没有返回应答。常见原因是程序带的供应商代码与密钥不符：请把本程序的供应商代码指纹（SHA-256 前 8 "
            "位）ba7816bf 与贵公司的供应商代码比较。对话框显示提示信息。",
            "  退出码：1"}})},
    {"path_cut_and_not_fully_qualified", PathUnreadable(),
     Join({{"程序", "  路径：C:\\长", "  Keyvane.exe 的路径：（无法确定）", "  路径被截断：是", "  完整路径：否", "  ANSI 代码页：1252"},
           {"运行库（按对话框的查找顺序）", "  1. 程序旁边：（无法确定）", "     存在：否，对话框采用：否", "  2. 安装根目录下：（无法确定）",
            "     存在：否，对话框采用：否", "  加载：未尝试（没有可用的路径）"},
           kNoEntries, kNotAsked, kVendorCode,
           {"结论", kMessage, "  原因：同一文件夹中 Keyvane.exe 的路径超过 259 个字符，对话框读到的路径被截断，因此无法确定运行库的位置，对话框显示提示信息。",
            "  退出码：3"}})},
    {"refused_by_the_loader", NotLoaded(kBeside, true, 193, "C:\\岚拓\\liblthasp.dll 不是有效的 Win32 应用程序。"),
     Join({kProgramBlock,
           WithLoad(kBothCandidates, "  加载：失败，错误 193（C:\\岚拓\\liblthasp.dll 不是有效的 Win32 应用程序。）"),
           kNoEntries, kNotAsked, kVendorCode,
           {"结论", kMessage,
            "  原因：运行库文件存在，但系统无法加载它（错误 193）：它不是 64 位 Windows 库（架构不对，或根本不是库文件）。对话框显示提示信息。",
            "  退出码：3"}})},
    {"without_hasp_free", [] { auto f = Missing(5); f.query = {}; return f; }(),
     Join({kProgramBlock, WithLoad(kBothCandidates, kLoadedLine),
           {"入口点", "  hasp_login：已绑定", "  hasp_logout：已绑定", "  hasp_read：已绑定", "  hasp_write：已绑定",
            "  hasp_get_info：已绑定", "  hasp_free：缺失"},
           kNotAsked, kVendorCode,
           {"结论", kMessage, "  原因：运行库已加载，但缺少查询所需的入口点 hasp_get_info 或 hasp_free，对话框不会查询，显示提示信息。",
            "  退出码：4"}})},
    {"crash_in_the_query", CrashedIn("query", 0xC0000005, kBeside),
     Join({kProgramBlock,
           WithLoad(kBothCandidates, kLoadedLine,
                    {"  运行库子进程：崩溃，异常 0xC0000005，步骤：query", "  崩溃所在模块：C:\\岚拓\\liblthasp.dll"}),
           kAllBound, {"查询", "  已查询：是，但查询没有返回"}, kVendorCode,
           {"结论", "  对话框显示：无（对话框会随运行库崩溃、停止响应或结束）",
            "  原因：运行库在查询时崩溃（异常 0xC0000005，发生在 C:\\岚拓\\liblthasp.dll）：对话框会随之崩溃，既不显示编号也不显示提示信息。"
            "请换用正确版本的运行库，并把本报告发给技术支持。",
            "  退出码：5"}})},
    {"hang_in_the_load", HungIn("load", 2),
     Join({kProgramBlock,
           WithLoad(kBothCandidates, "  加载：未完成，C:\\岚拓\\liblthasp.dll", {"  运行库子进程：2 秒内没有结束（不响应），步骤：load"}),
           kNoEntries, kNotAsked, kVendorCode,
           {"结论", "  对话框显示：无（对话框会随运行库崩溃、停止响应或结束）",
            "  原因：运行库在加载时超过 2 秒没有返回：它不响应（例如 USB 设备停滞），对话框会一直等待，什么也不显示。请拔下密钥再插上，或重新启动计算机后再试。",
            "  退出码：6"}})},
    {"crash_in_the_unload", CrashedIn("unload", 0x80000003, kBeside),
     Join({kProgramBlock,
           WithLoad(kBothCandidates, kLoadedLine,
                    {"  运行库子进程：崩溃，异常 0x80000003，步骤：unload", "  崩溃所在模块：C:\\岚拓\\liblthasp.dll"}),
           kAllBound,
           {"查询", "  已查询：是", "  返回状态：0", "  收到应答：是", "  应答长度：100 字节", "  密钥片段数：1", "  标识号个数：1",
            "  标识号 1：4242（0x00001092）"},
           kVendorCode,
           {"结论", "  对话框显示：编号 4242", "  原因：运行库报告了恰好一只密钥，对话框显示它的编号 4242。",
            "  关闭时：对话框关闭时才卸载运行库，而运行库在卸载时崩溃（异常 0x80000003，发生在 C:\\岚拓\\liblthasp.dll）：对话框显示上述内容，"
            "关闭时会随之崩溃。请换用正确版本的运行库，并把本报告发给技术支持。",
            "  退出码：0"}})},
    {"crash_before_any_step", CrashedIn("", 1, ""),
     Join({kProgramBlock,
           WithLoad(kBothCandidates, "  加载：未完成，C:\\岚拓\\liblthasp.dll",
                    {"  运行库子进程：崩溃，异常 0x00000001，步骤：（未知）", "  崩溃所在模块：（无法确定）"}),
           kNoEntries, kNotAsked, kVendorCode,
           {"结论", "  对话框显示：无（对话框会随运行库崩溃、停止响应或结束）",
            "  原因：运行库崩溃（异常 0x00000001，无法确定发生在哪个模块）：对话框会随之崩溃，既不显示编号也不显示提示信息。"
            "请换用正确版本的运行库，并把本报告发给技术支持。",
            "  退出码：5"}})},
    {"probe_not_started", NotStarted(5),
     Join({kProgramBlock,
           WithLoad(kBothCandidates, "  加载：未尝试（运行库子进程无法启动）", {"  运行库子进程：无法启动，错误 5"}),
           kNoEntries, kNotAsked, kVendorCode,
           {"结论", "  对话框显示：无法判断", "  原因：无法启动运行运行库的子进程（错误 5），因此没有加载运行库，无法判断对话框会显示什么。",
            "  退出码：71"}})},
};

class TextReports : public testing::TestWithParam<TextCase> {};

TEST_P(TextReports, SayEveryFactLineByLine)
{
    const TextCase& c = GetParam();
    const Lines lines = SplitLines(TextReport(c.facts, Conclude(c.facts)));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("岚拓加密锁诊断 KeyvaneDiag ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "");
    const Lines body(lines.begin() + 2, lines.end());
    EXPECT_EQ(body, c.lines);
    for (std::size_t i = 0; i < std::min(body.size(), c.lines.size()); ++i) {
        if (body[i] != c.lines[i]) {
            ADD_FAILURE() << "first difference at line " << i + 3 << ":\n  got  " << body[i] << "\n  want " << c.lines[i];
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextReports, testing::ValuesIn(kTextCases), RowName());

// ---------------------------------------------------------------------------------------------
// The JSON report.

Json JsonOf(const DiagnosisFacts& facts)
{
    return Json::parse(JsonReport(facts, Conclude(facts)));
}

TEST(JsonReportContent, CarriesEveryKnownPathAndNullOnlyWhereNoneIsKnown)
{
    const std::string text = JsonReport(Loaded(Answered({5})), Conclude(Loaded(Answered({5}))));
    EXPECT_NE(text.find("\r\n  \"executable\": {\r\n    \"path\": \"C:\\\\岚拓\\\\KeyvaneDiag.exe\","), std::string::npos)
        << "indented by two, the path in UTF-8 as it is: " << text;
    const Json report = Json::parse(text);
    EXPECT_EQ(report["executable"]["path"], kExe);
    EXPECT_EQ(report["candidates"][0]["path"], kBeside);
    EXPECT_EQ(report["candidates"][0]["exists"], true);
    EXPECT_EQ(report["candidates"][0]["tried"], true);
    EXPECT_EQ(report["candidates"][1]["path"], kUnderRoot);
    EXPECT_EQ(report["candidates"][1]["exists"], true);
    EXPECT_EQ(report["candidates"][1]["tried"], false);
    EXPECT_EQ(report["load"]["path"], kBeside);
    EXPECT_EQ(report["load"]["exists"], true);
    EXPECT_EQ(report["load"]["errorText"], "");

    const Json unreadable = JsonOf(PathUnreadable());
    EXPECT_EQ(unreadable["executable"]["path"], "C:\\长");
    EXPECT_EQ(unreadable["executable"]["cut"], true);
    EXPECT_EQ(unreadable["executable"]["fullyQualified"], false);
    EXPECT_EQ(unreadable["executable"]["ansiCodePage"], 1252);
    EXPECT_TRUE(unreadable["candidates"][0]["path"].is_null());
    EXPECT_TRUE(unreadable["candidates"][1]["path"].is_null());
    EXPECT_TRUE(unreadable["load"]["path"].is_null());
    EXPECT_TRUE(unreadable["runtimeProcess"].is_null()) << "nothing to load, so no process";

    const Json refused = JsonOf(NotLoaded(kBeside, true, 126, "找不到指定的模块。"));
    EXPECT_EQ(refused["load"]["error"], 126);
    EXPECT_EQ(refused["load"]["errorText"], "找不到指定的模块。");
    EXPECT_EQ(refused["load"]["loaded"], false);
}

TEST(JsonReportContent, NamesTheEntryPointsBoundAndMissing)
{
    const Json report = JsonOf(Missing(4));
    const Json& entries = report["entryPoints"];
    ASSERT_TRUE(entries.is_object());
    EXPECT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries["hasp_login"], true);
    EXPECT_EQ(entries["hasp_get_info"], false);
    EXPECT_EQ(entries["hasp_free"], true);
    EXPECT_EQ(report["verdict"]["case"], "queryEntryMissing");
    EXPECT_EQ(report["verdict"]["exitCode"], 4);
}

struct VerdictCase {
    const char* name;
    KeyIdList keyIds;
    const char* caseName;
    const char* shows;
    Json number;
    int exitCode;
};

KEYVANE_NAMED_ROW(VerdictCase)

const VerdictCase kVerdictCases[] = {
    {"one_key", {27182818}, "oneKey", "number", "27182818", 0},
    {"no_key", {}, "noKey", "message", nullptr, 1},
    {"111_then_222", {111, 222}, "severalKeys", "message", nullptr, 2},
    {"222_then_111", {222, 111}, "severalKeys", "message", nullptr, 2},
    {"111_twice", {111, 111}, "sameKeyRepeated", "message", nullptr, 2},
    {"222_111_222", {222, 111, 222}, "severalKeys", "message", nullptr, 2},
    {"222_222_111", {222, 222, 111}, "severalKeys", "message", nullptr, 2},
};

class JsonVerdicts : public testing::TestWithParam<VerdictCase> {};

TEST_P(JsonVerdicts, TellTwoDifferentKeysInEitherOrderFromOneKeyTwice)
{
    const VerdictCase& c = GetParam();
    const Json report = JsonOf(Loaded(Answered(c.keyIds)));
    EXPECT_EQ(report["verdict"]["case"], c.caseName);
    EXPECT_EQ(report["verdict"]["shows"], c.shows);
    EXPECT_EQ(report["verdict"]["number"], c.number);
    EXPECT_EQ(report["verdict"]["exitCode"], c.exitCode);
    ASSERT_EQ(report["query"]["identifiers"].size(), c.keyIds.size());
    for (std::size_t i = 0; i < c.keyIds.size(); ++i) {
        EXPECT_EQ(report["query"]["identifiers"][i]["decimal"], c.keyIds[i]);
        EXPECT_EQ(report["query"]["identifiers"][i]["hex"], HexIdentifier(c.keyIds[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, JsonVerdicts, testing::ValuesIn(kVerdictCases), RowName());

struct ProcessCase {
    const char* name;
    DiagnosisFacts facts;
    const char* caseName;
    const char* shows;
    int exitCode;
    Json runtimeProcess;
    Json queryStatus;
};

KEYVANE_NAMED_ROW(ProcessCase)

const ProcessCase kProcessCases[] = {
    {"ran_to_its_end", Loaded(Answered({5})), "oneKey", "number", 0,
     {{"started", true}, {"startError", 0}, {"ownPathTooLong", false}, {"timeoutSeconds", 30}, {"timedOut", false}, {"crashed", false},
      {"exceptionCode", nullptr}, {"exceptionModule", nullptr}, {"endedByRuntime", false}, {"exitCode", 0},
      {"interruptedStep", nullptr}, {"recordCut", false}},
     0},
    {"crashed_in_the_query", CrashedIn("query", 0xC0000005, kBeside), "runtimeCrashed", "nothing", 5,
     {{"started", true}, {"startError", 0}, {"ownPathTooLong", false}, {"timeoutSeconds", 30}, {"timedOut", false}, {"crashed", true},
      {"exceptionCode", "0xC0000005"}, {"exceptionModule", kBeside}, {"endedByRuntime", false}, {"exitCode", 0xC0000005u},
      {"interruptedStep", "query"}, {"recordCut", false}},
     nullptr},
    {"crashed_module_unknown", CrashedIn("load", 0xC00000FD, ""), "runtimeCrashed", "nothing", 5,
     {{"started", true}, {"startError", 0}, {"ownPathTooLong", false}, {"timeoutSeconds", 30}, {"timedOut", false}, {"crashed", true},
      {"exceptionCode", "0xC00000FD"}, {"exceptionModule", nullptr}, {"endedByRuntime", false}, {"exitCode", 0xC00000FDu},
      {"interruptedStep", "load"}, {"recordCut", false}},
     nullptr},
    {"hung_in_the_query", HungIn("query", 3), "runtimeNotAnswering", "nothing", 6,
     {{"started", true}, {"startError", 0}, {"ownPathTooLong", false}, {"timeoutSeconds", 3}, {"timedOut", true}, {"crashed", false},
      {"exceptionCode", nullptr}, {"exceptionModule", nullptr}, {"endedByRuntime", false}, {"exitCode", nullptr},
      {"interruptedStep", "query"}, {"recordCut", false}},
     nullptr},
    {"not_started", NotStarted(2), "probeNotStarted", "unknown", 71,
     {{"started", false}, {"startError", 2}, {"ownPathTooLong", false}, {"timeoutSeconds", 30}, {"timedOut", false}, {"crashed", false},
      {"exceptionCode", nullptr}, {"exceptionModule", nullptr}, {"endedByRuntime", false}, {"exitCode", nullptr},
      {"interruptedStep", nullptr}, {"recordCut", false}},
     nullptr},
};

class JsonRuntimeProcess : public testing::TestWithParam<ProcessCase> {};

TEST_P(JsonRuntimeProcess, TellsHowTheRuntimesOwnProcessEnded)
{
    const ProcessCase& c = GetParam();
    const std::string text = JsonReport(c.facts, Conclude(c.facts));
    const Json report = Json::parse(text);
    EXPECT_EQ(report["runtimeProcess"], c.runtimeProcess);
    EXPECT_EQ(report["verdict"]["case"], c.caseName);
    EXPECT_EQ(report["verdict"]["shows"], c.shows);
    EXPECT_EQ(report["verdict"]["exitCode"], c.exitCode);
    EXPECT_TRUE(report["verdict"]["number"].is_null() == (std::string(c.shows) != "number"));
    EXPECT_EQ(report["query"]["status"], c.queryStatus);
    // The documented order: the process between the candidates and the load.
    EXPECT_LT(text.find("\"candidates\""), text.find("\"runtimeProcess\""));
    EXPECT_LT(text.find("\"runtimeProcess\""), text.find("\"load\""));
}

INSTANTIATE_TEST_SUITE_P(Ends, JsonRuntimeProcess, testing::ValuesIn(kProcessCases), RowName());

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// The runtime file, in both reports.

RuntimeFileFacts File(std::uint16_t machine, bool versioned)
{
    RuntimeFileFacts file;
    file.present = true;
    file.size = 123456;
    file.sha256 = std::string(64, 'a');
    file.image = true;
    file.machine = machine;
    file.versioned = versioned;
    file.fileVersion[0] = 8;
    file.fileVersion[1] = 1;
    file.fileVersion[2] = 2;
    file.fileVersion[3] = 3;
    return file;
}

struct RuntimeFileCase {
    const char* name;
    RuntimeFileFacts file;
    Lines text;   // the lines behind the load line
    Json json;    // runtimeFile
};

KEYVANE_NAMED_ROW(RuntimeFileCase)

const RuntimeFileCase kRuntimeFileCases[] = {
    {"x64_with_a_version", File(0x8664, true),
     {"  运行库文件：123456 字节，SHA-256 " + std::string(64, 'a'), "     架构：x64，文件版本 8.1.2.3"},
     {{"readError", 0}, {"size", 123456}, {"sha256", std::string(64, 'a')}, {"hashError", 0}, {"machine", "x64"}, {"fileVersion", "8.1.2.3"}, {"signature", nullptr}}},
    {"x86_without_a_version", File(0x14C, false),
     {"  运行库文件：123456 字节，SHA-256 " + std::string(64, 'a'), "     架构：x86，没有版本信息"},
     {{"readError", 0}, {"size", 123456}, {"sha256", std::string(64, 'a')}, {"hashError", 0}, {"machine", "x86"}, {"fileVersion", nullptr}, {"signature", nullptr}}},
    {"not_an_image", [] { auto f = File(0, false); f.image = false; return f; }(),
     {"  运行库文件：123456 字节，SHA-256 " + std::string(64, 'a'), "     不是 Windows 映像文件"},
     {{"readError", 0}, {"size", 123456}, {"sha256", std::string(64, 'a')}, {"hashError", 0}, {"machine", nullptr}, {"fileVersion", nullptr}, {"signature", nullptr}}},
    {"unreadable", [] { RuntimeFileFacts f; f.present = true; f.readError = 5; return f; }(), {"  运行库文件：无法读取，错误 5"},
     {{"readError", 5}, {"size", nullptr}, {"sha256", nullptr}, {"hashError", 0}, {"machine", nullptr}, {"fileVersion", nullptr}, {"signature", nullptr}}},
    {"absent", RuntimeFileFacts(), {}, nullptr},
};

class RuntimeFileReports : public testing::TestWithParam<RuntimeFileCase> {};

TEST_P(RuntimeFileReports, SaySizeDigestMachineAndVersion)
{
    const RuntimeFileCase& c = GetParam();
    DiagnosisFacts facts = Loaded(Answered({4242}));
    facts.runtimeFile = c.file;
    const Lines lines = SplitLines(TextReport(facts, Conclude(facts)));
    const auto load = std::find(lines.begin(), lines.end(), kLoadedLine);
    ASSERT_NE(load, lines.end());
    const Lines behind(load + 1, std::find(load + 1, lines.end(), std::string()));
    EXPECT_EQ(behind, c.text);
    EXPECT_EQ(JsonOf(facts)["runtimeFile"], c.json);
}

INSTANTIATE_TEST_SUITE_P(Files, RuntimeFileReports, testing::ValuesIn(kRuntimeFileCases), RowName());

// A library the loader refused with 193: its own bytes say what it is.
TEST(ReasonSentence, NamesA32BitRuntimeAsOne)
{
    struct Case {
        const char* name;
        RuntimeFileFacts file;
        const char* says;
    };
    const Case cases[] = {
        {"x86", File(0x14C, false), "它是 32 位（x86）Windows 库，64 位的对话框无法加载它，须换用 64 位（x64）版本的运行库"},
        {"arm64", File(0xAA64, false), "它是为 arm64 编译的库，不是 64 位（x64）Windows 库"},
        {"not_an_image", [] { auto f = File(0, false); f.image = false; return f; }(), "它根本不是 Windows 库文件"},
        {"unreadable", [] { RuntimeFileFacts f; f.present = true; f.readError = 5; return f; }(), "它不是 64 位 Windows 库（架构不对"},
        {"x64_refused_all_the_same", File(0x8664, false), "它不是 64 位 Windows 库（架构不对"},
        {"ia64", File(0x0200, false), "它是为 ia64 编译的库，不是 64 位（x64）Windows 库"},
        {"of_no_known_machine", File(0x0000, false), "它是为 0x0000 编译的库"},
    };
    for (const Case& c : cases) {
        DiagnosisFacts facts = NotLoaded(kBeside, true, 193);
        facts.runtimeFile = c.file;
        const std::string reason = ReasonSentence(facts, Conclude(facts));
        EXPECT_NE(reason.find(c.says), std::string::npos) << c.name << ": " << reason;
    }
}

} // namespace

namespace {

// What becomes of the dialog when it is closed, in the JSON too; and a cut record in the text.
TEST(JsonReportContent, SaysWhatHappensWhenTheDialogIsClosed)
{
    const Json normal = JsonOf(Loaded(Answered({4242})));
    EXPECT_EQ(normal["verdict"]["onClose"], "normally");
    EXPECT_TRUE(normal["verdict"]["onCloseReason"].is_null());
    const Json crashes = JsonOf(CrashedIn("unload", 0x80000003, kBeside));
    EXPECT_EQ(crashes["verdict"]["onClose"], "crashes");
    EXPECT_EQ(crashes["verdict"]["shows"], "number");
    ASSERT_TRUE(crashes["verdict"]["onCloseReason"].is_string());
    EXPECT_NE(crashes["verdict"]["onCloseReason"].get<std::string>().find("在卸载时崩溃（异常 0x80000003"), std::string::npos);
    const Json hangs = JsonOf(HungIn("unload", 4));
    EXPECT_EQ(hangs["verdict"]["onClose"], "hangs");
    EXPECT_NE(hangs["verdict"]["onCloseReason"].get<std::string>().find("超过 4 秒没有返回"), std::string::npos);
}

TEST(TextReport, SaysWhenTheRecordWasCut)
{
    DiagnosisFacts facts = Loaded(Answered({1, 2}));
    facts.runtimeProcess.recordCut = true;
    EXPECT_NE(TextReport(facts, Conclude(facts)).find("  运行库子进程的记录超出了传回的容量，其后的部分（例如部分标识号）缺失\r\n"),
              std::string::npos);
    EXPECT_EQ(JsonOf(facts)["runtimeProcess"]["recordCut"], true);
    facts.runtimeProcess.recordCut = false;
    EXPECT_EQ(TextReport(facts, Conclude(facts)).find("记录超出"), std::string::npos);
}

} // namespace
