// The shipped programs carry the release's exploit mitigations, read from their PE files as the
// loader sees them. Every check also runs on a program built without any mitigation, where it
// must fail: a check that cannot fail proves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <cwctype>
#include <functional>
#include <optional>
#include <tuple>

#include "pe/PeImage.h"
#include "RowNames.h"
#include "WinTestSupport.h"

using namespace wintest;
using PeImage = pe::Image;

// The reader's field offsets are the system's own.
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1) == 78, "DependentLoadFlags of PE32+");
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, SecurityCookie) == 88, "SecurityCookie of PE32+");
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, Reserved1) == 54, "DependentLoadFlags of PE32");
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SecurityCookie) == 60, "SecurityCookie of PE32");
static_assert(pe::kLoadConfigurationDirectory == IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG && pe::kImportDirectory == IMAGE_DIRECTORY_ENTRY_IMPORT &&
                  pe::kExceptionDirectory == IMAGE_DIRECTORY_ENTRY_EXCEPTION && pe::kCertificateDirectory == IMAGE_DIRECTORY_ENTRY_SECURITY &&
                  pe::kBaseRelocationDirectory == IMAGE_DIRECTORY_ENTRY_BASERELOC,
              "the directories' numbers");

namespace {

const wchar_t* const kShippedPrograms[] = {
#include "ShippedPrograms.inc"
};
const wchar_t kUnhardenedProgram[] = L"unhardened_program.exe";

// What a check found wrong; empty when the image passes it.
using Check = std::function<std::string(const PeImage&)>;

struct NamedCheck {
    const char* name;
    Check check;
};

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string DllCharacteristicsMissing(const PeImage& image, WORD wanted, const char* what)
{
    const WORD present = image.Optional().dllCharacteristics;
    return (present & wanted) == wanted ? "" : std::string(what) + " missing, DllCharacteristics " + Hex(present);
}

std::string VersionBelow6(WORD major, WORD minor, const char* what)
{
    return major >= 6 ? "" : std::string(what) + " version " + std::to_string(major) + "." + std::to_string(minor);
}

int32_t Int32At(const std::string& bytes, std::size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

bool Executable(const pe::Section& section) { return (section.characteristics & IMAGE_SCN_MEM_EXECUTE) != 0; }

enum class Reference {
    Call,      // a rel32 call or jump (E8/E9)
    Address,   // a RIP-relative LEA (REX.W 8D /r, mod 00 r/m 101)
    Load,      // a RIP-relative 64-bit load (REX.W 8B /r, mod 00 r/m 101)
};

// Calls `visit(kind, siteRva, targetRva)` for every reference of those kinds that a byte scan of
// the code sections finds. A scan, not a disassembly: a stray match needs a 32-bit displacement
// that hits the exact target, which the callers make vanishingly unlikely by looking for one
// precise address.
void ScanCode(const PeImage& image, const std::function<void(Reference kind, DWORD site, DWORD target)>& visit)
{
    const std::string& bytes = image.Bytes();
    for (const pe::Section& section : image.Sections()) {
        if (!Executable(section)) {
            continue;
        }
        const std::size_t begin = section.pointerToRawData;
        const std::size_t end = std::min<std::size_t>(bytes.size(), begin + std::min(section.sizeOfRawData, section.virtualSize));
        for (std::size_t at = begin; at + 5 <= end; ++at) {
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
            const DWORD site = static_cast<DWORD>(section.virtualAddress + (at - begin));
            if (byte(0) == 0xE8 || byte(0) == 0xE9) {
                visit(Reference::Call, site, static_cast<DWORD>(site + 5 + Int32At(bytes, at + 1)));
            } else if (at + 7 <= end && (byte(0) == 0x48 || byte(0) == 0x4C) && (byte(1) == 0x8D || byte(1) == 0x8B) &&
                       (byte(2) & 0xC7) == 0x05) {
                visit(byte(1) == 0x8D ? Reference::Address : Reference::Load, site,
                      static_cast<DWORD>(site + 7 + Int32At(bytes, at + 3)));
            }
        }
    }
}

// The function (from the exception table) that holds an RVA; null when none does.
const pe::RuntimeFunction* FunctionAt(const std::vector<pe::RuntimeFunction>& functions, DWORD rva)
{
    const auto function = std::find_if(functions.begin(), functions.end(), [&](const pe::RuntimeFunction& f) {
        return rva >= f.beginAddress && rva < f.endAddress;
    });
    return function == functions.end() ? nullptr : &*function;
}

// The load configuration is read by the loader: the data directory names the structure, with
// the structure's own size, and that size covers the fields the image relies on.
std::string LoadConfigurationUnread(const PeImage& image)
{
    const std::optional<pe::LoadConfiguration> configuration = image.ReadLoadConfiguration();
    if (!configuration) {
        return "no load-configuration directory";
    }
    if (configuration->directorySize != configuration->size) {
        return "the directory's size " + Hex(configuration->directorySize) + " is not the structure's " + Hex(configuration->size);
    }
    const DWORD covered = offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, SecurityCookie) + sizeof(ULONGLONG);
    return configuration->size >= covered ? "" : "the structure's size " + Hex(configuration->size) + " ends before SecurityCookie";
}

// The load configuration asks the loader for the library search and the stack guard only: any
// other field set (a heap flag, an affinity mask, a critical-section timeout, a global flag)
// would change how the process runs on Windows, though Wine ignores it.
std::string LoadConfigurationAsksForMore(const PeImage& image)
{
    const pe::DataDirectory directory = image.Directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
    const std::optional<std::uint64_t> at = image.FileOffsetOf(directory.virtualAddress);
    if (directory.virtualAddress == 0 || !at || *at + directory.size > image.Bytes().size()) {
        return "no load-configuration directory";
    }
    IMAGE_LOAD_CONFIG_DIRECTORY64 configuration = {};
    std::memcpy(&configuration, image.Bytes().data() + *at, std::min<std::size_t>(directory.size, sizeof configuration));
    configuration.Size = 0;
    configuration.Reserved1 = 0; // DependentLoadFlags
    configuration.SecurityCookie = 0;
    std::string found;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&configuration);
    for (std::size_t offset = 0; offset < sizeof configuration; ++offset) {
        if (bytes[offset] != 0) {
            found += "byte " + Hex(static_cast<unsigned>(offset)) + " is set; ";
        }
    }
    return found;
}

