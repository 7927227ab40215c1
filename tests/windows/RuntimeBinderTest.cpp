// The locator and binder in real directory trees, with real DLLs loaded by the real loader:
// the probe program is copied into each tree and reports what it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "WinTestSupport.h"

using namespace wintest;

namespace {

const std::wstring kStandIn = L"liblthasp.dll";

struct ProbeRun {
    std::map<std::string, std::string> values; // first word of each line -> rest
    std::vector<std::string> runtimeLog;

    // The rest of the report's line that begins with the word; a text no report line can hold
    // when the probe wrote none, so that the comparison fails instead of the test throwing.
    std::string Value(const std::string& word) const
    {
        const auto found = values.find(word);
        return found != values.end() ? found->second : "(the report has no line " + word + ")";
    }
};

// The probe reports in UTF-8 what the system holds in UTF-16.
std::string Utf8(const std::wstring& path)
{
    return Narrow(path, CP_UTF8);
}

// Runs the probe copied to tree\probeRelative, optionally from another working directory; a
// failure names the caller's line.
#define RunProbe(...) RunProbeAt(__FILE__, __LINE__, __VA_ARGS__)
ProbeRun RunProbeAt(const char* file, int line, const TempTree& tree, const std::wstring& probeRelative,
                    const std::wstring& workingDirectory = L"", const std::wstring& retryLibrary = L"",
                    const std::wstring& probeBuild = L"runtime_probe.exe")
{
    const testing::ScopedTrace caller(file, line, "called from here");
    const std::wstring probe = tree.CopyIn(ProgramDirectory() + probeBuild, probeRelative);
    const std::wstring report = tree.Path(L"report.txt");
    const std::wstring log = tree.Path(L"runtime-log.txt");
    LaunchSettings launch;
    launch.program = probe;
    launch.arguments = L"\"" + report + L"\"";
    if (!retryLibrary.empty()) {
        launch.arguments += L" \"" + retryLibrary + L"\"";
    }
    launch.workingDirectory = workingDirectory.empty() ? tree.Root() : workingDirectory;
    launch.environment[L"LTHASP_STANDIN_LOG"] = log;
    Process process(launch);
    DWORD exitCode = 1;
    EXPECT_TRUE(process.Started()) << "the probe did not start: error " << process.StartError();
    EXPECT_TRUE(!process.Started() || process.Wait(30000, &exitCode)) << "the probe did not finish";
    EXPECT_EQ(exitCode, 0u);

    ProbeRun run;
    for (const std::string& reportLine : ReadLines(report)) {
        const std::size_t split = reportLine.find_first_of("= ");
        run.values[reportLine.substr(0, split)] = split == std::string::npos ? "" : reportLine.substr(split + 1);
    }
    run.runtimeLog = ReadLines(log);
    return run;
}

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

std::string Loaded(const std::wstring& module, const char* members = "111111")
{
    return "1 handle=set pointer=table loaded=1 members=" + std::string(members) + " module=" + Utf8(module);
}

const char kNotLoaded[] = "0 handle=null pointer=null loaded=0 members=000000 module=";

// Whether this system takes the current directory out of the library search after
// SetDllDirectoryW(L""), as Windows documents: a helper in it, looked for by bare name from a
// directory that holds it, must then be missing. The test process's own search is put back.
bool EmptyDllDirectoryTakesOutTheCurrentDirectory(const TempTree& tree)
{
    tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"calibrate\\lthasphelper.dll");
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(tree.Path(L"calibrate").c_str());
    SetDllDirectoryW(L"");
    const HMODULE helper = LoadLibraryExW(L"lthasphelper.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    SetDllDirectoryW(nullptr);
    SetCurrentDirectoryW(previous);
    if (helper == nullptr) {
        return true;
    }
    FreeLibrary(helper);
    return false;
}

TEST(RuntimeLocator, ReportsExecutableDirectoryAndInstallRootOfARealTree)
{
    struct TreeCase {
        const wchar_t* probe;
        const wchar_t* installRoot; // relative to the tree; nullptr: none
    };
    const TreeCase cases[] = {
        {L"Prod\\Application\\dlls\\probe.exe", L"Prod"},
        {L"Prod\\APPLICATION\\probe.exe", L"Prod"},
        {L"Suite\\StartUp\\bin\\probe.exe", L"Suite"},
        {L"startup\\x\\application\\dlls\\probe.exe", L"startup\\x"},
        {L"Prod\\applications\\probe.exe", nullptr},
        {L"Prod\\startup2\\app\\probe.exe", nullptr},
        // Names that the ANSI code page cannot hold, or holds as look-alikes.
        {L"한국\\application\\도구\\probe.exe", L"한국"},
        {L"产品\\StartUp\\probe.exe", L"产品"},
        {L"Prod\\\u00E2pplication\\probe.exe", nullptr},
        {L"Prod\\\uFF41pplication\\probe.exe", nullptr},
        {L"Prod\\x\uFF3Capplication\\probe.exe", nullptr},
        {L"\U0001F511\\application\\probe.exe", L"\U0001F511"},
    };
    for (const TreeCase& c : cases) {
        TempTree tree(L"locator");
        const ProbeRun run = RunProbe(tree, c.probe);
        const std::wstring probe = tree.Path(c.probe);
        EXPECT_EQ(run.Value("exe_dir"), Utf8(probe.substr(0, probe.rfind(L'\\') + 1))) << Utf8(c.probe);
        EXPECT_EQ(run.Value("install_root"), c.installRoot ? Utf8(tree.Path(c.installRoot) + L"\\") : "")
            << Utf8(c.probe);
    }
}

// Linked into a library, the locator walks up from the library, not from the program that loaded
// it; the executable's directory stays the program's.
TEST(RuntimeLocator, TakesTheInstallRootFromTheModuleThatHoldsItsCode)
{
    struct LibraryCase {
        const wchar_t* probe;
        const wchar_t* library;
        const wchar_t* installRoot; // nullptr: none
    };
    const LibraryCase cases[] = {
        {L"host\\probe.exe", L"Prod\\application\\tools\\locator.dll", L"Prod"},
        {L"Suite\\startup\\probe.exe", L"plain\\locator.dll", nullptr},
    };
    for (const LibraryCase& c : cases) {
        TempTree tree(L"inlibrary");
        const std::wstring library = tree.CopyIn(ProgramDirectory() + L"locator.dll", c.library);
        const ProbeRun run = RunProbe(tree, c.probe, L"", L"--locator-in-library=" + library);
        const std::wstring probe = tree.Path(c.probe);
        EXPECT_EQ(run.Value("current_module"), Utf8(library)) << Utf8(c.library);
        EXPECT_EQ(run.Value("exe_dir"), Utf8(probe.substr(0, probe.rfind(L'\\') + 1))) << Utf8(c.library);
        const std::string installRoot = c.installRoot ? Utf8(tree.Path(c.installRoot) + L"\\") : "";
        EXPECT_EQ(run.Value("install_root"), installRoot) << Utf8(c.library);
        EXPECT_EQ(run.Value("other_kinds"), installRoot + "|" + installRoot) << Utf8(c.library);
    }
}

TEST(RuntimeBinder, LoadsTheLibraryBesideTheExecutable)
{
    TempTree tree(L"beside");
    const std::wstring library = tree.CopyIn(ProgramDirectory() + kStandIn, L"bin\\liblthasp.dll");
    const ProbeRun run = RunProbe(tree, L"bin\\probe.exe");
    EXPECT_EQ(run.Value("load"), Loaded(library));
    EXPECT_EQ(run.Value("second_load"), "1 same=1");
    EXPECT_EQ(Count(run.runtimeLog, "load"), 1) << "a second load touched the loader";
}

// The existence test asks only whether the entry is there: a read-only library, as on a
// write-protected share or one that the installer marked so, is found and loaded.
TEST(RuntimeBinder, LoadsAReadOnlyLibraryBesideTheExecutable)
{
    TempTree tree(L"readonly");
    const std::wstring library = tree.CopyIn(ProgramDirectory() + kStandIn, L"bin\\liblthasp.dll");
    ASSERT_TRUE(SetFileAttributesW(library.c_str(), FILE_ATTRIBUTE_READONLY));
    const ProbeRun run = RunProbe(tree, L"bin\\probe.exe");
    SetFileAttributesW(library.c_str(), FILE_ATTRIBUTE_NORMAL); // so that the tree can be removed
    EXPECT_EQ(run.Value("load"), Loaded(library));
}

TEST(RuntimeBinder, LoadsTheLibraryUnderTheInstallRoot)
{
    TempTree tree(L"root");
    const std::wstring library =
        tree.CopyIn(ProgramDirectory() + kStandIn, L"Prod\\application\\dlls\\x64\\liblthasp.dll");
    const ProbeRun run = RunProbe(tree, L"Prod\\application\\bin\\probe.exe");
    EXPECT_EQ(run.Value("load"), Loaded(library));
}

TEST(RuntimeBinder, PrefersTheLibraryBesideTheExecutable)
{
    TempTree tree(L"both");
    tree.CopyIn(ProgramDirectory() + kStandIn, L"Prod\\application\\dlls\\x64\\liblthasp.dll");
    const std::wstring beside = tree.CopyIn(ProgramDirectory() + kStandIn, L"Prod\\application\\dlls\\liblthasp.dll");
    const ProbeRun run = RunProbe(tree, L"Prod\\application\\dlls\\probe.exe");
    EXPECT_EQ(run.Value("load"), Loaded(beside));
}

TEST(RuntimeBinder, AFileBesideThatIsNoLibraryEndsTheSearch)
{
    TempTree tree(L"notdll");
    tree.CopyIn(ProgramDirectory() + kStandIn, L"Prod\\application\\dlls\\x64\\liblthasp.dll");
    tree.Write(L"Prod\\application\\dlls\\liblthasp.dll", "this is not a library\r\n");
    const ProbeRun run = RunProbe(tree, L"Prod\\application\\dlls\\probe.exe");
    EXPECT_EQ(run.Value("load"), kNotLoaded);
    EXPECT_EQ(Count(run.runtimeLog, "load"), 0) << "the install-root library was tried";
}

TEST(RuntimeBinder, FindsNothingThenSearchesAgainOnTheNextCall)
{
    TempTree tree(L"neither");
    const ProbeRun run = RunProbe(tree, L"bin\\probe.exe", L"", ProgramDirectory() + kStandIn);
    EXPECT_EQ(run.Value("load"), kNotLoaded);
    EXPECT_EQ(run.Value("retry"), Loaded(tree.Path(L"bin\\liblthasp.dll")));
}

TEST(RuntimeBinder, BindsALibraryThatLacksSomeExports)
{
    TempTree tree(L"partial");
    const std::wstring library = tree.CopyIn(ProgramDirectory() + L"liblthasp-no-free.dll", L"bin\\liblthasp.dll");
    const ProbeRun run = RunProbe(tree, L"bin\\probe.exe");
    EXPECT_EQ(run.Value("load"), Loaded(library, "111110"));
}

TEST(RuntimeBinder, UnloadReleasesOnceAndKeepsTheTable)
{
    TempTree tree(L"unload");
    tree.CopyIn(ProgramDirectory() + kStandIn, L"bin\\liblthasp.dll");
    const ProbeRun run = RunProbe(tree, L"bin\\probe.exe");
    const std::string released = "handle=null pointer=table loaded=1 members=111111 module=";
    EXPECT_EQ(run.Value("unload"), released);
    EXPECT_EQ(run.Value("unload_again"), released);
    EXPECT_EQ(Count(run.runtimeLog, "unload"), 1);
    EXPECT_EQ(Count(run.runtimeLog, "unload at-exit"), 0);
}

TEST(RuntimeBinder, NeverLoadsALibraryPlantedUnderTheStartDirectory)
{
    TempTree tree(L"planted");
    const std::wstring start = tree.MakeDirectory(L"start");
    tree.CopyIn(ProgramDirectory() + kStandIn, L"start\\application\\dlls\\x64\\liblthasp.dll");
    const ProbeRun run = RunProbe(tree, L"tools\\probe.exe", start);
    EXPECT_EQ(run.Value("install_root"), "");
    EXPECT_EQ(run.Value("load"), kNotLoaded);
    EXPECT_EQ(Count(run.runtimeLog, "load"), 0) << "the planted library was loaded";
}

// A path handed to the loader directly: only a full path is loaded, whatever the current
// directory holds, and a failure says why in the loader's own error number.
TEST(RuntimeBinder, LoadsOnlyFullPathsAndReportsTheLoadersError)
{
    struct LoadCase {
        const char* name;
        std::wstring path; // relative ones are relative to the start directory
        const char* result;
        int runtimeCodeRuns; // the stand-in's DllMain ran (and may have refused)
    };
    TempTree tree(L"loadfrom");
    const std::wstring start = tree.MakeDirectory(L"start");
    tree.CopyIn(ProgramDirectory() + kStandIn, L"start\\liblthasp.dll");
    tree.CopyIn(ProgramDirectory() + kStandIn, L"start\\UNC\\host\\share\\liblthasp.dll");
    const std::wstring good = tree.CopyIn(ProgramDirectory() + kStandIn, L"lib\\liblthasp.dll");
    const std::wstring text = tree.Write(L"lib\\text\\liblthasp.dll", "not a library\r\n");
    const std::wstring lonely = tree.CopyIn(ProgramDirectory() + L"liblthasp-with-helper.dll", L"lonely\\liblthasp.dll");
    // A runtime that will not load, beside a helper: its folder must not stay in the search.
    const std::wstring besideAHelper = tree.Write(L"withhelper\\liblthasp.dll", "not a library\r\n");
    tree.CopyIn(ProgramDirectory() + L"lthasphelper.dll", L"withhelper\\lthasphelper.dll");
    // Its DllMain refuses when it finds no helper.
    const std::wstring refuses =
        tree.CopyIn(ProgramDirectory() + L"liblthasp-loads-helper-while-loading.dll", L"refuses\\liblthasp.dll");
    tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"start\\lthasphelper.dll");
    tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"tools\\lthasphelper.dll");
    const LoadCase cases[] = {
        {"full_path", good, "1 error=0 handle=set", 1},
        {"bare_name_in_the_start_directory", L"liblthasp.dll", "0 error=161 handle=null", 0},
        {"wine_unc_form", L"UNC\\host\\share\\liblthasp.dll", "0 error=161 handle=null", 0},
        {"not_a_library", text, "0 error=193 handle=null", 0},
        {"not_a_library_beside_a_helper", besideAHelper, "0 error=193 handle=null", 0},
        {"its_own_library_missing", lonely, "0 error=126 handle=null", 0},
        {"helper_missing_while_it_loads", refuses, "0 error=1114 handle=null", 1},
    };
    for (const LoadCase& c : cases) {
        DeleteFileW(tree.Path(L"runtime-log.txt").c_str());
        const ProbeRun run = RunProbe(tree, L"tools\\probe.exe", start, L"--load-from=" + c.path);
        EXPECT_EQ(run.Value("load_from").substr(0, std::strlen(c.result)), c.result) << c.name;
        EXPECT_EQ(Count(run.runtimeLog, "load"), c.runtimeCodeRuns) << c.name;
        EXPECT_EQ(Count(run.runtimeLog, "helper planted load"), 0) << c.name;
        if (c.result[0] == '0') {
            EXPECT_EQ(run.Value("helper_after_failed_load"), "missing") << c.name;
        }
    }
}

