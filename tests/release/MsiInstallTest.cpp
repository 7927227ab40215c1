// The MSI under the real Windows Installer (Wine's msiexec): a silent install lays out the tree,
// the shortcuts and the uninstall entry, and the installed programs find the runtime under the
// install root; a newer version and a rebuild of the same version replace the installed one; an
// older one is refused; a silent removal leaves nothing behind. An administrator's own folder
// (INSTALLROOT) is remembered: repair, upgrades that do not name it (also from the package as
// 1.0.0 was built, which stored the folder but never read it back) keep it, a folder given again
// wins, and the removal leaves nothing there. HKLM\Software\Keyvane says which version is
// installed. Run by msi-install.sh, which builds the packages and gives this program a Wine
// prefix of its own:
//   KEYVANE_MSI_FIRST    this tree's version
//   KEYVANE_MSI_NEXT     the next version
//   KEYVANE_MSI_REBUILT  the next version again, with another publisher
//   KEYVANE_MSI_FIRST_WITHOUT_SEARCH  this tree's version without the search for the folder
// (Windows paths). Written to mean the same on Windows: where Wine differs, both are accepted.
#include <gtest/gtest.h>
#include <windows.h>

#include <msi.h>
#include <msiquery.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DialogChecks.h"
#include "DialogDriver.h"
#include "WinTestSupport.h"
#include "res/resource.h"

using namespace wintest;

namespace {

const wchar_t kUpgradeCode[] = L"{" KEYVANE_EXPECTED_UPGRADE_CODE L"}";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::wstring Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::wstring() : Widen(value, CP_UTF8);
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        result = path;
    }
    CoTaskMemFree(path);
    return result;
}

// What a package says of itself, read from its Property table.
std::wstring PackageProperty(const std::wstring& package, const std::wstring& name)
{
    MSIHANDLE database = 0;
    std::wstring value;
    if (MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) {
        return value;
    }
    MSIHANDLE view = 0;
    const std::wstring query = L"SELECT `Value` FROM `Property` WHERE `Property` = '" + name + L"'";
    if (MsiDatabaseOpenViewW(database, query.c_str(), &view) == ERROR_SUCCESS && MsiViewExecute(view, 0) == ERROR_SUCCESS) {
        MSIHANDLE record = 0;
        if (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
            wchar_t buffer[256] = {};
            DWORD length = 256;
            if (MsiRecordGetStringW(record, 1, buffer, &length) == ERROR_SUCCESS) {
                value = buffer;
            }
            MsiCloseHandle(record);
        }
        MsiViewClose(view);
        MsiCloseHandle(view);
    }
    MsiCloseHandle(database);
    return value;
}

// The installed products of this upgrade code.
std::set<std::wstring> InstalledProducts()
{
    std::set<std::wstring> products;
    wchar_t product[39] = {};
    for (DWORD index = 0; MsiEnumRelatedProductsW(kUpgradeCode, 0, index, product) == ERROR_SUCCESS; ++index) {
        products.insert(product);
    }
    return products;
}

// A value of the product's uninstall entry ("Apps & features"), as the 64-bit registry holds it;
// "<none>" when there is no such value or entry. (This 64-bit program reads the 64-bit view.)
std::wstring UninstallValue(const std::wstring& productCode, const wchar_t* name)
{
    wchar_t buffer[512] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, (kUninstallKey + productCode).c_str(), name,
                                        RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                                        nullptr, buffer, &size);
    return status == ERROR_SUCCESS ? std::wstring(buffer) : L"<none>";
}

// A value of HKLM\Software\Keyvane, the product's own key; "<none>" when it is not there.
std::wstring ProductValue(const wchar_t* name)
{
    wchar_t buffer[512] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t);
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Keyvane", name, RRF_RT_REG_SZ, nullptr, buffer, &size);
    return status == ERROR_SUCCESS ? std::wstring(buffer) : L"<none>";
}