// Windows 10 1607 and later take the libraries that the system's own DLLs load while the image's
// imports are resolved from System32 only.
std::string DependentLibrariesNotFromSystem32(const PeImage& image)
{
    const std::optional<pe::LoadConfiguration> configuration = image.ReadLoadConfiguration();
    if (!configuration) {
        return "no load-configuration directory";
    }
    return configuration->dependentLoadFlags == LOAD_LIBRARY_SEARCH_SYSTEM32
               ? ""
               : "DependentLoadFlags " + Hex(configuration->dependentLoadFlags) + ", not LOAD_LIBRARY_SEARCH_SYSTEM32";
}

// The stack guard is the load configuration's security cookie, so the loader gives it a random
// value when it maps the image: it lies in writable data and holds the loader's default value in
// the file (any other value is left as it is). The guarded functions read it, through the
// image's pointer to it (GCC's .refptr) or directly, and call the guard's failure routine, which
// ends the process with a fast fail (int 29h, code 2: a stack cookie check failed).
std::string StackGuardMissing(const PeImage& image)
{
    const std::optional<pe::LoadConfiguration> configuration = image.ReadLoadConfiguration();
    if (!configuration || configuration->securityCookie == 0) {
        return "no security cookie in the load configuration";
    }
    const ULONGLONG imageBase = image.Optional().imageBase;
    const DWORD cookie = static_cast<DWORD>(configuration->securityCookie - imageBase);
    const pe::Section* section = image.SectionOf(cookie);
    const std::optional<std::uint64_t> value = image.QuadWordAt(cookie);
    if (section == nullptr || !(section->characteristics & IMAGE_SCN_MEM_WRITE) || !value) {
        return "the security cookie does not lie in writable data of the file";
    }
    if (*value != 0x00002B992DDFA232ull) {
        return "the security cookie holds " + Hex(static_cast<unsigned>(*value)) + ", which the loader would keep";
    }

    int guardReads = 0;
    ScanCode(image, [&](Reference kind, DWORD, DWORD target) {
        if (kind == Reference::Load && (target == cookie || image.QuadWordAt(target) == configuration->securityCookie)) {
            ++guardReads;
        }
    });

    static const char kFastFailCookieCheck[] = "\xB9\x02\x00\x00\x00\xCD\x29"; // mov ecx, 2; int 29h
    const std::size_t failAt = image.Bytes().find(std::string(kFastFailCookieCheck, sizeof kFastFailCookieCheck - 1));
    const std::vector<pe::RuntimeFunction> functions = image.RuntimeFunctions();
    const std::optional<std::uint32_t> failRva = failAt == std::string::npos ? std::nullopt : image.RvaOfFileOffset(failAt);
    const pe::RuntimeFunction* failure = failRva ? FunctionAt(functions, *failRva) : nullptr;
    if (failure == nullptr) {
        return "no stack guard failure routine that fails fast";
    }
    int failureCalls = 0;
    ScanCode(image, [&](Reference kind, DWORD site, DWORD target) {
        if (kind == Reference::Call && target == failure->beginAddress && FunctionAt(functions, site) != failure) {
            ++failureCalls;
        }
    });
    // Every guarded function reads the guard twice (on entry and before it returns) and calls the
    // failure routine once; there are several.
    if (guardReads < 4 || failureCalls < 2) {
        return "the guard is read at " + std::to_string(guardReads) + " sites and its failure routine called at " +
               std::to_string(failureCalls);
    }
    return "";
}

