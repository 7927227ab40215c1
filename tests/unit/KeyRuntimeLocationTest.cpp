// The one rule of where the runtime is looked for, which the dialog and KeyvaneDiag both follow:
// the candidates, their order, the choice, and a path the system cannot read or use, over trees
// described by what a fake system says.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "RowNames.h"
#include "runtime/KeyRuntimeLocation.h"

namespace {

// What the system says: the file names of the executable and of the module that holds the
// locator, the long forms of short names, the entries that exist. It records what it is asked.
struct FakeSystem {
    ModulePath executable;
    ModulePath locatorModule; // empty path: the executable's
    std::map<std::u16string, std::u16string> longForms;
    std::set<std::u16string> entries;

    mutable std::vector<PathKind> namesAsked;
    mutable std::vector<std::u16string> entriesTested;

    KeyRuntimeSystem System() const
    {
        KeyRuntimeSystem system;
        system.moduleFileName = [this](PathKind kind) {
            namesAsked.push_back(kind);
            return kind == ExeDir || locatorModule.path.empty() ? executable : locatorModule;
        };
        system.longForm = [this](const std::u16string& path) {
            const auto found = longForms.find(path);
            return found == longForms.end() ? path : found->second;
        };
        system.entryExists = [this](const std::u16string& path) {
            entriesTested.push_back(path);
            return entries.count(path) != 0;
        };
        return system;
    }
};

const std::u16string kTools = u"C:\\Prod\\application\\tools\\";
const std::u16string kExe = kTools + u"Keyvane.exe";
const std::u16string kBeside = kTools + u"liblthasp.dll";
const std::u16string kUnderRoot = u"C:\\Prod\\application\\dlls\\x64\\liblthasp.dll";

// A path of exactly that many units, ending in the given name, under C:\.
std::u16string PathOfUnits(std::size_t units, const std::u16string& name)
{
    return u"C:\\" + std::u16string(units - 4 - name.size(), u'p') + u"\\" + name;
}

struct LocationCase {
    const char* name;
    FakeSystem system;
    // Both places looked at:
    std::u16string beside;
    bool besideExists;
    std::u16string underRoot;
    bool underRootExists;
    std::u16string chosen;
    bool besideTooLong = false;
    bool underRootTooLong = false;
};

KEYVANE_NAMED_ROW(LocationCase)

FakeSystem Tree(std::u16string exe, std::set<std::u16string> entries)
{
    FakeSystem system;
    system.executable = {std::move(exe), false};
    system.entries = std::move(entries);
    return system;
}

const LocationCase kCases[] = {
    {"beside_and_under_the_root", Tree(kExe, {kBeside, kUnderRoot}), kBeside, true, kUnderRoot, true, kBeside},
    {"only_under_the_root", Tree(kExe, {kUnderRoot}), kBeside, false, kUnderRoot, true, kUnderRoot},
    // Not tested for: handed to the loader all the same.
    {"in_neither_place", Tree(kExe, {}), kBeside, false, kUnderRoot, false, kUnderRoot},
    {"a_folder_of_the_name_beside_it_counts", Tree(kExe, {kBeside}), kBeside, true, kUnderRoot, false, kBeside},
    {"no_install_root", Tree(u"C:\\Tools\\Keyvane.exe", {u"C:\\Tools\\liblthasp.dll"}), u"C:\\Tools\\liblthasp.dll", true, u"",
     false, u"C:\\Tools\\liblthasp.dll"},
    {"no_install_root_and_nothing_beside", Tree(u"C:\\Tools\\Keyvane.exe", {}), u"C:\\Tools\\liblthasp.dll", false, u"", false,
     u""},
    {"a_share", Tree(u"\\\\srv\\share\\application\\Keyvane.exe", {}), u"\\\\srv\\share\\application\\liblthasp.dll", false,
     u"\\\\srv\\share\\application\\dlls\\x64\\liblthasp.dll", false, u"\\\\srv\\share\\application\\dlls\\x64\\liblthasp.dll"},
    // A name cut to fit the buffer, or one the loader would search for, is no place at all.
    {"a_cut_name", [] { FakeSystem s = Tree(kExe, {kBeside, kUnderRoot}); s.executable.cut = true; return s; }(), u"", false,
     u"", false, u""},
    {"not_fully_qualified", Tree(u"UNC\\srv\\share\\application\\Keyvane.exe", {}), u"", false, u"", false, u""},
    {"no_name", Tree(u"", {}), u"", false, u"", false, u""},
    // The install root above the module that holds the locator, the directory of the executable.
    {"the_locator_in_a_library",
     [] {
         FakeSystem s = Tree(u"C:\\Other\\host.exe", {kUnderRoot});
         s.locatorModule = {u"C:\\Prod\\application\\bin\\locator.dll", false};
         return s;
     }(),
     u"C:\\Other\\liblthasp.dll", false, kUnderRoot, true, kUnderRoot},
    // A short (8.3) name hides the application folder; its long form shows it.
    {"a_short_name_in_its_long_form",
     [] {
         FakeSystem s = Tree(u"C:\\Prod\\APPLIC~1\\tools\\Keyvane.exe", {kUnderRoot});
         s.longForms[u"C:\\Prod\\APPLIC~1\\tools\\Keyvane.exe"] = kExe;
         return s;
     }(),
     kBeside, false, kUnderRoot, true, kUnderRoot},
    // The runtime's name is two units longer than the dialog's, its tail under the install root
    // eleven longer than "application\Keyvane.exe": 260 units or more are too long for Windows.
    {"beside_at_259_units", Tree(PathOfUnits(257, u"Keyvane.exe"), {}), PathOfUnits(259, u"liblthasp.dll"), false, u"", false,
     u""},
    {"beside_at_260_units", Tree(PathOfUnits(258, u"Keyvane.exe"), {PathOfUnits(260, u"liblthasp.dll")}),
     PathOfUnits(260, u"liblthasp.dll"), true, u"", false, PathOfUnits(260, u"liblthasp.dll"), true},
    {"beside_at_261_units", Tree(PathOfUnits(259, u"Keyvane.exe"), {}), PathOfUnits(261, u"liblthasp.dll"), false, u"", false,
     u"", true},
    {"under_the_root_at_259_units", Tree(u"C:\\" + std::u16string(221, u'r') + u"\\application\\Keyvane.exe", {}),
     u"C:\\" + std::u16string(221, u'r') + u"\\application\\liblthasp.dll", false,
     u"C:\\" + std::u16string(221, u'r') + u"\\application\\dlls\\x64\\liblthasp.dll", false,
     u"C:\\" + std::u16string(221, u'r') + u"\\application\\dlls\\x64\\liblthasp.dll"},
    {"under_the_root_at_260_units", Tree(u"C:\\" + std::u16string(222, u'r') + u"\\application\\Keyvane.exe", {}),
     u"C:\\" + std::u16string(222, u'r') + u"\\application\\liblthasp.dll", false,
     u"C:\\" + std::u16string(222, u'r') + u"\\application\\dlls\\x64\\liblthasp.dll", false,
     u"C:\\" + std::u16string(222, u'r') + u"\\application\\dlls\\x64\\liblthasp.dll", false, true},
};

class KeyRuntimeLocations : public testing::TestWithParam<LocationCase> {};

TEST_P(KeyRuntimeLocations, BothPlacesAsKeyvaneDiagReportsThem)
{
    const LocationCase& c = GetParam();
    const KeyRuntimeLocation location = LocateKeyRuntimeWith(c.system.System(), KeyRuntimeLookup::BothPlaces);
    EXPECT_EQ(location.besideExecutable.path, c.beside);
    EXPECT_EQ(location.besideExecutable.exists, c.besideExists);
    EXPECT_EQ(location.besideExecutable.tooLong, c.besideTooLong);
    EXPECT_EQ(location.underInstallRoot.path, c.underRoot);
    EXPECT_EQ(location.underInstallRoot.exists, c.underRootExists);
    EXPECT_EQ(location.underInstallRoot.tooLong, c.underRootTooLong);
    EXPECT_EQ(location.chosen, c.chosen);
    EXPECT_EQ(location.besideChosen, c.besideExists);
}

// The dialog forms the install-root candidate only when nothing exists beside it, and never
// tests it; the choice is the same.
TEST_P(KeyRuntimeLocations, AsTheDialogLooks)
{
    const LocationCase& c = GetParam();
    const KeyRuntimeLocation location = LocateKeyRuntimeWith(c.system.System(), KeyRuntimeLookup::AsTheDialog);
    EXPECT_EQ(location.chosen, c.chosen);
    EXPECT_EQ(location.besideExecutable.path, c.beside);
    EXPECT_EQ(location.besideExecutable.exists, c.besideExists);
    const std::vector<PathKind> asked = c.besideExists ? std::vector<PathKind>{ExeDir} : std::vector<PathKind>{ExeDir, InstallRoot};
    EXPECT_EQ(c.system.namesAsked, asked);
    EXPECT_EQ(location.underInstallRoot.path, c.besideExists ? u"" : c.underRoot);
    EXPECT_FALSE(location.underInstallRoot.exists) << "the install-root candidate is not tested for";
    const std::vector<std::u16string> tested = c.beside.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.beside};
    EXPECT_EQ(c.system.entriesTested, tested);
}

INSTANTIATE_TEST_SUITE_P(Trees, KeyRuntimeLocations, testing::ValuesIn(kCases),
                         RowName());

TEST(KeyRuntimeDirectory, IsTheDirectoryOrTheInstallRootOfAReadableFullName)
{
    const FakeSystem system = Tree(kExe, {});
    EXPECT_EQ(KeyRuntimeDirectory(ExeDir, system.System()), kTools);
    EXPECT_EQ(KeyRuntimeDirectory(InstallRoot, system.System()), u"C:\\Prod\\");
    EXPECT_EQ(KeyRuntimeDirectory(static_cast<PathKind>(0), system.System()), u"C:\\Prod\\") << "any other kind is the root";
}

} // namespace