// Without the loader update the runtime's imports are looked for in its own folder instead of
// the program's, then in the standard order, from which SetDllDirectoryW(L"") has taken the
// current directory: a helper that is missing beside the runtime is missing, wherever copies lie.
TEST(RuntimeBinder, WithoutTheLoaderUpdateAMissingHelperIsNeverTakenFromTheProgramsFolderOrTheStartDirectory)
{
    TempTree tree(L"fallback");
    const std::wstring start = tree.MakeDirectory(L"start");
    const std::wstring lonely = tree.CopyIn(ProgramDirectory() + L"liblthasp-with-helper.dll", L"lonely\\liblthasp.dll");
    tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"tools\\lthasphelper.dll");
    // Wine 8 keeps the current directory in the search after SetDllDirectoryW(L""), unlike Windows:
    // there a copy in the start directory would load all the same, so it is planted only where
    // the system takes the directory out (TakesTheCurrentDirectoryOutOfTheSearchAtStart sees the call).
    const bool startDirectoryLeavesTheSearch = EmptyDllDirectoryTakesOutTheCurrentDirectory(tree);
    if (startDirectoryLeavesTheSearch) {
        tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"start\\lthasphelper.dll");
    }
    const ProbeRun run =
        RunProbe(tree, L"tools\\probe.exe", start, L"--load-from=" + lonely, L"runtime_probe_without_loader_update.exe");
    EXPECT_EQ(run.Value("search"), "fallback");
    EXPECT_EQ(run.Value("load_from").substr(0, 23), "0 error=126 handle=null");
    EXPECT_EQ(Count(run.runtimeLog, "helper planted load"), 0) << "planted code ran";
    EXPECT_EQ(Count(run.runtimeLog, "load"), 0);
    if (!startDirectoryLeavesTheSearch) {
        std::printf("this system keeps the current directory in the library search after SetDllDirectoryW(L\"\"): "
                    "the start directory held no copy\n");
    }
}

