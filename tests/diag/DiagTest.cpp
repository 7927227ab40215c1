// KeyvaneDiag.exe under Wine, with its output redirected to files: the real program on real
// trees with the stand-in runtime, over the fault matrix's situations, broken runtimes, the
// runtime's file and signature, options, and outputs that cannot take the report. Nothing here
// needs a display; DiagDisplayTest.cpp holds what does.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "DiagRuns.h"
#include "RowNames.h"

using namespace e2e;
using namespace diag_test;
using Json = nlohmann::json;

namespace {

// The system's own text for an error without inserts, as FormatMessageW gives it, without the
// line end it comes with.
std::string SystemTextOf(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return wintest::Narrow(message, CP_UTF8);
}

// What make-runtime-files.sh wrote beside the built programs.
std::wstring RuntimeFiles()
{
    return wintest::ProgramDirectory() + L"runtime-files\\";
}

// sha256sum's digest of a runtime file that make-runtime-files.sh lists ("liblthasp.dll");
// empty for one it does not list.
std::string Sha256SumOf(const std::string& name)
{
    for (const std::string& line : wintest::ReadLines(RuntimeFiles() + L"digests.txt")) {
        // "<64 hexadecimal digits>  <name>", as sha256sum writes it.
        if (line.size() > 66 && line.compare(66, std::string::npos, name) == 0) {
            return line.substr(0, 64);
        }
    }
    return {};
}

// The built runtime that the row's tree holds as the loader's file; empty when its bytes are
// made by the test (a text file, a copy marked as x86) or none is there.
std::string BuiltRuntimeOf(const Launch& launch)
{
    if (!launch.builtCopies.empty()) {
        return wintest::Narrow(launch.builtCopies.front().first, CP_UTF8);
    }
    switch (launch.runtime) {
    case Runtime::StandIn:
        return "liblthasp.dll";
    case Runtime::WithoutFree:
        return "liblthasp-no-free.dll";
    case Runtime::WithoutGetInfo:
        return "liblthasp-no-get-info.dll";
    case Runtime::WithItsOwnLibrary:
    case Runtime::WithoutItsOwnLibrary:
        return "liblthasp-with-helper.dll";
    default:
        break;
    }
    return launch.standInCopies.empty() ? std::string() : "liblthasp.dll";
}

bool IsSha256Text(const Json& digest)
{
    return digest.is_string() && digest.get<std::string>().size() == 64 &&
           digest.get<std::string>().find_first_not_of("0123456789abcdef") == std::string::npos;
}

class DiagReports : public testing::TestWithParam<DiagCase> {};

TEST_P(DiagReports, JsonNamesTheStepsTheVerdictAndTheExitCode)
{
    const DiagCase& c = GetParam();
    KeyvaneRun run(WithArguments(c.launch, L"--json"), L"diag");
    EXPECT_EQ(RunToItsEnd(run), static_cast<DWORD>(c.exitCode));
    const std::string output = run.StandardOutput();
    EXPECT_EQ(run.StandardError(), "");
    ExpectNoVendorCode(output, "standard output");
    ExpectNoVendorCode(run.StandardError(), "standard error");
    const Json report = Json::parse(output, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "not JSON: " << output;

    const Json& verdict = report["verdict"];
    EXPECT_EQ(verdict["case"], c.caseName);
    EXPECT_EQ(verdict["exitCode"], c.exitCode);
    EXPECT_EQ(verdict["shows"], c.number != nullptr ? "number" : "message");
    EXPECT_EQ(verdict["number"], c.number != nullptr ? Json(c.number) : Json(nullptr));
    EXPECT_TRUE(verdict["reason"].is_string() && !verdict["reason"].get<std::string>().empty());

    EXPECT_EQ(report["executable"]["cut"], false);
    EXPECT_EQ(report["executable"]["fullyQualified"], true);
    EXPECT_EQ(report["executable"]["ansiCodePage"], GetACP());
    ASSERT_EQ(report["candidates"].size(), 2u);
    EXPECT_EQ(report["candidates"][0]["tried"], c.triedCandidate == 0);
    EXPECT_EQ(report["candidates"][1]["tried"], c.triedCandidate == 1);
    if (c.triedCandidate >= 0) {
        EXPECT_EQ(report["candidates"][c.triedCandidate]["exists"], std::string(c.caseName) != "noRuntimeFound");
        EXPECT_EQ(report["load"]["path"], report["candidates"][c.triedCandidate]["path"]);
    }

    EXPECT_EQ(report["load"]["loaded"], c.loaded);
    EXPECT_EQ(report["load"]["error"], c.loadError);
    if (c.loaded) {
        const Json& entries = report["entryPoints"];
        ASSERT_TRUE(entries.is_object());
        EXPECT_EQ(entries.size(), 6u);
        EXPECT_EQ(entries["hasp_get_info"], c.launch.runtime != Runtime::WithoutGetInfo);
        EXPECT_EQ(entries["hasp_free"], c.launch.runtime != Runtime::WithoutFree);
        EXPECT_EQ(entries["hasp_login"], true);
    } else {
        EXPECT_TRUE(report["entryPoints"].is_null());
        const std::string errorText = report["load"]["errorText"].get<std::string>();
        EXPECT_EQ(errorText.empty(), c.loadError == 0) << "the system's text for the error";
        EXPECT_EQ(errorText.find('%'), std::string::npos) << "an unfilled insert: " << errorText;
        if (c.loadError == 193) {
            EXPECT_NE(errorText.find(report["load"]["path"].get<std::string>()), std::string::npos)
                << "193's insert names the library: " << errorText;
        } else if (c.loadError > 0) {
            EXPECT_EQ(errorText, SystemTextOf(static_cast<DWORD>(c.loadError)));
        }
    }

    const Json& query = report["query"];
    EXPECT_EQ(query["asked"], c.asked);
    std::vector<std::uint32_t> identifiers;
    for (const Json& identifier : query["identifiers"]) {
        identifiers.push_back(identifier["decimal"].get<std::uint32_t>());
    }
    EXPECT_EQ(identifiers, c.identifiers);
    EXPECT_EQ(query["keyPieces"], c.identifiers.size());
    if (std::string(c.name) == "null_answer") {
        EXPECT_EQ(query["answered"], false);
        EXPECT_EQ(query["status"], 7);
    } else {
        EXPECT_EQ(query["answered"], c.asked);
    }

    EXPECT_EQ(report["vendorCode"]["length"], 984);
    EXPECT_EQ(report["vendorCode"]["sha256Prefix"], std::string(kDemoVendorCodeSha256).substr(0, 8));

    // The file handed to the loader, as support compares it with the vendor's.
    const Json& file = report["runtimeFile"];
    if (report["load"]["exists"] == true) {
        ASSERT_TRUE(file.is_object()) << output;
        std::string bytes;
        ASSERT_TRUE(wintest::ReadFileBytes(wintest::Widen(report["load"]["path"].get<std::string>(), CP_UTF8), bytes));
        EXPECT_EQ(file["readError"], 0);
        EXPECT_EQ(file["size"], bytes.size());
        const std::string digest = Sha256SumOf(BuiltRuntimeOf(c.launch));
        if (!digest.empty()) {
            EXPECT_EQ(file["sha256"], digest) << "not sha256sum's digest of " << BuiltRuntimeOf(c.launch);
        } else {
            EXPECT_TRUE(IsSha256Text(file["sha256"])) << file["sha256"];
        }
        EXPECT_EQ(file["hashError"], 0);
        ASSERT_TRUE(file["signature"].is_object()) << output;
        EXPECT_EQ(file["signature"]["signed"], false) << "no runtime of these rows is signed";
        const Json machine = c.launch.runtime == Runtime::NotALibrary        ? Json(nullptr)
                             : c.launch.runtime == Runtime::OtherArchitecture ? Json("x86")
                                                                              : Json("x64");
        EXPECT_EQ(file["machine"], machine);
        EXPECT_EQ(file["fileVersion"], c.launch.builtCopies.empty() ? Json(nullptr) : Json("8.1.2.3"));
        if (c.launch.runtime == Runtime::OtherArchitecture) {
            EXPECT_NE(verdict["reason"].get<std::string>().find("32 位（x86）"), std::string::npos) << verdict["reason"];
        }
    } else {
        EXPECT_TRUE(file.is_null()) << output;
    }

    ExpectFinishedCleanly(run, c.loaded ? 1 : 0, c.asked ? 1 : 0);
}

TEST_P(DiagReports, TextReportEndsWithTheSameExitCodeAndHidesTheVendorCode)
{
    const DiagCase& c = GetParam();
    KeyvaneRun run(c.launch, L"diag");
    EXPECT_EQ(RunToItsEnd(run), static_cast<DWORD>(c.exitCode));
    const std::string output = run.StandardOutput();
    EXPECT_EQ(run.StandardError(), "");
    ExpectNoVendorCode(output, "standard output");
    EXPECT_NE(output.find("退出码：" + std::to_string(c.exitCode) + "\r\n"), std::string::npos) << output;
    if (c.number != nullptr) {
        EXPECT_NE(output.find(std::string("对话框显示：编号 ") + c.number + "\r\n"), std::string::npos) << output;
    }
    ExpectFinishedCleanly(run, c.loaded ? 1 : 0, c.asked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiagReports, testing::ValuesIn(kDiagCases), RowName());

// A runtime that crashes, never answers or ends the process in its query: the report still
// comes, on standard output alone, as one JSON object, with the case's exit code; whatever the
// platform prints about the crash stays out of it. The crash is laid at the runtime's door
// whenever its code caused it: also for a call through a null pointer (the caller's module) and
// for RaiseException (the raiser's, not the system library that raises it).
enum class Blamed {
    Nobody,  // no module: no exception, or one that no handler sees (a fast fail)
    Runtime, // the runtime's own file
};

struct BrokenRuntimeCase {
    const char* name;
    Runtime runtime;
    const wchar_t* misbehave; // LTHASP_STANDIN_MISBEHAVE for the misbehaving stand-in; nullptr: none
    const wchar_t* arguments;
    int exitCode;
    const char* caseName;
    bool crashed;
    bool timedOut;
    unsigned timeoutSeconds;
    const char* logLine;       // what the stand-in recorded inside the query
    const char* exceptionCode; // nullptr: none
    Blamed blamed;
    bool endedByRuntime;
    long long childExitCode;   // the runtime process's exit code; -1: none (it was ended)
};

KEYVANE_NAMED_ROW(BrokenRuntimeCase)

const BrokenRuntimeCase kBrokenRuntimeCases[] = {
    {"crashes_in_the_query", Runtime::CrashesInQuery, nullptr, L"--json", 5, "runtimeCrashed", true, false, 30, "query crashes",
     "0xC0000005", Blamed::Runtime, false, 0xC0000005},
    {"never_answers", Runtime::NeverAnswers, nullptr, L"--json --timeout 2", 6, "runtimeNotAnswering", false, true, 2,
     "query stalls", nullptr, Blamed::Nobody, false, -1},
    {"never_answers_timeout_joined", Runtime::NeverAnswers, nullptr, L"--timeout=1 --json", 6, "runtimeNotAnswering", false, true,
     1, "query stalls", nullptr, Blamed::Nobody, false, -1},
    {"calls_through_a_null_pointer", Runtime::None, L"query:null-call", L"--json", 5, "runtimeCrashed", true, false, 30,
     "query misbehaves null-call", "0xC0000005", Blamed::Runtime, false, 0xC0000005},
    {"takes_out_the_crash_filter_then_crashes", Runtime::None, L"query:unfiltered-null-call", L"--json", 5, "runtimeCrashed", true,
     false, 30, "query misbehaves unfiltered-null-call", "0xC0000005", Blamed::Runtime, false, 0xC0000005},
    {"raises_a_foreign_cxx_exception", Runtime::None, L"query:raise", L"--json", 5, "runtimeCrashed", true, false, 30,
     "query misbehaves raise", "0xE06D7363", Blamed::Runtime, false, 0xE06D7363},
    {"fails_fast", Runtime::None, L"query:fastfail", L"--json", 5, "runtimeCrashed", true, false, 30, "query misbehaves fastfail",
     "0xC0000409", Blamed::Nobody, false, 0xC0000409},
    {"exits_with_0", Runtime::None, L"query:exit-0", L"--json", 7, "runtimeEndedProcess", false, false, 30,
     "query misbehaves exit-0", nullptr, Blamed::Nobody, true, 0},
    {"exits_with_3", Runtime::None, L"query:exit-3", L"--json", 7, "runtimeEndedProcess", false, false, 30,
     "query misbehaves exit-3", nullptr, Blamed::Nobody, true, 3},
    {"aborts", Runtime::None, L"query:abort", L"--json", 7, "runtimeEndedProcess", false, false, 30, "query misbehaves abort",
     nullptr, Blamed::Nobody, true, 3},
};

// The launch of a broken runtime: the misbehaving stand-in where the row names what it does.
Launch BrokenDiag(const BrokenRuntimeCase& c, std::map<std::wstring, std::wstring> settings)
{
    if (c.misbehave != nullptr) {
        settings[L"LTHASP_STANDIN_MISBEHAVE"] = c.misbehave;
    }
    Launch launch = Diag(c.runtime, std::move(settings));
    if (c.misbehave != nullptr) {
        launch.builtCopies = {{L"liblthasp-misbehaves.dll", L"app\\liblthasp.dll"}};
    }
    return launch;
}

// How many processes run the program at that path (the child ended as well as its parent?).
int ProcessesRunning(const std::wstring& exe)
{
    int count = 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, L"KeyvaneDiag.exe") != 0) {
            continue;
        }
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        wchar_t image[MAX_PATH * 4] = {};
        DWORD size = MAX_PATH * 4;
        if (process != nullptr && QueryFullProcessImageNameW(process, 0, image, &size) && lstrcmpiW(image, exe.c_str()) == 0) {
            ++count;
        }
        if (process != nullptr) {
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
    return count;
}

class DiagBrokenRuntime : public testing::TestWithParam<BrokenRuntimeCase> {};

TEST_P(DiagBrokenRuntime, ReportsTheCrashOrTheHangInOneValidJsonObject)
{
    const BrokenRuntimeCase& c = GetParam();
    KeyvaneRun run(WithArguments(BrokenDiag(c, {{L"LTHASP_STANDIN_KEYS", L"777"}}), c.arguments), L"diag");
    const DWORD started = GetTickCount();
    EXPECT_EQ(RunToItsEnd(run), static_cast<DWORD>(c.exitCode));
    const DWORD elapsed = GetTickCount() - started;
    if (c.timedOut) {
        // Ended when the time is up, not when a stuck child happens to go.
        EXPECT_GE(elapsed, c.timeoutSeconds * 1000u - 200u) << "did not wait for the timeout";
        EXPECT_LT(elapsed, c.timeoutSeconds * 1000u + 3000u) << "waited beyond the timeout";
    }
    const std::string output = run.StandardOutput();
    ExpectNoVendorCode(output, "standard output");
    const Json report = Json::parse(output, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "not one JSON object: " << output;

    const Json& process = report["runtimeProcess"];
    ASSERT_TRUE(process.is_object()) << output;
    EXPECT_EQ(process["started"], true);
    EXPECT_EQ(process["crashed"], c.crashed);
    EXPECT_EQ(process["timedOut"], c.timedOut);
    EXPECT_EQ(process["timeoutSeconds"], c.timeoutSeconds);
    EXPECT_EQ(process["interruptedStep"], "query");
    EXPECT_EQ(process["exceptionCode"], c.exceptionCode != nullptr ? Json(c.exceptionCode) : Json(nullptr));
    if (c.blamed == Blamed::Runtime) {
        ASSERT_TRUE(process["exceptionModule"].is_string()) << output;
        const std::string module = process["exceptionModule"];
        EXPECT_EQ(module, report["load"]["path"].get<std::string>()) << "the crash is the runtime's own";
    } else {
        EXPECT_TRUE(process["exceptionModule"].is_null()) << output;
    }
    EXPECT_EQ(process["endedByRuntime"], c.endedByRuntime);
    EXPECT_EQ(process["exitCode"], c.childExitCode >= 0 ? Json(static_cast<std::uint32_t>(c.childExitCode)) : Json(nullptr));
    EXPECT_EQ(process["recordCut"], false);
    EXPECT_EQ(report["load"]["loaded"], true);
    EXPECT_EQ(report["entryPoints"]["hasp_get_info"], true);
    EXPECT_EQ(report["query"]["asked"], true);
    EXPECT_TRUE(report["query"]["status"].is_null());
    EXPECT_EQ(report["query"]["answered"], false);
    EXPECT_EQ(report["verdict"]["case"], c.caseName);
    EXPECT_EQ(report["verdict"]["shows"], "nothing");
    EXPECT_TRUE(report["verdict"]["number"].is_null());
    EXPECT_EQ(report["verdict"]["exitCode"], c.exitCode);
    EXPECT_EQ(run.CountLog("load"), 1) << ::testing::PrintToString(run.RuntimeLog());
    EXPECT_EQ(run.CountLog(c.logLine), 1) << ::testing::PrintToString(run.RuntimeLog());
    EXPECT_EQ(ProcessesRunning(run.Tree().Path(L"app\\KeyvaneDiag.exe")), 0) << "the child was left running";
}

TEST_P(DiagBrokenRuntime, TextReportSaysWhatHappenedAndEndsWithTheExitCode)
{
    const BrokenRuntimeCase& c = GetParam();
    const std::wstring arguments = c.timedOut ? L"--timeout 1" : L"";
    KeyvaneRun run(WithArguments(BrokenDiag(c, {}), arguments), L"diag");
    EXPECT_EQ(RunToItsEnd(run), static_cast<DWORD>(c.exitCode));
    const std::string output = run.StandardOutput();
    EXPECT_NE(output.find("退出码：" + std::to_string(c.exitCode) + "\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find("  已查询：是，但查询没有返回\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find("  对话框显示：无（对话框会随运行库崩溃、停止响应或结束）\r\n"), std::string::npos) << output;
    if (c.crashed) {
        EXPECT_NE(output.find(std::string("  运行库子进程：崩溃，异常 ") + c.exceptionCode + "，步骤：query\r\n"), std::string::npos)
            << output;
        const char* module = c.blamed == Blamed::Runtime ? "  崩溃所在模块：" : "  崩溃所在模块：（无法确定）\r\n";
        EXPECT_NE(output.find(module), std::string::npos) << output;
        const std::size_t at = output.find("  崩溃所在模块：");
        const std::string moduleLine = at == std::string::npos ? std::string() : output.substr(at, output.find("\r\n", at) - at);
        EXPECT_EQ(moduleLine.find("\\app\\liblthasp.dll") != std::string::npos, c.blamed == Blamed::Runtime) << moduleLine;
        EXPECT_EQ(moduleLine.find("KeyvaneDiag.exe"), std::string::npos) << moduleLine;
        EXPECT_EQ(moduleLine.find("system32"), std::string::npos) << moduleLine;
    } else if (c.endedByRuntime) {
        EXPECT_NE(output.find("  运行库子进程：被运行库结束，退出码 " + std::to_string(c.childExitCode) + "（没有异常），步骤：query\r\n"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("异常 0x"), std::string::npos) << "an exception where there was none: " << output;
    } else {
        EXPECT_NE(output.find("  运行库子进程：1 秒内没有结束（不响应），步骤：query\r\n"), std::string::npos) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Runtimes, DiagBrokenRuntime, testing::ValuesIn(kBrokenRuntimeCases), RowName());

// A runtime that fails while it is unloaded, after its query answered: the dialog unloads it only
// when it is closed, so it shows what the answer says; the failure is a fact of its own.
struct FailsOnCloseCase {
    const char* name;
    const wchar_t* misbehave;
    const char* onClose;
    const char* sentence; // in the text report's line of its own
    bool crashed;
    bool timedOut;
    bool endedByRuntime;
};

KEYVANE_NAMED_ROW(FailsOnCloseCase)

const FailsOnCloseCase kFailsOnCloseCases[] = {
    {"hangs_in_the_unload", L"unload:hang", "hangs", "运行库卸载时超过 2 秒没有返回", false, true, false},
    {"fails_fast_in_the_unload", L"unload:fastfail", "crashes", "运行库在卸载时崩溃（异常 0xC0000409", true, false, false},
    {"exits_in_the_unload", L"unload:exit-3", "vanishes", "运行库在卸载时结束了整个进程（退出码 3", false, false, true},
};

class DiagFailsOnClose : public testing::TestWithParam<FailsOnCloseCase> {};

Launch FailingOnClose(const FailsOnCloseCase& c, const std::wstring& arguments)
{
    Launch launch = WithArguments(Diag(Runtime::None, {{L"LTHASP_STANDIN_KEYS", L"777"}, {L"LTHASP_STANDIN_MISBEHAVE", c.misbehave}}),
                                  arguments);
    launch.builtCopies = {{L"liblthasp-misbehaves.dll", L"app\\liblthasp.dll"}};
    return launch;
}

TEST_P(DiagFailsOnClose, TheVerdictIsWhatTheDialogShowsAndTheUnloadIsAFactOfItsOwn)
{
    const FailsOnCloseCase& c = GetParam();
    KeyvaneRun run(FailingOnClose(c, L"--json --timeout 2"), L"diag");
    EXPECT_EQ(RunToItsEnd(run), 0u);
    const std::string output = run.StandardOutput();
    const Json report = Json::parse(output, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "not one JSON object: " << output;
    const Json& verdict = report["verdict"];
    EXPECT_EQ(verdict["case"], "oneKey");
    EXPECT_EQ(verdict["shows"], "number");
    EXPECT_EQ(verdict["number"], "777");
    EXPECT_EQ(verdict["exitCode"], 0);
    EXPECT_EQ(verdict["onClose"], c.onClose);
    ASSERT_TRUE(verdict["onCloseReason"].is_string()) << output;
    EXPECT_NE(verdict["onCloseReason"].get<std::string>().find(c.sentence), std::string::npos) << verdict["onCloseReason"];
    const Json& process = report["runtimeProcess"];
    EXPECT_EQ(process["crashed"], c.crashed);
    EXPECT_EQ(process["timedOut"], c.timedOut);
    EXPECT_EQ(process["endedByRuntime"], c.endedByRuntime);
    EXPECT_EQ(process["interruptedStep"], "unload");
    EXPECT_EQ(report["query"]["status"], 0);
    EXPECT_EQ(report["query"]["identifiers"].size(), 1u);
    EXPECT_EQ(run.CountLog("free #1"), 1) << ::testing::PrintToString(run.RuntimeLog());
    EXPECT_EQ(run.CountLog("unload"), 1) << ::testing::PrintToString(run.RuntimeLog());

    KeyvaneRun text(FailingOnClose(c, L"--timeout 2"), L"diag");
    EXPECT_EQ(RunToItsEnd(text), 0u);
    const std::string lines = text.StandardOutput();
    EXPECT_NE(lines.find("  对话框显示：编号 777\r\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(std::string("  关闭时：对话框关闭时才卸载运行库，而") + c.sentence), std::string::npos) << lines;
    EXPECT_NE(lines.find("  退出码：0\r\n"), std::string::npos) << lines;
}

INSTANTIATE_TEST_SUITE_P(Runtimes, DiagFailsOnClose, testing::ValuesIn(kFailsOnCloseCases), RowName());

// An answer that names many keys: every identifier comes back from the runtime process, none
// is cut on the way, and the verdict is the dialog's, several keys.
struct ManyKeysCase {
    const char* name;
    std::uint32_t count;
    bool cut; // more than the runtime process can hand back: the report says that some are missing
};

KEYVANE_NAMED_ROW(ManyKeysCase)

const ManyKeysCase kManyKeysCases[] = {
    {"ten_thousand", 10000, false},
    {"a_million", 1000000, false},
    {"more_than_the_record_holds", 1200000, true},
};

// The runtime's answer naming the keys 4000000000, 4000000001, ... (ten digits each, the
// longest identifiers there are).
std::string AnswerNaming(std::uint32_t count)
{
    std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<hasp_info>\n";
    answer.reserve(answer.size() + count * 40u);
    for (std::uint32_t i = 0; i < count; ++i) {
        answer += "<hasp><id>" + std::to_string(4000000000u + i) + "</id></hasp>\n";
    }
    return answer + "</hasp_info>\n";
}

class DiagManyKeys : public testing::TestWithParam<ManyKeysCase> {};

TEST_P(DiagManyKeys, AllComeBackAndTheVerdictIsSeveralKeys)
{
    const ManyKeysCase& c = GetParam();
    // A million keys take seconds to hand back, and many more on a loaded machine: the runtime
    // process's own timeout must not be what ends them.
    Launch launch = WithArguments(Diag(Runtime::StandIn), L"--json --timeout 600");
    launch.answer = AnswerNaming(c.count);
    KeyvaneRun run(launch, L"diag");
    EXPECT_EQ(RunToItsEnd(run), 2u);
    const Json report = Json::parse(run.StandardOutput(), nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "not one JSON object";
    EXPECT_EQ(report["verdict"]["case"], "severalKeys");
    EXPECT_EQ(report["verdict"]["exitCode"], 2);
    EXPECT_EQ(report["entryPoints"]["hasp_get_info"], true) << "an entry point reported missing";
    EXPECT_EQ(report["runtimeProcess"]["recordCut"], c.cut);
    EXPECT_EQ(report["query"]["keyPieces"], c.count);
    const Json& identifiers = report["query"]["identifiers"];
    ASSERT_TRUE(identifiers.is_array() && !identifiers.empty()) << "no identifier came back";
    if (c.cut) {
        EXPECT_GT(identifiers.size(), 1000000u);
        EXPECT_LT(identifiers.size(), c.count);
    } else {
        ASSERT_EQ(identifiers.size(), c.count);
    }
    // Each one as the runtime named it, in its order: no byte lost or changed on the way.
    std::size_t unlike = 0;
    std::uint64_t expected = 4000000000u;
    for (const Json& identifier : identifiers) {
        const auto decimal = identifier.find("decimal");
        unlike += decimal == identifier.end() || !decimal->is_number_unsigned() || decimal->get<std::uint64_t>() != expected++;
    }
    EXPECT_EQ(unlike, 0u);
    ExpectFinishedCleanly(run, 1, 1);
    if (c.cut) {
        KeyvaneRun text(WithArguments(launch, L"--timeout 600"), L"diag");
        EXPECT_EQ(RunToItsEnd(text), 2u);
        EXPECT_NE(text.StandardOutput().find("  运行库子进程的记录超出了传回的容量，其后的部分（例如部分标识号）缺失\r\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DiagManyKeys, testing::ValuesIn(kManyKeysCases), RowName());

// The runtime process cannot be started: its program is gone from under the parent (renamed
// while the parent was suspended, as a running program may be). Nothing is loaded, and the
// report says that it cannot tell what the dialog shows, with exit code 71.
TEST(DiagRuntimeProcess, ThatCannotBeStartedGivesItsOwnCaseAndExitCode71)
{
    wintest::TempTree tree(L"nostart");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp.dll");
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE output =
        CreateFileW(tree.Path(L"report.json").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
    PROCESS_INFORMATION process = {};
    const bool started = StartDiagDetached(exe, L"--json", output, tree.Root(), CREATE_SUSPENDED, process);
    CloseHandle(output);
    ASSERT_TRUE(started) << "error " << GetLastError();
    const bool moved = MoveFileW(exe.c_str(), tree.Path(L"app\\KeyvaneDiag-moved.exe").c_str()) != FALSE;
    const DWORD moveError = GetLastError();
    ResumeThread(process.hThread);
    const Ending end = WaitForItsEnd(process, kRunTimeout);
    ASSERT_TRUE(moved) << "the running program could not be renamed: error " << moveError;
    ASSERT_TRUE(end.ended);

    EXPECT_EQ(end.exitCode, 71u);
    std::string text;
    ASSERT_TRUE(wintest::ReadFileBytes(tree.Path(L"report.json"), text));
    const Json report = Json::parse(text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << text;
    EXPECT_EQ(report["runtimeProcess"]["started"], false);
    EXPECT_NE(report["runtimeProcess"]["startError"], 0) << text;
    EXPECT_EQ(report["load"]["loaded"], false);
    EXPECT_TRUE(report["entryPoints"].is_null());
    EXPECT_EQ(report["query"]["asked"], false);
    EXPECT_EQ(report["verdict"]["case"], "probeNotStarted");
    EXPECT_EQ(report["verdict"]["shows"], "unknown");
    EXPECT_EQ(report["verdict"]["exitCode"], 71);
    // What support asks about the runtime file is read all the same.
    EXPECT_EQ(report["runtimeFile"]["readError"], 0) << text;
    EXPECT_TRUE(report["runtimeFile"]["sha256"].is_string() && report["runtimeFile"]["sha256"].get<std::string>().size() == 64) << text;
}

// The runtime process inherits only its channel and NUL: a pipe that a script reads KeyvaneDiag's
// report from stays out of it, so that nothing the runtime starts can hold that pipe open.
TEST(DiagRuntimeProcess, InheritsNoneOfKeyvaneDiagsOtherHandles)
{
    wintest::TempTree tree(L"inherit");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp-never-answers.dll");
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE pipeRead = nullptr;
    HANDLE pipeWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inheritable, 1 << 20));
    SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartDiagDetached(exe, L"--json --timeout 2", pipeWrite, tree.Root(), 0, process)) << "error " << GetLastError();

    // While the runtime never answers: the runtime process is the child of KeyvaneDiag's.
    DWORD child = 0;
    for (int attempt = 0; attempt < 60 && child == 0; ++attempt) {
        Sleep(50);
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            if (entry.th32ParentProcessID == process.dwProcessId && lstrcmpiW(entry.szExeFile, L"KeyvaneDiag.exe") == 0) {
                child = entry.th32ProcessID;
            }
        }
        CloseHandle(snapshot);
    }
    // Whatever the child holds at the pipe's handle value (inherited handles keep their value)
    // is written to: only the pipe itself would bring the bytes to its reading end.
    bool childHoldsThePipe = false;
    const HANDLE childProcess = child != 0 ? OpenProcess(PROCESS_DUP_HANDLE, FALSE, child) : nullptr;
    HANDLE copy = nullptr;
    if (childProcess != nullptr &&
        DuplicateHandle(childProcess, pipeWrite, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        DWORD written = 0;
        WriteFile(copy, "probe", 5, &written, nullptr);
        CloseHandle(copy);
        char bytes[1 << 12] = {};
        DWORD available = 0;
        if (PeekNamedPipe(pipeRead, bytes, sizeof bytes, nullptr, &available, nullptr)) {
            childHoldsThePipe = std::string(bytes, available).find("probe") != std::string::npos;
        }
    }
    if (childProcess != nullptr) {
        CloseHandle(childProcess);
    }
    CloseHandle(pipeWrite);
    const Ending end = WaitForItsEnd(process, kRunTimeout);
    CloseHandle(pipeRead);
    EXPECT_NE(child, 0u) << "no runtime process was seen";
    EXPECT_FALSE(childHoldsThePipe) << "the runtime process inherited the report's pipe";
    EXPECT_TRUE(end.ended);
}

// A runtime that lies under the Windows folder (a product installed there) is still the runtime,
// not a library of the system's: its crash is blamed on it.
TEST(DiagRuntimeProcess, BlamesACrashOnTheRuntimeAlsoUnderTheWindowsFolder)
{
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring root = std::wstring(windows) + L"\\Temp\\kv-diag-windows-" + std::to_wstring(GetCurrentProcessId());
    wintest::CreateDirectories(root + L"\\app");
    const std::wstring here = wintest::ProgramDirectory();
    const std::wstring exe = root + L"\\app\\KeyvaneDiag.exe";
    ASSERT_TRUE(CopyFileW((here + L"KeyvaneDiag.exe").c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((here + L"liblthasp-misbehaves.dll").c_str(), (root + L"\\app\\liblthasp.dll").c_str(), FALSE));
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const std::wstring reportPath = root + L"\\report.json";
    const HANDLE output = CreateFileW(reportPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
    SetEnvironmentVariableW(L"LTHASP_STANDIN_MISBEHAVE", L"query:null-call");
    PROCESS_INFORMATION process = {};
    const bool started = StartDiagDetached(exe, L"--json", output, root, 0, process);
    const DWORD startError = GetLastError();
    SetEnvironmentVariableW(L"LTHASP_STANDIN_MISBEHAVE", nullptr);
    CloseHandle(output);
    const Ending end = started ? WaitForItsEnd(process, kRunTimeout) : Ending{false, 999};
    std::string text;
    const bool read = wintest::ReadFileBytes(reportPath, text);
    wintest::RemoveTree(root);
    ASSERT_TRUE(started) << "error " << startError;
    ASSERT_TRUE(read);
    EXPECT_EQ(end.exitCode, 5u);
    const Json report = Json::parse(text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << text;
    EXPECT_EQ(report["verdict"]["case"], "runtimeCrashed") << text;
    EXPECT_EQ(report["runtimeProcess"]["exceptionModule"], report["load"]["path"]) << text;
}

// A report that cannot be written in full is an error of its own, said on standard error.
struct WriteErrorCase {
    const char* name;
    const wchar_t* arguments;
    const wchar_t* device; // standard output; nullptr: closed
    bool readOnly;
};

KEYVANE_NAMED_ROW(WriteErrorCase)

const WriteErrorCase kWriteErrorCases[] = {
    {"text_to_a_full_disk", L"", L"Z:\\dev\\full", false},
    {"json_to_a_full_disk", L"--json", L"Z:\\dev\\full", false},
    {"help_to_a_full_disk", L"--help", L"Z:\\dev\\full", false},
    {"text_to_a_closed_output", L"", nullptr, false},
    {"json_to_a_closed_output", L"--json", nullptr, false},
    {"text_to_a_read_only_file", L"", L"readonly.txt", true},
};

class DiagWriteErrors : public testing::TestWithParam<WriteErrorCase> {};

TEST_P(DiagWriteErrors, ExitWith74AndSaySoOnStandardError)
{
    const WriteErrorCase& c = GetParam();
    Launch launch = WithArguments(DiagWithKeys(L"777"), c.arguments);
    if (c.device == nullptr) {
        launch.standardOutputClosed = true;
    } else {
        launch.standardOutputDevice = c.device;
        launch.standardOutputReadOnly = c.readOnly;
    }
    KeyvaneRun run(launch, L"diag");
    EXPECT_EQ(RunToItsEnd(run), 74u);
    EXPECT_NE(run.StandardError().find("KeyvaneDiag：报告无法完整写出（错误 "), std::string::npos) << run.StandardError();
}

INSTANTIATE_TEST_SUITE_P(Outputs, DiagWriteErrors, testing::ValuesIn(kWriteErrorCases), RowName());

// Standard output is a pipe in non-blocking mode that nobody reads: once its buffer is full a
// write succeeds without writing anything. That is a report not written, not a reason to try
// for ever.
TEST(DiagWritesToAPipe, ThatIsFullAndDoesNotWaitExitWith74)
{
    wintest::TempTree tree(L"nowait");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp.dll");
    const std::wstring name = L"\\\\.\\pipe\\kv-diag-nowait-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                           PIPE_TYPE_BYTE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 16, 16, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE client = CreateFileW(name.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD mode = PIPE_NOWAIT;
    ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr)) << GetLastError();
    // Filled first, so that the report's first write already finds no room.
    const std::string filler(64 * 1024, 'x');
    for (int i = 0; i < 64; ++i) {
        DWORD written = 0;
        if (!WriteFile(client, filler.data(), static_cast<DWORD>(filler.size()), &written, nullptr) || written == 0) {
            break;
        }
    }
    PROCESS_INFORMATION process = {};
    const bool started = StartDiagDetached(exe, L"--json", client, tree.Root(), 0, process);
    CloseHandle(client);
    ASSERT_TRUE(started) << "error " << GetLastError();
    const Ending end = WaitForItsEnd(process, 20000);
    CloseHandle(server);
    EXPECT_TRUE(end.ended) << "kept trying to write for ever";
    EXPECT_EQ(end.exitCode, 74u);
}

TEST(DiagRedirected, WritesUtf8WithTheNumberAndTheChineseFolderOfItsPath)
{
    Launch launch = DiagWithKeys(L"4242");
    launch.executable = L"岚拓诊断\\KeyvaneDiag.exe";
    KeyvaneRun run(launch, L"diag");
    EXPECT_EQ(RunToItsEnd(run), 0u);
    const std::string output = run.StandardOutput();
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(IsUtf8(output)) << "not UTF-8";
    EXPECT_NE(output.find("\\岚拓诊断\\KeyvaneDiag.exe\r\n"), std::string::npos) << output;
    EXPECT_EQ(output.find(wintest::Narrow(L"岚拓诊断", 936)), std::string::npos) << "the path went out in GBK";
    EXPECT_NE(output.find("对话框显示：编号 4242\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ANSI 代码页：936"), std::string::npos) << output;
}

struct OptionCase {
    const char* name;
    const wchar_t* arguments;
    DWORD exitCode;
    bool usageOnStandardError; // else on standard output, and standard error stays empty
    const char* firstLine;
};

const char kUsageLine[] = "用法：KeyvaneDiag [--json] [--timeout 秒数] [--help]\r\n";

KEYVANE_NAMED_ROW(OptionCase)

const OptionCase kOptionCases[] = {
    {"help", L"--help", 0, false, kUsageLine},
    {"unknown_option", L"--bogus", 64, true, "未知选项：--bogus\r\n"},
    {"unknown_behind_json", L"--json -v", 64, true, "未知选项：-v\r\n"},
    {"help_as_windows_writes_it", L"/?", 0, false, kUsageLine},
    {"help_short", L"-h", 0, false, kUsageLine},
    {"help_with_json", L"--json -?", 0, false, kUsageLine},
    {"internal_option_of_handle_0", L"--runtime-process=0", 64, true, "未知选项：--runtime-process=0\r\n"},
    {"internal_option_of_handle_4", L"--runtime-process=4", 64, true, "未知选项：--runtime-process=4\r\n"},
    {"internal_option_of_a_huge_handle", L"--runtime-process=18446744073709551615", 64, true,
     "未知选项：--runtime-process=18446744073709551615\r\n"},
    {"internal_option_past_64_bits", L"--runtime-process=99999999999999999999999", 64, true,
     "未知选项：--runtime-process=99999999999999999999999\r\n"},
    {"internal_option_after_help", L"--help --runtime-process=8", 64, true, "未知选项：--runtime-process=8\r\n"},
    {"timeout_without_seconds", L"--timeout", 64, true, "选项 --timeout 后面缺少秒数：--timeout 需要 1 至 86400 之间的整数秒数。\r\n"},
    {"timeout_of_no_time", L"--json --timeout 0", 64, true, "选项 --timeout 的值“0”无效：--timeout 需要 1 至 86400 之间的整数秒数。\r\n"},
    {"timeout_of_a_fraction", L"--timeout 1.5 --json", 64, true,
     "选项 --timeout 的值“1.5”无效：--timeout 需要 1 至 86400 之间的整数秒数。\r\n"},
    {"timeout_followed_by_another_option", L"--timeout --json", 64, true,
     "选项 --timeout 后面缺少秒数（其后是选项 --json）：--timeout 需要 1 至 86400 之间的整数秒数。\r\n"},
};

class DiagOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(DiagOptions, UsageGoesToItsStreamAndNothingIsLoaded)
{
    const OptionCase& c = GetParam();
    KeyvaneRun run(WithArguments(DiagWithKeys(L"1"), c.arguments), L"diag");
    EXPECT_EQ(RunToItsEnd(run), c.exitCode);
    const std::string usage = c.usageOnStandardError ? run.StandardError() : run.StandardOutput();
    const std::string other = c.usageOnStandardError ? run.StandardOutput() : run.StandardError();
    EXPECT_EQ(usage.rfind(c.firstLine, 0), 0u) << usage;
    EXPECT_NE(usage.find(kUsageLine), std::string::npos) << usage;
    EXPECT_NE(usage.find("64  未知选项"), std::string::npos) << "the usage lists the exit codes";
    EXPECT_NE(usage.find("\r\n  --help、-h、-?、/?  显示本说明\r\n"), std::string::npos) << "every spelling of help";
    EXPECT_TRUE(IsUtf8(usage));
    EXPECT_EQ(other, "");
    ExpectFinishedCleanly(run, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Arguments, DiagOptions, testing::ValuesIn(kOptionCases), RowName());

// ---------------------------------------------------------------------------------------------
// The runtime's file: its digest held to sha256sum, its signature as the system judges it, read
// in bounded memory whatever its size, and a file that cannot be read.

bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// What signature.txt says the signed runtime's signature holds.
std::string SignedWith(const std::string& key)
{
    for (const std::string& line : wintest::ReadLines(RuntimeFiles() + L"signature.txt")) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "(" + key + " not in signature.txt)";
}

const std::uint32_t kNoSignature = 0x800B0100u;  // TRUST_E_NOSIGNATURE
const std::uint32_t kBadDigest = 0x80096010u;    // TRUST_E_BAD_DIGEST
const std::uint32_t kUntrustedRoot = 0x800B0109u; // CERT_E_UNTRUSTEDROOT
const std::uint32_t kUnknownForm = 0x800B0003u;  // TRUST_E_SUBJECT_FORM_UNKNOWN

struct RuntimeFileCase {
    const char* name;
    std::wstring file;      // the runtime's bytes: a built file
    const char* digestName; // its name in digests.txt
    const char* caseName;
    int exitCode;
    bool isSigned;
    Json digestMatches;
    // WinVerifyTrust's result: Wine does not judge the chain, Windows does (nothing trusts the
    // tests' own root).
    std::uint32_t trustUnderWine;
    std::uint32_t trustOnWindows;
};

KEYVANE_NAMED_ROW(RuntimeFileCase)

const RuntimeFileCase kRuntimeFileCases[] = {
    {"unsigned", L"liblthasp.dll", "liblthasp.dll", "oneKey", 0, false, nullptr, kNoSignature, kNoSignature},
    {"signed_and_time_stamped_by_a_chain_of_its_own", L"runtime-files\\liblthasp-signed.dll", "liblthasp-signed.dll", "oneKey",
     0, true, true, 0, kUntrustedRoot},
    // The signature is still there; the file is no longer what was signed. The dialog loads it
    // all the same: it checks no signature.
    {"signed_then_changed_by_one_byte", L"runtime-files\\liblthasp-signed-changed.dll", "liblthasp-signed-changed.dll", "oneKey",
     0, true, false, kBadDigest, kBadDigest},
    // Read and hashed in more than one piece; no PE image, so the loader refuses it.
    {"larger_than_one_read", L"runtime-files\\larger-than-a-piece.bin", "larger-than-a-piece.bin", "runtimeNotLoaded", 3, false,
     nullptr, kUnknownForm, kUnknownForm},
};

class DiagRuntimeFile : public testing::TestWithParam<RuntimeFileCase> {};

TEST_P(DiagRuntimeFile, IsReportedWithSha256sumsDigestAndTheSystemsVerdictOnItsSignature)
{
    const RuntimeFileCase& c = GetParam();
    const std::wstring here = wintest::ProgramDirectory();
    Launch launch = WithArguments(DiagWithKeys(L"4711"), L"--json");
    launch.runtime = Runtime::None;
    launch.builtCopies = {{c.file, L"app\\liblthasp.dll"}};
    KeyvaneRun run(launch, L"diagfile");
    EXPECT_EQ(RunToItsEnd(run), static_cast<DWORD>(c.exitCode));
    const std::string output = run.StandardOutput();
    const Json report = Json::parse(output, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "not one JSON object: " << output;
    EXPECT_EQ(report["verdict"]["case"], c.caseName);

    std::string bytes;
    ASSERT_TRUE(wintest::ReadFileBytes(here + c.file, bytes));
    const Json& file = report["runtimeFile"];
    ASSERT_TRUE(file.is_object()) << output;
    EXPECT_EQ(file["readError"], 0);
    EXPECT_EQ(file["size"], bytes.size());
    const std::string digest = Sha256SumOf(c.digestName);
    ASSERT_FALSE(digest.empty()) << c.digestName << " not in digests.txt";
    EXPECT_EQ(file["sha256"], digest) << "not sha256sum's digest";

    const Json& signature = file["signature"];
    ASSERT_TRUE(signature.is_object()) << output;
    EXPECT_EQ(signature["signed"], c.isSigned);
    EXPECT_EQ(signature["digestMatches"], c.digestMatches);
    const std::uint32_t trust = UnderWine() ? c.trustUnderWine : c.trustOnWindows;
    char code[16] = {};
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(trust));
    EXPECT_EQ(signature["trust"]["code"], code) << signature;
    EXPECT_TRUE(signature["trust"]["name"].is_string()) << signature;
    if (c.isSigned) {
        EXPECT_EQ(signature["signer"], SignedWith("signer"));
        EXPECT_EQ(signature["issuer"], SignedWith("issuer"));
        EXPECT_EQ(signature["timeStamped"], true);
        EXPECT_EQ(signature["timeStamp"], SignedWith("timeStamp"));
    } else {
        EXPECT_TRUE(signature["signer"].is_null() && signature["issuer"].is_null()) << signature;
        EXPECT_EQ(signature["timeStamped"], false);
        EXPECT_TRUE(signature["timeStamp"].is_null());
    }

    // The text report's line says the same in Chinese.
    KeyvaneRun text(WithArguments(launch, L""), L"diagfile");
    EXPECT_EQ(RunToItsEnd(text), static_cast<DWORD>(c.exitCode));
    const std::string lines = text.StandardOutput();
    EXPECT_NE(lines.find("  运行库文件：" + std::to_string(bytes.size()) + " 字节，SHA-256 " + digest + "\r\n"), std::string::npos)
        << lines;
    if (!c.isSigned) {
        EXPECT_NE(lines.find("     数字签名：无（系统判定 " + std::string(code)), std::string::npos) << lines;
    } else {
        const std::string says = "     数字签名：签名者“" + SignedWith("signer") + "”，颁发者“" + SignedWith("issuer") + "”，时间戳 " +
                                 SignedWith("timeStamp") + "，" +
                                 (c.digestMatches == true ? "文件与签名一致" : "文件在签名后被改动过，与签名不符") + "（系统判定 " + code;
        EXPECT_NE(lines.find(says), std::string::npos) << "no line\n" << says << "\nin\n" << lines;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DiagRuntimeFile, testing::ValuesIn(kRuntimeFileCases), RowName());

// The system's version functions read the resource of id 1 (VS_VERSION_INFO), with none of the
// file's code run: a version under any other id is none.
TEST(DiagRuntimeFileVersion, IsTheOneOfResourceId1AsWindowsShowsIt)
{
    struct Case {
        const wchar_t* built;
        Json version;
    };
    for (const Case& c : {Case{L"liblthasp-misbehaves.dll", "8.1.2.3"}, Case{L"liblthasp-version-2.dll", nullptr},
                          Case{L"liblthasp.dll", nullptr}}) {
        Launch launch = WithArguments(DiagWithKeys(L"1"), L"--json");
        launch.runtime = Runtime::None;
        launch.builtCopies = {{c.built, L"app\\liblthasp.dll"}};
        KeyvaneRun run(launch, L"diagversion");
        EXPECT_EQ(RunToItsEnd(run), 0u) << wintest::Narrow(c.built);
        const Json report = Json::parse(run.StandardOutput(), nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << run.StandardOutput();
        EXPECT_EQ(report["runtimeFile"]["fileVersion"], c.version) << wintest::Narrow(c.built);
        // Its DllMain ran once, in the runtime process: the version was read without it.
        ExpectFinishedCleanly(run, 1, 1);
    }
}

// A runtime file that cannot be read (another program holds it open without sharing it): the
// report says so and goes on; the loader cannot open it either.
TEST(DiagRuntimeFileUnread, IsAFactOfTheReport)
{
    wintest::TempTree tree(L"unread");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp.dll");
    const HANDLE held = CreateFileW(tree.Path(L"app\\liblthasp.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE output =
        CreateFileW(tree.Path(L"report.json").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
    PROCESS_INFORMATION process = {};
    const bool started = StartDiagDetached(exe, L"--json", output, tree.Root(), 0, process);
    CloseHandle(output);
    const Ending ending = started ? WaitForItsEnd(process, kRunTimeout) : Ending{false, 999};
    CloseHandle(held);
    ASSERT_TRUE(started) << GetLastError();
    ASSERT_TRUE(ending.ended);
    std::string text;
    ASSERT_TRUE(wintest::ReadFileBytes(tree.Path(L"report.json"), text));
    const Json report = Json::parse(text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << text;
    EXPECT_EQ(ending.exitCode, 3u);
    EXPECT_EQ(report["runtimeFile"]["readError"], ERROR_SHARING_VIOLATION) << text;
    EXPECT_TRUE(report["runtimeFile"]["sha256"].is_null()) << text;
    EXPECT_TRUE(report["runtimeFile"]["signature"].is_null()) << text;
    EXPECT_EQ(report["load"]["loaded"], false) << text;
    EXPECT_EQ(report["verdict"]["case"], "runtimeNotLoaded") << text;
}

// The peak working set a process has had so far; 0 when it cannot be read.
SIZE_T PeakWorkingSet(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

// A runtime file of 1 GiB (sparse, so the test writes little): the report comes whole, with
// sha256sum's digest, while KeyvaneDiag's memory stays far below the file's size.
TEST(DiagRuntimeFileHuge, IsHashedPieceByPieceInBoundedMemory)
{
    // head -c 1073741824 /dev/zero | sha256sum
    const char kDigestOf1GiBOfZeros[] = "49bc20df15e412a64472421e13fe86ff1c5165e18b2afccf160d4dc19fe68a14";
    const std::uint64_t kSize = 1ull << 30;
    wintest::TempTree tree(L"huge");
    const std::wstring exe = tree.CopyIn(wintest::ProgramDirectory() + L"KeyvaneDiag.exe", L"app\\KeyvaneDiag.exe");
    const HANDLE file =
        CreateFileW(tree.Path(L"app\\liblthasp.dll").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(kSize);
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(sized) << GetLastError();

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE output =
        CreateFileW(tree.Path(L"report.json").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
    PROCESS_INFORMATION process = {};
    const bool started = StartDiagDetached(exe, L"--json", output, tree.Root(), 0, process);
    CloseHandle(output);
    ASSERT_TRUE(started) << GetLastError();
    // Sampled until it ends: the peak only grows, so the last reading before the end is the
    // highest there was by then.
    SIZE_T peak = 0;
    const ULONGLONG deadline = GetTickCount64() + kRunTimeout;
    while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT && GetTickCount64() < deadline) {
        peak = std::max(peak, PeakWorkingSet(process.hProcess));
    }
    const Ending ending = WaitForItsEnd(process, 0);
    ASSERT_TRUE(ending.ended) << "KeyvaneDiag did not end";
    std::string text;
    ASSERT_TRUE(wintest::ReadFileBytes(tree.Path(L"report.json"), text));
    const Json report = Json::parse(text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "not one JSON object: " << text.substr(0, 2000);
    EXPECT_EQ(ending.exitCode, 3u) << "no library, so the loader refuses it";
    EXPECT_EQ(report["runtimeFile"]["size"], kSize);
    EXPECT_EQ(report["runtimeFile"]["sha256"], kDigestOf1GiBOfZeros);
    EXPECT_EQ(report["runtimeFile"]["readError"], 0);
    ASSERT_GT(peak, 0u) << "the working set could not be read";
    EXPECT_LT(peak, 256u * 1024u * 1024u) << "the memory grew with the file: peak working set " << peak;
}

} // namespace