std::string LoaderSearchFunctionsImported(const PeImage& image)
{
    // Windows 7 without its loader update lacks these; imported statically, the exe would not start there.
    static const char* const kLoadedAtRunTime[] = {"SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory"};
    std::string found;
    for (const pe::Import& import : image.Imports()) {
        if (std::find(std::begin(kLoadedAtRunTime), std::end(kLoadedAtRunTime), import.function) != std::end(kLoadedAtRunTime)) {
            found += import.dll + "!" + import.function + " imported; ";
        }
    }
    return found;
}

const NamedCheck kChecks[] = {
    {"AddressSpaceLayoutRandomised",
     [](const PeImage& image) { return DllCharacteristicsMissing(image, IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, "DYNAMIC_BASE"); }},
    {"HighEntropyAddresses",
     [](const PeImage& image) {
         return DllCharacteristicsMissing(image, IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA");
     }},
    {"DataNotExecutable",
     [](const PeImage& image) { return DllCharacteristicsMissing(image, IMAGE_DLLCHARACTERISTICS_NX_COMPAT, "NX_COMPAT"); }},
    {"RelocationsKept",
     [](const PeImage& image) -> std::string {
         if (image.Header().characteristics & IMAGE_FILE_RELOCS_STRIPPED) {
             return "relocations stripped";
         }
         return image.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).size != 0 ? "" : "no base relocation table";
     }},
    {"NoSectionWritableAndExecutable",
     [](const PeImage& image) {
         std::string found;
         for (const pe::Section& section : image.Sections()) {
             if (Executable(section) && (section.characteristics & IMAGE_SCN_MEM_WRITE)) {
                 found += section.name + " is writable and executable; ";
             }
         }
         return found;
     }},
    {"LoadConfigurationRead", LoadConfigurationUnread},
    {"LoadConfigurationAsksForNothingElse", LoadConfigurationAsksForMore},
    {"DependentLibrariesFromSystem32", DependentLibrariesNotFromSystem32},
    {"StackGuardSeededByTheLoader", StackGuardMissing},
    {"SubsystemVersionAtLeast6",
     [](const PeImage& image) {
         const pe::OptionalHeader& header = image.Optional();
         return VersionBelow6(header.majorSubsystemVersion, header.minorSubsystemVersion, "subsystem");
     }},
    {"OperatingSystemVersionAtLeast6",
     [](const PeImage& image) {
         const pe::OptionalHeader& header = image.Optional();
         return VersionBelow6(header.majorOperatingSystemVersion, header.minorOperatingSystemVersion, "operating system");
     }},
    {"LoaderSearchFunctionsNotImported", LoaderSearchFunctionsImported},
};