// The restriction is made once, when the process starts, before any code of the program's own
// can load a library: where the loader has SetDefaultDllDirectories it needs no
// SetDllDirectoryW; without it, SetDllDirectoryW(L"") is called once, before main.
TEST(RuntimeBinder, TakesTheCurrentDirectoryOutOfTheSearchAtStart)
{
    struct StartCase {
        const wchar_t* probeBuild;
        const char* calls;
    };
    const StartCase cases[] = {
        {L"runtime_probe.exe", "0"},
        {L"runtime_probe_without_loader_update.exe", "1 \"\"@start"},
    };
    for (const StartCase& c : cases) {
        TempTree tree(L"atstart");
        tree.CopyIn(ProgramDirectory() + kStandIn, L"bin\\liblthasp.dll");
        const ProbeRun run = RunProbe(tree, L"bin\\probe.exe", L"", L"", c.probeBuild);
        EXPECT_EQ(run.Value("dll_directory_calls"), c.calls) << Utf8(c.probeBuild);
    }
}

// A library that the program (or a library of the system's) loads by bare name before the
// runtime is ever looked for already meets the restricted search: copies beside the program and
// in the start directory never load.
TEST(RuntimeBinder, ALibraryLoadedByBareNameBeforeTheRuntimeIsNeverTakenFromTheProgramsFolderOrTheStartDirectory)
{
    TempTree tree(L"barefirst");
    const std::wstring start = tree.MakeDirectory(L"start");
    tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"tools\\lthasphelper.dll");
    tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"start\\lthasphelper.dll");
    const ProbeRun run = RunProbe(tree, L"tools\\probe.exe", start, L"--bare-load-first");
    EXPECT_EQ(run.Value("bare_load_first"), "missing error=126");
    EXPECT_EQ(Count(run.runtimeLog, "helper planted load"), 0) << "planted code ran";
}