bool KeyExists(HKEY root, const std::wstring& key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

// Uninstall entries of the product under any code: their display names begin with "Keyvane".
int KeyvaneUninstallEntries()
{
    HKEY uninstall = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS) {
        return 0;
    }
    int count = 0;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(uninstall, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        if (UninstallValue(name, L"DisplayName").rfind(L"Keyvane", 0) == 0) {
            ++count;
        }
    }
    RegCloseKey(uninstall);
    return count;
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder)
{
    std::vector<std::wstring> entries;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            entries.push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The file version of a file's version resource, "a.b.c.d"; "<none>" without one.
std::wstring FileVersion(const std::wstring& file)
{
    DWORD ignored = 0;
    std::vector<BYTE> block(GetFileVersionInfoSizeW(file.c_str(), &ignored));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (block.empty() || !GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(block.size()), block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
        return L"<none>";
    }
    return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
           std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionLS));
}

// The file a shortcut points to; empty when it cannot be read.
std::wstring ShortcutTarget(const std::wstring& link)
{
    IShellLinkW* shellLink = nullptr;
    IPersistFile* file = nullptr;
    std::wstring target;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shellLink)))) {
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, 0))) {
                target = path;
            }
        }
        if (file != nullptr) {
            file->Release();
        }
        shellLink->Release();
    }
    return target;
}

// The checks of InstalledPackage below name their caller's line in a failure.
#define ExpectInstallerResult(...) ExpectInstallerResultAt(__FILE__, __LINE__, __VA_ARGS__)
#define ExpectTreeUnder(...) ExpectTreeUnderAt(__FILE__, __LINE__, __VA_ARGS__)
#define ExpectDiagFindsTheRuntimeUnder(...) ExpectDiagFindsTheRuntimeUnderAt(__FILE__, __LINE__, __VA_ARGS__)
#define ExpectNothingLeft(...) ExpectNothingLeftAt(__FILE__, __LINE__, __VA_ARGS__)
#define ExpectNothingLeftUnder(...) ExpectNothingLeftUnderAt(__FILE__, __LINE__, __VA_ARGS__)