KEYVANE_NAMED_ROW(NamedCheck)

// The program as built; a failure names the caller's line.
#define ReadImage(...) ReadImageAt(__FILE__, __LINE__, __VA_ARGS__)
PeImage ReadImageAt(const char* file, int line, const std::wstring& fileName)
{
    const testing::ScopedTrace caller(file, line, "called from here");
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(ProgramDirectory() + fileName, bytes)) << Narrow(fileName);
    PeImage image(std::move(bytes));
    EXPECT_TRUE(image.Valid() && image.Pe32Plus()) << Narrow(fileName) << " is no 64-bit PE file";
    return image;
}

std::string TestName(std::wstring program)
{
    std::replace_if(program.begin(), program.end(), [](wchar_t c) { return !iswalnum(c); }, L'_');
    return Narrow(program);
}

class ShippedProgram : public testing::TestWithParam<std::tuple<const wchar_t*, NamedCheck>> {};

TEST_P(ShippedProgram, Passes)
{
    const auto& [program, check] = GetParam();
    const PeImage image = ReadImage(program);
    ASSERT_TRUE(image.Valid());
    EXPECT_EQ(check.check(image), "") << Narrow(program);
}

INSTANTIATE_TEST_SUITE_P(Release, ShippedProgram, testing::Combine(testing::ValuesIn(kShippedPrograms), testing::ValuesIn(kChecks)),
                         [](const testing::TestParamInfo<ShippedProgram::ParamType>& info) {
                             return TestName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class UnhardenedProgram : public testing::TestWithParam<NamedCheck> {};

TEST_P(UnhardenedProgram, Fails)
{
    const PeImage image = ReadImage(kUnhardenedProgram);
    ASSERT_TRUE(image.Valid());
    EXPECT_NE(GetParam().check(image), "") << "the check passes a program built without the mitigation";
}

INSTANTIATE_TEST_SUITE_P(WithoutMitigations, UnhardenedProgram, testing::ValuesIn(kChecks), RowName());

// The limits hold for the program, not for its signature: a signature's size depends on the
// certificate chain and the timestamp, so the certificate table is left out of the measure.
TEST(ReleaseSize, EachShippedProgramWithoutItsCertificateTableStaysWithinItsLimit)
{
    struct SizeLimit {
        const wchar_t* program;
        std::size_t bytes;
    };
    const SizeLimit limits[] = {
        {L"Keyvane.exe", 256u * 1024u},
        {L"KeyvaneDiag.exe", 1024u * 1024u},
    };
    for (const SizeLimit& limit : limits) {
        const PeImage image = ReadImage(limit.program);
        ASSERT_TRUE(image.Valid());
        EXPECT_LE(image.SizeWithoutCertificateTable(), limit.bytes)
            << Narrow(limit.program) << ": bytes without the certificate table (file " << image.Bytes().size() << " bytes)";
    }
}

// The measure on a program of known size with a certificate table made up for each row.
enum class TableStart { None, OriginalEnd, PastOriginalEnd, LastSection, InsideHeaders };
enum class Fixture {
    AsLinked,      // with the symbols after its sections
    CutToSections, // cut to its last section's end, as a stripped program is
    NoSections,    // its section count set to 0: only the headers are the program's
};
constexpr DWORD kToTheEnd = 0; // the table's size reaches the end of the file

struct CertificateTableCase {
    const char* name;
    Fixture fixture;
    std::size_t appended; // bytes added at the end of the file
    TableStart start;
    DWORD tableSize;
    bool leftOut; // the measure is the original size; otherwise the whole file
};

const CertificateTableCase kCertificateTableCases[] = {
    {"NoTable", Fixture::AsLinked, 0, TableStart::None, 0, false},
    {"TableEndingTheFileIsLeftOut", Fixture::AsLinked, 5000, TableStart::OriginalEnd, kToTheEnd, true},
    {"TableRightAfterTheLastSectionIsLeftOut", Fixture::CutToSections, 5000, TableStart::OriginalEnd, kToTheEnd, true},
    {"TableWithDataAfterItCountsWholly", Fixture::AsLinked, 5000, TableStart::OriginalEnd, 4000, false},
    {"TableReachingPastTheFileCountsWholly", Fixture::AsLinked, 5000, TableStart::OriginalEnd, 6000, false},
    {"TableStartingPastTheFileCountsWholly", Fixture::AsLinked, 0, TableStart::PastOriginalEnd, 0x100, false},
    {"TableOverTheLastSectionCountsWholly", Fixture::AsLinked, 5000, TableStart::LastSection, kToTheEnd, false},
    {"TableOverTheHeadersCountsWholly", Fixture::NoSections, 5000, TableStart::InsideHeaders, kToTheEnd, false},
};

KEYVANE_NAMED_ROW(CertificateTableCase)

class CertificateTableMeasure : public testing::TestWithParam<CertificateTableCase> {};

TEST_P(CertificateTableMeasure, LeavesOutOnlyATableThatEndsTheFile)
{
    const CertificateTableCase& c = GetParam();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(ProgramDirectory() + kUnhardenedProgram, bytes));
    const PeImage original(bytes);
    ASSERT_TRUE(original.Valid());
    ASSERT_EQ(original.Directory(IMAGE_DIRECTORY_ENTRY_SECURITY).size, 0u) << "the fixture is signed already";
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes.data(), sizeof dos);
    if (c.fixture == Fixture::NoSections) {
        const WORD none = 0;
        std::memcpy(&bytes[static_cast<std::size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, FileHeader.NumberOfSections)], &none,
                    sizeof none);
    }
    if (c.fixture == Fixture::CutToSections) {
        const pe::Section& last = original.Sections().back();
        ASSERT_LT(last.pointerToRawData + last.sizeOfRawData, bytes.size()) << "the fixture has nothing after its sections";
        bytes.resize(last.pointerToRawData + last.sizeOfRawData);
    }
    const std::size_t originalSize = bytes.size();

    bytes.append(c.appended, '\x5A');
    IMAGE_DATA_DIRECTORY table = {};
    switch (c.start) {
    case TableStart::None:
        break;
    case TableStart::OriginalEnd:
        table.VirtualAddress = static_cast<DWORD>(originalSize);
        break;
    case TableStart::PastOriginalEnd:
        table.VirtualAddress = static_cast<DWORD>(originalSize + 8);
        break;
    case TableStart::LastSection:
        table.VirtualAddress = original.Sections().back().pointerToRawData;
        break;
    case TableStart::InsideHeaders:
        table.VirtualAddress = sizeof(IMAGE_DOS_HEADER);
        break;
    }
    if (c.start != TableStart::None) {
        table.Size = c.tableSize != kToTheEnd ? c.tableSize : static_cast<DWORD>(bytes.size() - table.VirtualAddress);
    }
    const std::size_t directoryAt = static_cast<std::size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                    offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory) +
                                    IMAGE_DIRECTORY_ENTRY_SECURITY * sizeof(IMAGE_DATA_DIRECTORY);
    std::memcpy(&bytes[directoryAt], &table, sizeof table);

    const PeImage image(bytes);
    ASSERT_TRUE(image.Valid());
    ASSERT_EQ(image.Sections().empty(), c.fixture == Fixture::NoSections);
    EXPECT_EQ(image.SizeWithoutCertificateTable(), c.leftOut ? originalSize : bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, CertificateTableMeasure, testing::ValuesIn(kCertificateTableCases), RowName());

} // namespace