// The runtime's helper comes from the runtime's folder, never from the start directory, both
// where the loader has SetDefaultDllDirectories and where it lacks it (Windows 7 without its
// update), and each build picks its way by what the loader has. Once the runtime is unloaded,
// its folder is out of the search again.
TEST(RuntimeBinder, TakesTheRuntimesHelperFromItsFolderWithAndWithoutTheLoaderUpdate)
{
    struct LoaderCase {
        const wchar_t* probeBuild;
        const char* search;
    };
    const LoaderCase cases[] = {
        {L"runtime_probe.exe", "library-folders"},
        {L"runtime_probe_without_loader_update.exe", "fallback"},
    };
    for (const LoaderCase& c : cases) {
        TempTree tree(L"helper");
        const std::wstring start = tree.MakeDirectory(L"start");
        const std::wstring library = tree.CopyIn(ProgramDirectory() + L"liblthasp-with-helper.dll",
                                                 L"Prod\\application\\dlls\\x64\\liblthasp.dll");
        tree.CopyIn(ProgramDirectory() + L"lthasphelper.dll", L"Prod\\application\\dlls\\x64\\lthasphelper.dll");
        tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"start\\lthasphelper.dll");
        const ProbeRun run = RunProbe(tree, L"Prod\\application\\bin\\probe.exe", start, L"", c.probeBuild);
        EXPECT_EQ(run.Value("search"), c.search) << Utf8(c.probeBuild);
        EXPECT_EQ(run.Value("load"), Loaded(library)) << Utf8(c.probeBuild);
        EXPECT_EQ(Count(run.runtimeLog, "helper genuine load"), 1) << Utf8(c.probeBuild);
        EXPECT_EQ(Count(run.runtimeLog, "helper planted load"), 0) << Utf8(c.probeBuild);
        if (std::string(c.search) == "library-folders") {
            EXPECT_EQ(run.Value("helper_after_unload"), "missing");
        }
    }
}