class InstalledPackage : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        installRoot_ = KnownFolder(FOLDERID_ProgramFiles) + L"\\Keyvane";
        // Windows puts a per-machine install's shortcuts in the common Start menu; Wine in the
        // user's, even with ALLUSERS=1. Either counts; both must be empty after the removal.
        menuFolders_ = {KnownFolder(FOLDERID_CommonPrograms) + L"\\Keyvane", KnownFolder(FOLDERID_Programs) + L"\\Keyvane"};
        installerCache_ = KnownFolder(FOLDERID_Windows) + L"\\Installer";
    }

    void SetUp() override
    {
        first_ = Setting("KEYVANE_MSI_FIRST");
        next_ = Setting("KEYVANE_MSI_NEXT");
        rebuilt_ = Setting("KEYVANE_MSI_REBUILT");
        firstWithoutSearch_ = Setting("KEYVANE_MSI_FIRST_WITHOUT_SEARCH");
        if (first_.empty() || next_.empty() || rebuilt_.empty() || firstWithoutSearch_.empty()) {
            GTEST_SKIP() << "run by msi-install.sh, which builds the packages";
        }
        ASSERT_TRUE(InstalledProducts().empty()) << "a Keyvane product is installed before the test";
        cacheBefore_ = FolderEntries(installerCache_);
    }

    void TearDown() override
    {
        for (const std::wstring& product : InstalledProducts()) {
            Msiexec(L"/x " + product + L" /qn");
        }
    }

    // msiexec's exit code, or ~0u when it did not end in time.
    DWORD Msiexec(const std::wstring& arguments, const std::wstring& logName = L"")
    {
        LaunchSettings settings;
        settings.program = KnownFolder(FOLDERID_System) + L"\\msiexec.exe";
        settings.arguments = arguments + (logName.empty() ? L"" : L" /l*v \"" + LogPath(logName) + L"\"");
        settings.workingDirectory = KnownFolder(FOLDERID_Windows);
        DWORD exitCode = ~0u;
        if (!RunToEnd(settings, 120000, &exitCode)) {
            return ~0u;
        }
        return exitCode;
    }

    std::wstring LogPath(const std::wstring& name) const { return log_.Path(name + L".log"); }

    // The installer's log: UTF-16 after a byte-order mark, else in the ANSI code page.
    std::wstring LogText(const std::wstring& name) const
    {
        std::string bytes;
        if (!ReadFileBytes(LogPath(name), bytes)) {
            return {};
        }
        if (bytes.rfind("\xFF\xFE", 0) == 0) {
            return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
        }
        return Widen(bytes);
    }

    // Windows Installer's result; Wine's msiexec hands it back modulo 256 (1603 as 67).
    static void ExpectInstallerResultAt(const char* file, int line, DWORD actual, DWORD expected, const std::string& what)
    {
        const testing::ScopedTrace caller(file, line, "called from here");
        EXPECT_TRUE(actual == expected || actual == expected % 256)
            << what << ": msiexec gave " << actual << ", expected " << expected;
    }

    std::wstring Installed(const std::wstring& relative) const { return installRoot_ + L"\\" + relative; }
    static std::wstring Under(const std::wstring& root, const std::wstring& relative) { return root + L"\\" + relative; }

    // The five files of the tree, under root.
    void ExpectTreeUnderAt(const char* file, int line, const std::wstring& root, const std::string& what)
    {
        const testing::ScopedTrace caller(file, line, "called from here");
        for (const wchar_t* shipped : {L"application\\Keyvane.exe", L"application\\KeyvaneDiag.exe", L"application\\DEPLOYMENT.txt",
                                       L"application\\KeyvaneDiag-support.txt", L"application\\dlls\\x64\\liblthasp.dll"}) {
            EXPECT_TRUE(FileExists(Under(root, shipped))) << what << ": " << Narrow(shipped, CP_UTF8) << " is not installed under "
                                                          << Narrow(root, CP_UTF8);
        }
        EXPECT_EQ(FolderEntries(root), std::vector<std::wstring>{L"application"}) << what;
    }

    // KeyvaneDiag, started from the installed tree, finds the runtime under its install root.
    void ExpectDiagFindsTheRuntimeUnderAt(const char* file, int line, const std::wstring& root, const std::wstring& version)
    {
        const testing::ScopedTrace caller(file, line, "called from here");
        TempTree output(L"msidiag");
        LaunchSettings diag;
        diag.program = Under(root, L"application\\KeyvaneDiag.exe");
        diag.arguments = L"--json";
        diag.workingDirectory = output.Root();
        diag.standardOutputFile = output.Path(L"report.json");
        diag.standardErrorFile = output.Path(L"error.txt");
        DWORD exitCode = ~0u;
        ASSERT_TRUE(RunToEnd(diag, 60000, &exitCode));
        EXPECT_EQ(exitCode, 0u) << "the installed KeyvaneDiag does not see one key";
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(output.Path(L"report.json"), bytes));
        const nlohmann::json report = nlohmann::json::parse(bytes, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << bytes;
        const auto& candidates = report["candidates"];
        ASSERT_EQ(candidates.size(), 2u) << bytes;
        EXPECT_EQ(candidates[0]["place"], "besideExecutable");
        EXPECT_EQ(candidates[0]["exists"], false);
        EXPECT_EQ(candidates[1]["place"], "underInstallRoot");
        EXPECT_EQ(candidates[1]["tried"], true);
        EXPECT_EQ(candidates[1]["path"], Narrow(Under(root, L"application\\dlls\\x64\\liblthasp.dll"), CP_UTF8));
        EXPECT_EQ(report["version"], Narrow(version, CP_UTF8));
    }

    // Files, folders, shortcuts, registry keys and the installer's cached copy: all gone.
    void ExpectNothingLeftAt(const char* file, int line, const std::wstring& productCode)
    {
        ExpectNothingLeftUnderAt(file, line, installRoot_, productCode);
    }
    void ExpectNothingLeftUnderAt(const char* file, int line, const std::wstring& root, const std::wstring& productCode)
    {
        const testing::ScopedTrace caller(file, line, "called from here");
        EXPECT_TRUE(InstalledProducts().empty());
        EXPECT_FALSE(FileExists(root)) << "the install root is left: " << Narrow(root, CP_UTF8) << " holds "
                                       << testing::PrintToString(FolderEntries(root));
        for (const std::wstring& menu : menuFolders_) {
            EXPECT_FALSE(FileExists(menu)) << "a Start menu folder is left: " << Narrow(menu, CP_UTF8);
        }
        EXPECT_EQ(UninstallValue(productCode, L"DisplayName"), L"<none>");
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + productCode)) << "the uninstall entry is left";
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Keyvane")) << "the product's registry key is left";
        EXPECT_EQ(FolderEntries(installerCache_), cacheBefore_) << "the installer's cache keeps a copy or the icon";
    }

    static std::wstring installRoot_;
    static std::vector<std::wstring> menuFolders_;
    static std::wstring installerCache_;
    std::wstring first_, next_, rebuilt_, firstWithoutSearch_;
    std::vector<std::wstring> cacheBefore_;
    TempTree log_{L"msilogs"};
};
std::wstring InstalledPackage::installRoot_;
std::vector<std::wstring> InstalledPackage::menuFolders_;
std::wstring InstalledPackage::installerCache_;

