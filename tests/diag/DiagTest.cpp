// KeyvaneDiag.exe under Wine: the real program on real trees with the stand-in runtime, its
// output read from the files it was redirected to.
#include <gtest/gtest.h>

#include <windows.h>

#include <bcrypt.h>
#include <tlhelp32.h>

#include <nlohmann/json.hpp>

#include "DialogChecks.h"
#include "res/resource.h"

using namespace e2e;
using Json = nlohmann::json;

namespace {

const char kDemoVendorCode[] = KEYVANE_DEMO_VENDOR_CODE;
// Computed by CMake; tests/release/fingerprint.sh checks it against sha256sum of the file.
const char kDemoVendorCodeSha256[] = KEYVANE_DEMO_VENDOR_CODE_SHA256;
// How long a run may take before the test calls it hung: well beyond KeyvaneDiag's own 30 s for the
// runtime process, so that a loaded machine slows a run without failing it.
const DWORD kRunTimeout = 120000;

Launch Diag(Runtime runtime, std::map<std::wstring, std::wstring> settings = {})
{
    Launch launch;
    launch.runtime = runtime;
    launch.settings = std::move(settings);
    launch.programBuild = L"KeyvaneDiag.exe";
    launch.executable = L"app\\KeyvaneDiag.exe";
    launch.captureOutput = true;
    return launch;
}

Launch DiagWithKeys(const std::wstring& keys)
{
    return Diag(Runtime::StandIn, {{L"LTHASP_STANDIN_KEYS", keys}});
}

// The misbehaving stand-in, told what to do.
Launch DiagMisbehaving(const std::wstring& misbehave, const std::wstring& keys)
{
    Launch launch = Diag(Runtime::None, {{L"LTHASP_STANDIN_KEYS", keys}, {L"LTHASP_STANDIN_MISBEHAVE", misbehave}});
    launch.builtCopies = {{L"liblthasp-misbehaves.dll", L"app\\liblthasp.dll"}};
    return launch;
}

Launch DiagUnderTheInstallRoot()
{
    Launch launch = Diag(Runtime::None, {{L"LTHASP_STANDIN_KEYS", L"555"}});
    launch.executable = L"application\\tools\\KeyvaneDiag.exe";
    launch.standInCopies = {L"application\\dlls\\x64\\liblthasp.dll"};
    return launch;
}

Launch DiagNothingUnderTheInstallRoot()
{
    Launch launch = Diag(Runtime::None);
    launch.executable = L"application\\tools\\KeyvaneDiag.exe";
    return launch;
}

Launch WithArguments(Launch launch, const std::wstring& arguments)
{
    launch.arguments = arguments;
    return launch;
}

// The same tree with the dialog in the diagnosed program's place.
Launch DialogInsteadOf(Launch launch)
{
    launch.executable = launch.executable.substr(0, launch.executable.rfind(L'\\') + 1) + L"Keyvane.exe";
    launch.programBuild = L"Keyvane.exe";
    launch.arguments.clear();
    launch.captureOutput = false;
    return launch;
}

struct DiagCase {
    const char* name;
    Launch launch;
    int exitCode;
    const char* caseName;
    const char* number;  // what the dialog shows; nullptr: the information message
    int triedCandidate;  // 0 beside the exe, 1 under the install root, -1 none
    bool loaded;
    long loadError;      // the loader's error number when not loaded
    bool asked;
    std::vector<std::uint32_t> identifiers;
};

const DiagCase kDiagCases[] = {
    {"one_key", DiagWithKeys(L"777"), 0, "oneKey", "777", 0, true, 0, true, {777}},
    {"no_key", DiagWithKeys(L""), 1, "noKey", nullptr, 0, true, 0, true, {}},
    {"two_keys", DiagWithKeys(L"111,222"), 2, "severalKeys", nullptr, 0, true, 0, true, {111, 222}},
    {"one_key_twice", DiagWithKeys(L"111,111"), 2, "sameKeyRepeated", nullptr, 0, true, 0, true, {111, 111}},
    {"null_answer", Diag(Runtime::StandIn, {{L"LTHASP_STANDIN_NULL_ANSWER", L"1"}, {L"LTHASP_STANDIN_STATUS", L"7"}}), 1,
     "noAnswer", nullptr, 0, true, 0, true, {}},
    {"no_runtime", Diag(Runtime::None), 3, "noRuntimeFound", nullptr, -1, false, 0, false, {}},
    {"no_runtime_under_the_install_root", DiagNothingUnderTheInstallRoot(), 3, "noRuntimeFound", nullptr, 1, false, 126, false, {}},
    {"not_a_dll", Diag(Runtime::NotALibrary), 3, "runtimeNotLoaded", nullptr, 0, false, 193, false, {}},
    {"other_architecture", Diag(Runtime::OtherArchitecture), 3, "runtimeNotLoaded", nullptr, 0, false, 193, false, {}},
    {"lacking_hasp_get_info", Diag(Runtime::WithoutGetInfo), 4, "queryEntryMissing", nullptr, 0, true, 0, false, {}},
    {"lacking_hasp_free", Diag(Runtime::WithoutFree), 4, "queryEntryMissing", nullptr, 0, true, 0, false, {}},
    {"own_library_missing", Diag(Runtime::WithoutItsOwnLibrary), 3, "runtimeNotLoaded", nullptr, 0, false, 126, false, {}},
    {"own_library_beside_it", Diag(Runtime::WithItsOwnLibrary), 0, "oneKey", "31415926", 0, true, 0, true, {31415926}},
    {"under_the_install_root", DiagUnderTheInstallRoot(), 0, "oneKey", "555", 1, true, 0, true, {555}},
    // A runtime that starts a process of its own breaking away from any job, as the dialog lets it.
    {"starts_a_process_that_breaks_away", DiagMisbehaving(L"query:spawn", L"888"), 0, "oneKey", "888", 0, true, 0, true, {888}},
};

// The digest as the system's own cryptography computes it.
std::string SystemSha256(const std::string& bytes)
{
    unsigned char digest[32] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
        return "no SHA-256 provider";
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()), 0);
        BCryptFinishHash(hash, digest, sizeof digest, 0);
        BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