// A runtime that loads its helper by bare name from its DllMain, while it is itself being
// loaded, finds it beside itself: the runtime's folder is in the search before the load. Copies
// beside the program and in the start directory never load.
TEST(RuntimeBinder, FindsTheHelperThatTheRuntimeLoadsByBareNameWhileItLoads)
{
    TempTree tree(L"whileloading");
    const std::wstring start = tree.MakeDirectory(L"start");
    const std::wstring library = tree.CopyIn(ProgramDirectory() + L"liblthasp-loads-helper-while-loading.dll",
                                             L"Prod\\application\\dlls\\x64\\liblthasp.dll");
    tree.CopyIn(ProgramDirectory() + L"lthasphelper.dll", L"Prod\\application\\dlls\\x64\\lthasphelper.dll");
    tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"start\\lthasphelper.dll");
    tree.CopyIn(ProgramDirectory() + L"planted\\lthasphelper.dll", L"Prod\\application\\bin\\lthasphelper.dll");
    const ProbeRun run = RunProbe(tree, L"Prod\\application\\bin\\probe.exe", start);
    EXPECT_EQ(run.Value("load"), Loaded(library));
    EXPECT_EQ(Count(run.runtimeLog, "helper genuine load"), 1);
    EXPECT_EQ(Count(run.runtimeLog, "helper planted load"), 0) << "planted code ran";
}