class DefaultFolder : public InstalledPackage {};

TEST_F(DefaultFolder, SilentInstallLaysOutTheTreeAndTheProgramsFindTheRuntimeUnderTheInstallRoot)
{
    const std::wstring product = PackageProperty(first_, L"ProductCode");
    ASSERT_EQ(product.size(), 38u) << "no ProductCode in " << Narrow(first_, CP_UTF8);
    ExpectInstallerResult(Msiexec(L"/i \"" + first_ + L"\" /qn", L"install"), 0, "install");
    ASSERT_EQ(InstalledProducts(), std::set<std::wstring>{product});

    ExpectTreeUnder(installRoot_, "install");
    EXPECT_FALSE(FileExists(Installed(L"application\\liblthasp.dll"))) << "a runtime lies beside the programs";
    const std::wstring version = PackageProperty(first_, L"ProductVersion");
    EXPECT_EQ(FileVersion(Installed(L"application\\KeyvaneDiag.exe")), version + L".0");

    // The shortcuts, in the Start menu that this system uses for the install.
    int menus = 0;
    for (const std::wstring& menu : menuFolders_) {
        if (!FileExists(menu)) {
            continue;
        }
        ++menus;
        EXPECT_EQ(FolderEntries(menu), (std::vector<std::wstring>{L"Keyvane.lnk", L"KeyvaneDiag.lnk"}));
        EXPECT_EQ(ShortcutTarget(menu + L"\\Keyvane.lnk"), Installed(L"application\\Keyvane.exe"));
        EXPECT_EQ(ShortcutTarget(menu + L"\\KeyvaneDiag.lnk"), Installed(L"application\\KeyvaneDiag.exe"));
    }
    EXPECT_EQ(menus, 1) << "the shortcuts are in no Start menu, or in two";

    // "Apps & features": name, version, publisher and icon.
    EXPECT_EQ(UninstallValue(product, L"DisplayName"), L"Keyvane demo");
    EXPECT_EQ(UninstallValue(product, L"DisplayVersion"), version);
    EXPECT_EQ(UninstallValue(product, L"Publisher"), Widen(KEYVANE_EXPECTED_COMPANY, CP_UTF8));
    wchar_t icon[MAX_PATH] = {};
    DWORD iconLength = MAX_PATH;
    ASSERT_EQ(MsiGetProductInfoW(product.c_str(), INSTALLPROPERTY_PRODUCTICON, icon, &iconLength), static_cast<UINT>(ERROR_SUCCESS));
    EXPECT_TRUE(FileExists(icon)) << "the product's icon is not where the entry says: " << Narrow(icon, CP_UTF8);
    EXPECT_EQ(KeyvaneUninstallEntries(), 1);

    // KeyvaneDiag, started from Program Files, finds the runtime under the install root.
    ExpectDiagFindsTheRuntimeUnder(installRoot_, version);
    // Deployment tools' detection rules read the version and the folder here.
    EXPECT_EQ(ProductValue(L"Version"), version);
    EXPECT_EQ(ProductValue(L"InstallRoot"), installRoot_ + L"\\");

    // The dialog, started from Program Files, shows the stand-in's key.
    {
        TempTree stage(L"msidialog");
        LaunchSettings dialog;
        dialog.program = Installed(L"application\\Keyvane.exe");
        dialog.workingDirectory = stage.Root();
        dialog.environment[L"LTHASP_STANDIN_LOG"] = stage.Path(L"standin.log");
        dialog.removedVariables = {L"LTHASP_STANDIN_KEYS", L"LTHASP_STANDIN_KEYS_FILE", L"LTHASP_STANDIN_ANSWER_FILE"};
        Process started(dialog);
        ASSERT_TRUE(started.Started());
        e2e::KeyvaneRun run(started.Id(), stage.Path(L"standin.log"));
        ASSERT_NE(run.WaitForShownDialog(), nullptr) << "the installed dialog did not open";
        EXPECT_EQ(e2e::WindowText(run.Control(IDC_KEY_ID)), L"27182818"); // the stand-in's one key
        EXPECT_TRUE(run.OwnedMessageBoxes().empty());
        e2e::ExpectClosesCleanly(run);
        const std::vector<std::string> log = run.RuntimeLog();
        const std::string runtime = Narrow(Installed(L"application\\dlls\\x64\\liblthasp.dll"), CP_UTF8);
        EXPECT_NE(std::find(log.begin(), log.end(), "loaded-from " + runtime), log.end()) << testing::PrintToString(log);
    }

    ExpectInstallerResult(Msiexec(L"/x " + product + L" /qn", L"remove"), 0, "remove");
    ExpectNothingLeft(product);
}