void PrintTo(const DiagCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string CaseLabel(const testing::TestParamInfo<DiagCase>& info)
{
    return info.param.name;
}

void ExpectNoVendorCode(const std::string& output, const char* stream)
{
    const std::string code(kDemoVendorCode);
    EXPECT_EQ(output.find(code), std::string::npos) << "the vendor code appears on " << stream;
    EXPECT_EQ(output.find(code.substr(0, 24)), std::string::npos) << "the vendor code's start appears on " << stream;
    EXPECT_EQ(output.find(code.substr(code.size() - 24)), std::string::npos) << "the vendor code's end appears on " << stream;
}

// The program ran to its end: the runtime loaded at most once, unloaded before the exit, each
// answer released once.
void ExpectFinishedCleanly(KeyvaneRun& run, int loads, int queries)
{
    EXPECT_EQ(run.CountLog("load"), loads) << ::testing::PrintToString(run.RuntimeLog());
    EXPECT_EQ(run.CountLog("unload"), loads) << "not unloaded before the exit: " << ::testing::PrintToString(run.RuntimeLog());
    EXPECT_EQ(run.CountLog("unload at-exit"), 0);
    EXPECT_EQ(run.Queries(), queries);
    EXPECT_EQ(run.AnswerReleaseFaults(), "");
}

DWORD RunToItsEnd(KeyvaneRun& run)
{
    DWORD exitCode = 999;
    EXPECT_TRUE(run.Process().Started()) << "error " << run.Process().StartError();
    EXPECT_TRUE(run.Process().Wait(kRunTimeout, &exitCode)) << "KeyvaneDiag did not end";
    return exitCode;
}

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
        EXPECT_EQ(file["sha256"], SystemSha256(bytes)) << "not the digest the system computes";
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

INSTANTIATE_TEST_SUITE_P(Cases, DiagReports, testing::ValuesIn(kDiagCases), CaseLabel);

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

void PrintTo(const BrokenRuntimeCase& c, std::ostream* os)
{
    *os << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(Runtimes, DiagBrokenRuntime, testing::ValuesIn(kBrokenRuntimeCases), [](const auto& info) {
    return std::string(info.param.name);
});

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

void PrintTo(const FailsOnCloseCase& c, std::ostream* os)
{
    *os << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(Runtimes, DiagFailsOnClose, testing::ValuesIn(kFailsOnCloseCases), [](const auto& info) {
    return std::string(info.param.name);
});

// An answer that names many keys: every identifier comes back from the runtime process, none
// is cut on the way, and the verdict is the dialog's, several keys.
struct ManyKeysCase {
    const char* name;
    std::uint32_t count;
    bool cut; // more than the runtime process can hand back: the report says that some are missing
};

void PrintTo(const ManyKeysCase& c, std::ostream* os)
{
    *os << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(Answers, DiagManyKeys, testing::ValuesIn(kManyKeysCases), [](const auto& info) {
    return std::string(info.param.name);
});

// KeyvaneDiag.exe and that build of the runtime, as liblthasp.dll, in the tree's app folder:
// KeyvaneDiag's path there.
std::wstring CopyInDiagWith(const wintest::TempTree& tree, const wchar_t* runtime)
{
    const std::wstring here = wintest::ProgramDirectory();
    const std::wstring exe = tree.CopyIn(here + L"KeyvaneDiag.exe", L"app\\KeyvaneDiag.exe");
    tree.CopyIn(here + runtime, L"app\\liblthasp.dll");
    return exe;
}

// KeyvaneDiag at that path started detached in that folder with these arguments (and these
// flags besides, CREATE_SUSPENDED say), its standard output on that inheritable handle, its
// input and error on NUL. False, with the error as the last error, when it cannot be started.
bool StartDiagDetached(const std::wstring& exe, const std::wstring& arguments, HANDLE output, const std::wstring& folder,
                       DWORD flags, PROCESS_INFORMATION& process)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE nowhere =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nowhere;
    startup.hStdOutput = output;
    startup.hStdError = nowhere;
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    const bool started =
        wintest::CreateProcessRetried(exe, commandLine, TRUE, DETACHED_PROCESS | flags, nullptr, folder.c_str(), &startup, &process);
    const DWORD error = GetLastError();
    CloseHandle(nowhere);
    SetLastError(error);
    return started;
}

struct Ending {
    bool ended;      // by itself, within the time
    DWORD exitCode;  // 999 when it cannot be read
};

// Waits at most that long for the process, ends it when the time is up, and closes its handles.
Ending WaitForItsEnd(const PROCESS_INFORMATION& process, DWORD milliseconds)
{
    const bool ended = WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    DWORD exitCode = 999;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {ended, exitCode};
}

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

void PrintTo(const WriteErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(Outputs, DiagWriteErrors, testing::ValuesIn(kWriteErrorCases), [](const auto& info) {
    return std::string(info.param.name);
});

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

bool IsUtf8(const std::string& bytes)
{
    return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0;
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

void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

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
    {"timeout_without_seconds", L"--timeout", 64, true, "未知选项：--timeout \r\n"},
    {"timeout_of_no_time", L"--json --timeout 0", 64, true, "未知选项：--timeout 0\r\n"},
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
    EXPECT_TRUE(IsUtf8(usage));
    EXPECT_EQ(other, "");
    ExpectFinishedCleanly(run, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Arguments, DiagOptions, testing::ValuesIn(kOptionCases),
                         [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// The dialog, started on the same tree and settings, shows what the companion says it shows.
class DiagAgreesWithDialog : public testing::TestWithParam<DiagCase> {};

TEST_P(DiagAgreesWithDialog, OnWhatItShows)
{
    const DiagCase& c = GetParam();
    KeyvaneRun diag(WithArguments(c.launch, L"--json"), L"agree");
    RunToItsEnd(diag);
    const Json report = Json::parse(diag.StandardOutput(), nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    const Json& number = report["verdict"]["number"];

    KeyvaneRun dialog(DialogInsteadOf(c.launch), L"agree");
    ASSERT_NE(dialog.WaitForDialog(), nullptr) << "no dialog";
    if (number.is_null()) {
        EXPECT_EQ(report["verdict"]["shows"], "message");
        const HWND box = dialog.WaitForMessageBox(20000);
        ExpectInsertOneKeyMessage(dialog, box);
        DismissMessage(dialog, box);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(dialog.Dialog()) || !dialog.OwnedMessageBoxes().empty(); }, 20000));
        ASSERT_TRUE(dialog.OwnedMessageBoxes().empty())
            << "the dialog shows its message where the companion says it shows " << number.get<std::string>();
    }
    ASSERT_NE(dialog.WaitForShownDialog(), nullptr) << "the dialog did not open";
    EXPECT_EQ(WindowText(dialog.Control(IDC_KEY_ID)), number.is_null() ? L"" : wintest::Widen(number.get<std::string>(), CP_UTF8));
    EXPECT_TRUE(dialog.OwnedMessageBoxes().empty());
    ExpectClosesCleanly(dialog);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiagAgreesWithDialog, testing::ValuesIn(kDiagCases), CaseLabel);

} // namespace

namespace {

// What the console shows, row by row with the trailing blanks cut off, one line each.
std::wstring ConsoleText(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        return {};
    }
    std::wstring text;
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, row.data(), info.dwSize.X, COORD{0, y}, &read);
        const std::size_t end = row.find_last_not_of(L' ');
        text += (end == std::wstring::npos ? std::wstring() : row.substr(0, end + 1)) + L"\n";
    }
    return text;
}

// On a console whose output code page cannot show Chinese, the report still reads in Chinese:
// it went out as UTF-16. The console is this test's own, which the program shares.
TEST(DiagOnConsole, WritesUtf16ThatShowsWhateverTheCodePage)
{
    wintest::TempTree tree(L"console");
    const std::wstring here = wintest::ProgramDirectory();
    const std::wstring exe = tree.CopyIn(here + L"KeyvaneDiag.exe", L"岚拓诊断\\KeyvaneDiag.exe");
    tree.CopyIn(here + L"liblthasp.dll", L"岚拓诊断\\liblthasp.dll");

    const HANDLE savedHandles[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << "no console: error " << GetLastError();
    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    SetConsoleOutputCP(437);
    SetConsoleScreenBufferSize(console, COORD{400, 300});

    SetEnvironmentVariableW(L"LTHASP_STANDIN_KEYS", L"4242");
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const bool started = wintest::CreateProcessRetried(exe, commandLine, FALSE, 0, nullptr, tree.Root().c_str(), &startup, &process);
    SetEnvironmentVariableW(L"LTHASP_STANDIN_KEYS", nullptr);
    DWORD exitCode = 999;
    if (started) {
        EXPECT_EQ(WaitForSingleObject(process.hProcess, kRunTimeout), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    const UINT codePage = GetConsoleOutputCP();
    const std::wstring shown = ConsoleText(console);
    FreeConsole();
    SetStdHandle(STD_INPUT_HANDLE, savedHandles[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, savedHandles[1]);
    SetStdHandle(STD_ERROR_HANDLE, savedHandles[2]);

    ASSERT_TRUE(started);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(codePage, 437u);
    EXPECT_NE(shown.find(L"\\岚拓诊断\\KeyvaneDiag.exe\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    EXPECT_NE(shown.find(L"对话框显示：编号 4242\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
}

} // namespace

namespace {

// Gives the console of that process input that is no key pressed: a key released, the window
// focused (whose flag lies where a key event's "pressed" lies) and the mouse moved.
void GiveInputThatIsNoKeyPressed(DWORD processId)
{
    if (!AttachConsole(processId)) {
        return;
    }
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD events[3] = {};
    events[0].EventType = KEY_EVENT;
    events[0].Event.KeyEvent.bKeyDown = FALSE;
    events[0].Event.KeyEvent.wRepeatCount = 1;
    events[0].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
    events[0].Event.KeyEvent.uChar.UnicodeChar = L'\r';
    events[1].EventType = FOCUS_EVENT;
    events[1].Event.FocusEvent.bSetFocus = TRUE;
    events[2].EventType = MOUSE_EVENT;
    events[2].Event.MouseEvent.dwMousePosition = {3, 2};
    events[2].Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
    DWORD written = 0;
    WriteConsoleInputW(input, events, 3, &written);
    CloseHandle(input);
    FreeConsole();
}

// Presses and releases the space bar on the console of that process, and reads what it shows.
std::wstring ReadConsoleAndPressAKey(DWORD processId, bool& attached)
{
    attached = AttachConsole(processId) != FALSE;
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const std::wstring shown = ConsoleText(output);
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD key[2] = {};
    for (int i = 0; i < 2; ++i) {
        key[i].EventType = KEY_EVENT;
        key[i].Event.KeyEvent.bKeyDown = i == 0;
        key[i].Event.KeyEvent.wRepeatCount = 1;
        key[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
        key[i].Event.KeyEvent.uChar.UnicodeChar = L' ';
    }
    DWORD written = 0;
    WriteConsoleInputW(input, key, 2, &written);
    CloseHandle(input);
    CloseHandle(output);
    FreeConsole();
    return shown;
}

// Double-clicked, the program is alone on the console it was given: it waits for a key after
// the report, and says so, so that the window does not close before it can be read. A report
// longer than one write to the console (8,192 units) is shown whole too.
struct AloneCase {
    const char* name;
    std::wstring keys;
    const wchar_t* shows; // the verdict's line
    DWORD exitCode;
};

void PrintTo(const AloneCase& c, std::ostream* os)
{
    *os << c.name;
}

std::wstring ManyKeys(int count)
{
    std::wstring keys;
    for (int i = 0; i < count; ++i) {
        keys += (i == 0 ? L"" : L",") + std::to_wstring(100000 + i);
    }
    return keys;
}

const AloneCase kAloneCases[] = {
    {"one_key", L"4343", L"对话框显示：编号 4343\n", 0},
    {"a_report_longer_than_one_write", ManyKeys(2000), L"对话框显示：提示信息", 2},
};

class DiagAloneOnConsole : public testing::TestWithParam<AloneCase> {};

TEST_P(DiagAloneOnConsole, WaitsForAKeyAfterTheWholeReport)
{
    const AloneCase& c = GetParam();
    wintest::TempTree tree(L"alone");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp.dll");

    const HANDLE savedHandles[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    SetEnvironmentVariableW(L"LTHASP_STANDIN_KEYS", c.keys.c_str());
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const bool started =
        wintest::CreateProcessRetried(exe, commandLine, FALSE, CREATE_NEW_CONSOLE, nullptr, tree.Root().c_str(), &startup, &process);
    SetEnvironmentVariableW(L"LTHASP_STANDIN_KEYS", nullptr);
    ASSERT_TRUE(started) << "error " << GetLastError();

    // The report is written, and then it waits, also through input that is no key pressed.
    const bool endedAtOnce = WaitForSingleObject(process.hProcess, 5000) == WAIT_OBJECT_0;
    bool endedWithoutAKey = false;
    std::wstring shown;
    bool attached = false;
    if (!endedAtOnce) {
        GiveInputThatIsNoKeyPressed(process.dwProcessId);
        endedWithoutAKey = WaitForSingleObject(process.hProcess, 1000) == WAIT_OBJECT_0;
        shown = ReadConsoleAndPressAKey(process.dwProcessId, attached);
    }
    DWORD exitCode = 999;
    const bool endedAfterTheKey = WaitForSingleObject(process.hProcess, kRunTimeout) == WAIT_OBJECT_0;
    if (!endedAfterTheKey) {
        TerminateProcess(process.hProcess, 1);
    }
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetStdHandle(STD_INPUT_HANDLE, savedHandles[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, savedHandles[1]);
    SetStdHandle(STD_ERROR_HANDLE, savedHandles[2]);

    EXPECT_FALSE(endedAtOnce) << "closed its console without waiting";
    EXPECT_FALSE(endedWithoutAKey) << "a key released, a focus or a mouse move ended the wait";
    EXPECT_TRUE(attached);
    EXPECT_NE(shown.find(c.shows), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    EXPECT_NE(shown.find(L"按任意键关闭此窗口。\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    EXPECT_TRUE(endedAfterTheKey) << "a key did not end it";
    EXPECT_EQ(exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Reports, DiagAloneOnConsole, testing::ValuesIn(kAloneCases), [](const auto& info) {
    return std::string(info.param.name);
});

} // namespace

namespace {

// However it is started, the program waits for a key only where a person can see its console:
// a console window of its own that is visible. Each row differs from the first in one way.
enum class LaunchMode {
    NewVisibleConsole, // double-clicked
    NoWindow,          // CREATE_NO_WINDOW: .NET's CreateNoWindow, many a support script
    NewHiddenConsole,  // a new console started hidden: Start-Process -WindowStyle Hidden, Run ..., 0
    Redirected,        // its own visible console, its standard handles to files
    Piped,             // its own visible console, its output to a pipe
    Detached,          // DETACHED_PROCESS: no console at all
};

struct LaunchModeCase {
    const char* name;
    LaunchMode mode;
    bool waits;
    DWORD exitCode;
};

void PrintTo(const LaunchModeCase& c, std::ostream* os)
{
    *os << c.name;
}

const LaunchModeCase kLaunchModeCases[] = {
    {"new_visible_console", LaunchMode::NewVisibleConsole, true, 0},
    {"no_window", LaunchMode::NoWindow, false, 0},
    {"new_hidden_console", LaunchMode::NewHiddenConsole, false, 0},
    {"redirected_to_files", LaunchMode::Redirected, false, 0},
    {"piped", LaunchMode::Piped, false, 0},
    {"detached", LaunchMode::Detached, false, 74}, // nowhere to write the report to
};

class DiagLaunchModes : public testing::TestWithParam<LaunchModeCase> {};

TEST_P(DiagLaunchModes, WaitForAKeyOnlyWhereAPersonSeesTheConsole)
{
    const LaunchModeCase& c = GetParam();
    wintest::TempTree tree(L"launch");
    const std::wstring exe = CopyInDiagWith(tree, L"liblthasp.dll");

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE outputFile = INVALID_HANDLE_VALUE, pipeRead = nullptr, pipeWrite = nullptr, nowhere = INVALID_HANDLE_VALUE;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    DWORD flags = CREATE_NEW_CONSOLE;
    switch (c.mode) {
    case LaunchMode::NewVisibleConsole:
        break;
    case LaunchMode::NoWindow:
        flags = CREATE_NO_WINDOW;
        break;
    case LaunchMode::NewHiddenConsole:
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        break;
    case LaunchMode::Redirected:
    case LaunchMode::Piped:
        nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                              nullptr);
        if (c.mode == LaunchMode::Redirected) {
            outputFile = CreateFileW(tree.Path(L"report.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0,
                                     nullptr);
        } else {
            ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inheritable, 1 << 20));
            SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nowhere;
        startup.hStdOutput = c.mode == LaunchMode::Redirected ? outputFile : pipeWrite;
        startup.hStdError = nowhere;
        break;
    case LaunchMode::Detached:
        flags = DETACHED_PROCESS;
        break;
    }

    const HANDLE savedHandles[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    SetEnvironmentVariableW(L"LTHASP_STANDIN_KEYS", L"4343");
    std::wstring commandLine = L"\"" + exe + L"\"";
    PROCESS_INFORMATION process = {};
    const bool started = wintest::CreateProcessRetried(exe, commandLine, startup.dwFlags == STARTF_USESTDHANDLES, flags, nullptr,
                                                       tree.Root().c_str(), &startup, &process);
    SetEnvironmentVariableW(L"LTHASP_STANDIN_KEYS", nullptr);
    for (HANDLE handle : {outputFile, nowhere, pipeWrite}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    ASSERT_TRUE(started) << "error " << GetLastError();

    // The report is written at once; then it waits, or ends.
    const bool endedAtOnce = WaitForSingleObject(process.hProcess, c.waits ? 5000 : kRunTimeout) == WAIT_OBJECT_0;
    std::wstring shown;
    bool attached = false;
    if (!endedAtOnce) {
        shown = ReadConsoleAndPressAKey(process.dwProcessId, attached);
    }
    const bool ended = endedAtOnce || WaitForSingleObject(process.hProcess, kRunTimeout) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
    }
    DWORD exitCode = 999;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::string piped;
    if (pipeRead != nullptr) {
        DWORD available = 0;
        if (PeekNamedPipe(pipeRead, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            piped.resize(available);
            DWORD read = 0;
            ReadFile(pipeRead, piped.data(), available, &read, nullptr);
            piped.resize(read);
        }
        CloseHandle(pipeRead);
    }
    SetStdHandle(STD_INPUT_HANDLE, savedHandles[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, savedHandles[1]);
    SetStdHandle(STD_ERROR_HANDLE, savedHandles[2]);

    EXPECT_EQ(endedAtOnce, !c.waits) << (c.waits ? "closed its console without waiting" : "waited for a key nobody can press");
    EXPECT_TRUE(ended) << "a key did not end it";
    EXPECT_EQ(exitCode, c.exitCode);
    if (c.waits) {
        EXPECT_TRUE(attached);
        EXPECT_NE(shown.find(L"对话框显示：编号 4343\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
        EXPECT_NE(shown.find(L"按任意键关闭此窗口。\n"), std::wstring::npos) << wintest::Narrow(shown, CP_UTF8);
    }
    if (c.mode == LaunchMode::Redirected || c.mode == LaunchMode::Piped) {
        std::string written = piped;
        if (c.mode == LaunchMode::Redirected) {
            wintest::ReadFileBytes(tree.Path(L"report.txt"), written);
        }
        EXPECT_NE(written.find("对话框显示：编号 4343\r\n"), std::string::npos) << written;
        EXPECT_EQ(written.find("按任意键"), std::string::npos) << "asked for a key on redirected output";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DiagLaunchModes, testing::ValuesIn(kLaunchModeCases),
                         [](const testing::TestParamInfo<LaunchModeCase>& info) { return std::string(info.param.name); });

} // namespace