// The buffer holds MAX_PATH UTF-16 units with the NUL: a path of 259 units is read whole, though
// in GBK these Chinese folders take far more bytes than that. (One of 260, which CreateProcess
// cannot start, is long-path.sh's.)
TEST(RuntimeLocator, ReadsAPathOf259UnitsWhole)
{
    TempTree tree(L"length");
    const std::wstring name = L"probe.exe";
    // Folders of Chinese characters, then one of letters that makes the length exact.
    std::size_t length = tree.Root().size() + 1 + name.size();
    std::wstring folders;
    while (length + 61 + 1 < MAX_PATH - 1) {
        folders += std::wstring(60, L'\u957F') + L"\\";
        length += 61;
    }
    folders += std::wstring(MAX_PATH - 1 - length - 1, L'x') + L"\\";
    const std::wstring probe = folders + name;
    ASSERT_EQ(tree.Path(probe).size(), MAX_PATH - 1u);
    ASSERT_GT(Narrow(tree.Path(probe), 936).size(), MAX_PATH - 1u);
    const std::wstring library = tree.CopyIn(ProgramDirectory() + kStandIn, folders + L"liblthasp.dll");
    const ProbeRun run = RunProbe(tree, probe);
    EXPECT_EQ(run.Value("exe_path"), Utf8(tree.Path(probe)) + " cut=0 qualified=1");
    EXPECT_EQ(run.Value("load"), Loaded(library));
}

} // namespace