TEST_F(DefaultFolder, NewerVersionAndSameVersionRebuiltReplaceTheInstalledOneAndAnOlderIsRefused)
{
    const std::wstring firstCode = PackageProperty(first_, L"ProductCode");
    const std::wstring nextCode = PackageProperty(next_, L"ProductCode");
    const std::wstring rebuiltCode = PackageProperty(rebuilt_, L"ProductCode");
    ASSERT_EQ(std::set<std::wstring>({firstCode, nextCode, rebuiltCode}).size(), 3u) << "the three builds share a ProductCode";
    const std::wstring nextVersion = PackageProperty(next_, L"ProductVersion");
    ASSERT_NE(nextVersion, PackageProperty(first_, L"ProductVersion"));
    EXPECT_EQ(PackageProperty(rebuilt_, L"ProductVersion"), nextVersion);

    ExpectInstallerResult(Msiexec(L"/i \"" + first_ + L"\" /qn", L"first"), 0, "install the first version");
    ExpectInstallerResult(Msiexec(L"/i \"" + next_ + L"\" /qn", L"next"), 0, "upgrade to the next version");
    EXPECT_EQ(InstalledProducts(), std::set<std::wstring>{nextCode});
    EXPECT_EQ(KeyvaneUninstallEntries(), 1);
    EXPECT_EQ(UninstallValue(nextCode, L"DisplayVersion"), nextVersion);
    EXPECT_EQ(FileVersion(Installed(L"application\\KeyvaneDiag.exe")), nextVersion + L".0") << "the older version's program is left";
    EXPECT_EQ(ProductValue(L"Version"), nextVersion);

    ExpectInstallerResult(Msiexec(L"/i \"" + rebuilt_ + L"\" /qn", L"rebuilt"), 0, "the same version rebuilt");
    EXPECT_EQ(InstalledProducts(), std::set<std::wstring>{rebuiltCode}) << "the rebuild installed beside the first build";
    EXPECT_EQ(KeyvaneUninstallEntries(), 1);
    const std::wstring rebuiltPublisher = PackageProperty(rebuilt_, L"Manufacturer");
    EXPECT_EQ(UninstallValue(rebuiltCode, L"Publisher"), rebuiltPublisher);

    const DWORD downgrade = Msiexec(L"/i \"" + first_ + L"\" /qn", L"downgrade");
    ExpectInstallerResult(downgrade, ERROR_INSTALL_FAILURE, "downgrade to the first version");
    EXPECT_EQ(InstalledProducts(), std::set<std::wstring>{rebuiltCode}) << "the downgrade replaced the newer version";
    EXPECT_EQ(FileVersion(Installed(L"application\\KeyvaneDiag.exe")), nextVersion + L".0");
    // Refused because the newer product was found (Windows also logs the refusal's message,
    // Wine does not; the package's own test reads the message from its table).
    EXPECT_NE(LogText(L"downgrade").find(L"WIX_DOWNGRADE_DETECTED = " + rebuiltCode), std::wstring::npos)
        << "the log does not name the newer product as the reason";

    ExpectInstallerResult(Msiexec(L"/x " + rebuiltCode + L" /qn", L"remove"), 0, "remove");
    ExpectNothingLeft(rebuiltCode);
    ExpectNothingLeft(firstCode);
}

// An administrator's own folder, two levels below a drive, as deployment tools give it.
class AdministratorsFolder : public InstalledPackage {
protected:
    void SetUp() override
    {
        InstalledPackage::SetUp();
        const std::wstring drive = KnownFolder(FOLDERID_Windows).substr(0, 2);
        apps_ = drive + L"\\Apps";
        chosen_ = apps_ + L"\\KV";
        other_ = apps_ + L"\\Other";
    }

    void TearDown() override
    {
        InstalledPackage::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(apps_), ignored);
    }

    // Without quotes: the folders hold no spaces, and a quoted value ending in \ reads differently
    // to different command-line parsers.
    static std::wstring Property(const std::wstring& folder) { return L" INSTALLROOT=" + folder + L"\\"; }

    // The product is in folder (the registry says so too), at version, and nothing in Program Files.
    void ExpectInstalledIn(const std::wstring& folder, const std::wstring& version, const std::string& what)
    {
        ExpectTreeUnder(folder, what);
        EXPECT_EQ(FileVersion(Under(folder, L"application\\KeyvaneDiag.exe")), version + L".0") << what;
        EXPECT_FALSE(FileExists(installRoot_)) << what << ": files went to " << Narrow(installRoot_, CP_UTF8) << ": "
                                               << testing::PrintToString(FolderEntries(installRoot_));
        EXPECT_EQ(ProductValue(L"InstallRoot"), folder + L"\\") << what;
        EXPECT_EQ(ProductValue(L"Version"), version) << what;
        EXPECT_EQ(KeyvaneUninstallEntries(), 1) << what;
    }

    std::wstring apps_, chosen_, other_;
};

TEST_F(AdministratorsFolder, IsKeptByRepairAndUpgradesThatDoNotNameItAndLeftEmptyByTheRemoval)
{
    const std::wstring firstCode = PackageProperty(first_, L"ProductCode");
    const std::wstring rebuiltCode = PackageProperty(rebuilt_, L"ProductCode");
    const std::wstring version = PackageProperty(first_, L"ProductVersion");
    const std::wstring nextVersion = PackageProperty(next_, L"ProductVersion");

    ExpectInstallerResult(Msiexec(L"/i \"" + first_ + L"\" /qn" + Property(chosen_), L"install"), 0, "install into the folder");
    ExpectInstalledIn(chosen_, version, "install");
    ExpectDiagFindsTheRuntimeUnder(chosen_, version);

    // A repair puts a missing file back where the folder was remembered. (The REINSTALL form
    // of a repair: Wine's msiexec /fa ends with 1 without repairing.)
    DeleteFileW(Under(chosen_, L"application\\KeyvaneDiag.exe").c_str());
    ExpectInstallerResult(Msiexec(L"/i " + firstCode + L" REINSTALL=ALL REINSTALLMODE=omus /qn", L"repair"), 0, "repair");
    ExpectInstalledIn(chosen_, version, "repair");

    ExpectInstallerResult(Msiexec(L"/i \"" + next_ + L"\" /qn", L"next"), 0, "upgrade without naming the folder");
    EXPECT_EQ(InstalledProducts(), std::set<std::wstring>{PackageProperty(next_, L"ProductCode")});
    ExpectInstalledIn(chosen_, nextVersion, "upgrade");
    ExpectInstallerResult(Msiexec(L"/i \"" + rebuilt_ + L"\" /qn", L"rebuilt"), 0, "the same version rebuilt");
    EXPECT_EQ(InstalledProducts(), std::set<std::wstring>{rebuiltCode});
    ExpectInstalledIn(chosen_, nextVersion, "rebuilt");

    ExpectInstallerResult(Msiexec(L"/x " + rebuiltCode + L" /qn", L"remove"), 0, "remove");
    ExpectNothingLeftUnder(chosen_, rebuiltCode);
    ExpectNothingLeftUnder(installRoot_, rebuiltCode);
}

TEST_F(AdministratorsFolder, GivenAgainWinsOverTheRememberedOne)
{
    const std::wstring nextCode = PackageProperty(next_, L"ProductCode");
    const std::wstring nextVersion = PackageProperty(next_, L"ProductVersion");
    ExpectInstallerResult(Msiexec(L"/i \"" + first_ + L"\" /qn" + Property(chosen_), L"install"), 0, "install into the folder");
    ExpectInstallerResult(Msiexec(L"/i \"" + next_ + L"\" /qn" + Property(other_), L"next"), 0, "upgrade into another folder");
    ExpectInstalledIn(other_, nextVersion, "upgrade into another folder");
    EXPECT_FALSE(FileExists(chosen_)) << "the first folder is left: " << testing::PrintToString(FolderEntries(chosen_));
    ExpectInstallerResult(Msiexec(L"/x " + nextCode + L" /qn", L"remove"), 0, "remove");
    ExpectNothingLeftUnder(other_, nextCode);
}

TEST_F(AdministratorsFolder, UpgradeFromThePackageThatDidNotReadItBackKeepsIt)
{
    const std::wstring nextCode = PackageProperty(next_, L"ProductCode");
    const std::wstring nextVersion = PackageProperty(next_, L"ProductVersion");
    ExpectInstallerResult(Msiexec(L"/i \"" + firstWithoutSearch_ + L"\" /qn" + Property(chosen_), L"install"), 0,
                          "install the package without the search into the folder");
    ExpectTreeUnder(chosen_, "install without the search");
    EXPECT_EQ(ProductValue(L"InstallRoot"), chosen_ + L"\\");
    ExpectInstallerResult(Msiexec(L"/i \"" + next_ + L"\" /qn", L"next"), 0, "upgrade without naming the folder");
    EXPECT_EQ(InstalledProducts(), std::set<std::wstring>{nextCode});
    ExpectInstalledIn(chosen_, nextVersion, "upgrade from the package without the search");
    ExpectInstallerResult(Msiexec(L"/x " + nextCode + L" /qn", L"remove"), 0, "remove");
    ExpectNothingLeftUnder(chosen_, nextCode);
    ExpectNothingLeftUnder(installRoot_, nextCode);
}

} // namespace
