// The PE reader held to the project's table of PE images (tests/pe/images.json, written by
// tests/pe/make-images.py), which the build scripts' reader is held to as well: each image built
// from its runs of bytes, or the program of the Windows build that it names (under Wine only),
// read, and compared with every fact of its row that this reader knows. A fact that only the
// other reader knows is passed over; a fact that no reader knows is a failure. Also read piece by
// piece, as KeyvaneDiag reads a runtime file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "RowNames.h"
#include "pe/PeImage.h"

extern const char kPeImagesJson[];

namespace {

using Json = nlohmann::json;

const Json& Table()
{
    static const Json table = Json::parse(kPeImagesJson);
    return table;
}

struct ImageRow {
    std::string name;
    std::string bytes;     // of an image laid out in the table
    std::string builtFile; // or a program of the build, by its file name
    Json facts;
};

KEYVANE_NAMED_ROW(ImageRow)

std::string BytesOf(const Json& image)
{
    std::string bytes(image["size"].get<std::size_t>(), '\0');
    for (const auto& [offset, hex] : image["bytes"].items()) {
        const std::size_t at = std::stoul(offset);
        const std::string digits = hex.get<std::string>();
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
            bytes.at(at + i / 2) = static_cast<char>(std::stoul(digits.substr(i, 2), nullptr, 16));
        }
    }
    return bytes;
}

#ifdef _WIN32
// The built programs lie beside this one, in the build's bin folder.
std::string BesideThisProgram(const std::string& file)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.erase(folder.find_last_of(L'\\') + 1);
    const int size = WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    return utf8 + file;
}
#endif

// The rows this build can read: natively, those laid out in the table; under Wine, the built
// programs too.
std::vector<ImageRow> Rows()
{
    std::vector<ImageRow> rows;
    for (const Json& image : Table()["images"]) {
        if (!image.contains("builtFile")) {
            rows.push_back({image["name"].get<std::string>(), BytesOf(image), {}, image["facts"]});
        }
#ifdef _WIN32
        else {
            rows.push_back({image["name"].get<std::string>(), {}, image["builtFile"].get<std::string>(), image["facts"]});
        }
#endif
    }
    return rows;
}

// The bytes of the row's file: as the table lays them out, or as the build wrote them.
std::string FileOf(const ImageRow& row)
{
    if (row.builtFile.empty()) {
        return row.bytes;
    }
#ifdef _WIN32
    std::ifstream file(BesideThisProgram(row.builtFile), std::ios::binary);
    EXPECT_TRUE(file.good()) << row.builtFile << " is not beside this program";
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
#else
    return {};
#endif
}

Json Optional(const std::optional<std::uint64_t>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json SectionIndex(const pe::Image& image, const pe::Section* section)
{
    return section == nullptr ? Json(nullptr) : Json(section - image.Sections().data());
}

// What this reader gives for each fact it knows, asked as the row asks it.
using Reading = std::function<Json(const pe::Image&, const Json& wanted)>;

const std::map<std::string, Reading>& Readings()
{
    static const std::map<std::string, Reading> readings = {
        {"peImage", [](const pe::Image& image, const Json&) { return Json(image.IsPe()); }},
        {"machine", [](const pe::Image& image, const Json&) { return image.IsPe() ? Json(image.Header().machine) : Json(nullptr); }},
        {"valid", [](const pe::Image& image, const Json&) { return Json(image.Valid()); }},
        {"pe32Plus", [](const pe::Image& image, const Json&) { return Json(image.Pe32Plus()); }},
        {"sections",
         [](const pe::Image& image, const Json&) {
             Json names = Json::array();
             for (const pe::Section& section : image.Sections()) {
                 names.push_back(section.name);
             }
             return names;
         }},
        {"headers",
         [](const pe::Image& image, const Json&) {
             const pe::OptionalHeader& optional = image.Optional();
             return Json{{"imageBase", optional.imageBase},
                         {"sizeOfHeaders", optional.sizeOfHeaders},
                         {"dllCharacteristics", optional.dllCharacteristics},
                         {"operatingSystemVersion", {optional.majorOperatingSystemVersion, optional.minorOperatingSystemVersion}},
                         {"subsystemVersion", {optional.majorSubsystemVersion, optional.minorSubsystemVersion}},
                         {"numberOfRvaAndSizes", optional.numberOfRvaAndSizes},
                         {"characteristics", image.Header().characteristics}};
         }},
        {"addresses",
         [](const pe::Image& image, const Json& wanted) {
             Json found = Json::array();
             for (const Json& address : wanted) {
                 const auto rva = address["rva"].get<std::uint32_t>();
                 const auto offset = image.FileOffsetOf(rva);
                 found.push_back({{"rva", rva}, {"section", SectionIndex(image, image.SectionOf(rva))}, {"fileOffset", Optional(offset)}});
                 // An offset leads back to its address.
                 if (offset) {
                     EXPECT_EQ(image.RvaOfFileOffset(*offset), std::optional<std::uint32_t>(rva)) << "back from file offset " << *offset;
                 }
             }
             return found;
         }},
        {"fileOffsets",
         [](const pe::Image& image, const Json& wanted) {
             Json found = Json::array();
             for (const Json& fileOffset : wanted) {
                 const auto offset = fileOffset["offset"].get<std::uint64_t>();
                 const auto rva = image.RvaOfFileOffset(offset);
                 found.push_back({{"offset", offset}, {"rva", rva ? Json(*rva) : Json(nullptr)}});
             }
             return found;
         }},
        {"directories",
         [](const pe::Image& image, const Json& wanted) {
             Json found = Json::array();
             for (const Json& directory : wanted) {
                 const auto index = directory["index"].get<unsigned>();
                 const pe::DataDirectory read = image.Directory(index);
                 found.push_back({{"index", index}, {"virtualAddress", read.virtualAddress}, {"size", read.size}});
             }
             return found;
         }},
        {"loadConfigurationSection",
         [](const pe::Image& image, const Json&) {
             const pe::DataDirectory directory = image.Directory(pe::kLoadConfigurationDirectory);
             const pe::Section* section = directory.virtualAddress != 0 ? image.SectionOf(directory.virtualAddress) : nullptr;
             if (section == nullptr) {
                 return Json(nullptr);
             }
             if (directory.size == 0) {
                 return Json(section->name);
             }
             // All its bytes in the file: in one section's file data, within the file.
             const auto first = image.FileOffsetOf(directory.virtualAddress);
             const std::uint64_t last = std::uint64_t{directory.virtualAddress} + directory.size - 1;
             const auto lastAt = last <= UINT32_MAX ? image.FileOffsetOf(static_cast<std::uint32_t>(last)) : std::nullopt;
             const bool inTheFile = first && lastAt && *lastAt == *first + directory.size - 1 && *lastAt < image.Bytes().size();
             return inTheFile ? Json(section->name) : Json(nullptr);
         }},
        {"loadConfiguration",
         [](const pe::Image& image, const Json&) {
             const auto configuration = image.ReadLoadConfiguration();
             if (!configuration) {
                 return Json(nullptr);
             }
             return Json{{"directorySize", configuration->directorySize},
                         {"size", configuration->size},
                         {"dependentLoadFlags", configuration->dependentLoadFlags},
                         {"securityCookie", configuration->securityCookie}};
         }},
        {"runtimeFunctions",
         [](const pe::Image& image, const Json&) {
             Json functions = Json::array();
             for (const pe::RuntimeFunction& function : image.RuntimeFunctions()) {
                 functions.push_back({function.beginAddress, function.endAddress, function.unwindData});
             }
             return functions;
         }},
        {"quadWords",
         [](const pe::Image& image, const Json& wanted) {
             Json found = Json::array();
             for (const Json& quadWord : wanted) {
                 const auto rva = quadWord["rva"].get<std::uint32_t>();
                 found.push_back({{"rva", rva}, {"value", Optional(image.QuadWordAt(rva))}});
             }
             return found;
         }},
        {"sizeWithoutCertificateTable", [](const pe::Image& image, const Json&) { return Json(image.SizeWithoutCertificateTable()); }},
        {"imports",
         [](const pe::Image& image, const Json&) {
             Json imports = Json::array();
             for (const pe::Import& import : image.Imports()) {
                 imports.push_back({import.dll, import.function});
             }
             return imports;
         }},
    };
    return readings;
}

// What a row laid out byte by byte says by leaving a fact out: the table knows all of its bytes.
Json Unsaid(const std::string& fact, const ImageRow& row)
{
    if (fact == "loadConfiguration") {
        return nullptr; // none
    }
    if (fact == "sizeWithoutCertificateTable") {
        return row.bytes.size(); // all of it
    }
    return Json();
}

TEST(PeImagesTable, ThisReaderChecksTheFactsTheTableSaysItKnows)
{
    std::set<std::string> told;
    for (const auto& [fact, about] : Table()["facts"].items()) {
        const Json& readers = about["readers"];
        if (std::find(readers.begin(), readers.end(), Json("cpp")) != readers.end()) {
            told.insert(fact);
        }
    }
    std::set<std::string> checked;
    for (const auto& [fact, reading] : Readings()) {
        checked.insert(fact);
    }
    EXPECT_EQ(checked, told);
}

class PeImages : public testing::TestWithParam<ImageRow> {};

TEST_P(PeImages, ReadAsTheRowSays)
{
    const ImageRow& row = GetParam();
    // Only the file's bytes: a copy with nothing behind it, so that the sanitiser sees a read
    // past the end.
    const std::string bytes = FileOf(row);
    const pe::Image image(std::string(bytes.begin(), bytes.end()));
    for (const auto& [fact, wanted] : row.facts.items()) {
        if (!Table()["facts"].contains(fact)) {
            ADD_FAILURE() << "no reader knows the fact " << fact;
        } else if (const auto reading = Readings().find(fact); reading != Readings().end()) {
            EXPECT_EQ(reading->second(image, wanted), wanted) << fact;
        }
    }
    if (row.builtFile.empty()) {
        for (const char* fact : {"loadConfiguration", "sizeWithoutCertificateTable"}) {
            if (!row.facts.contains(fact)) {
                EXPECT_EQ(Readings().at(fact)(image, nullptr), Unsaid(fact, row)) << fact << ", which the row leaves out";
            }
        }
    }
}

// As KeyvaneDiag reads the runtime's file: in pieces, front to back, keeping none of them.
TEST_P(PeImages, GiveTheSameMachineReadPieceByPiece)
{
    const ImageRow& row = GetParam();
    const std::string bytes = FileOf(row);
    for (const std::size_t pieceSize : {1u, 3u, 7u, 60u, 64u, 65u, 4096u}) {
        pe::MachineReader reader;
        for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
            const std::string piece = bytes.substr(at, pieceSize); // its own bytes, for the sanitiser
            reader.Take(piece);
        }
        EXPECT_EQ(reader.IsPe(), row.facts["peImage"].get<bool>()) << "in pieces of " << pieceSize;
        EXPECT_EQ(reader.Machine() ? Json(*reader.Machine()) : Json(nullptr), row.facts["machine"]) << "in pieces of " << pieceSize;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PeImages, testing::ValuesIn(Rows()), RowName());

// The NT headers may lie far behind the first piece, or overlap the DOS header's own bytes.
TEST(MachineReader, FindsTheHeadersWhereverELfanewPoints)
{
    struct Case {
        const char* name;
        std::uint32_t ntAt;
        std::size_t size;
    };
    const Case cases[] = {{"inside_the_dos_header", 0x30, 0x100}, {"right_behind_the_field", 0x40, 0x100},
                          {"past_a_large_piece", 300000, 300006}, {"at_the_files_end", 0x200, 0x206}};
    for (const Case& c : cases) {
        std::string bytes(c.size, '\0');
        bytes[0] = 'M';
        bytes[1] = 'Z';
        for (int i = 0; i < 4; ++i) {
            bytes[0x3C + i] = static_cast<char>(c.ntAt >> (8 * i));
        }
        const char headers[] = {'P', 'E', 0, 0, 0x64, static_cast<char>(0x86)};
        for (std::size_t i = 0; i < sizeof headers; ++i) {
            bytes[c.ntAt + i] = headers[i];
        }
        for (const std::size_t pieceSize : {1u, 5u, 64u, 65536u}) {
            pe::MachineReader reader;
            for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
                reader.Take(std::string_view(bytes).substr(at, pieceSize));
            }
            EXPECT_EQ(reader.Machine(), std::optional<std::uint16_t>(0x8664)) << c.name << " in pieces of " << pieceSize;
        }
        EXPECT_EQ(pe::Image(bytes).Header().machine, 0x8664) << c.name;
        pe::MachineReader cut;
        cut.Take(std::string_view(bytes).substr(0, c.ntAt + 5));
        EXPECT_FALSE(cut.IsPe()) << c.name << ": cut inside the machine";
    }
}

TEST(MachineName, NamesTheKnownOnesAndGivesTheOthersInHex)
{
    EXPECT_EQ(pe::MachineName(0x8664), "x64");
    EXPECT_EQ(pe::MachineName(0x014C), "x86");
    EXPECT_EQ(pe::MachineName(0xAA64), "arm64");
    EXPECT_EQ(pe::MachineName(0x01C4), "arm");
    EXPECT_EQ(pe::MachineName(0x0200), "ia64");
    EXPECT_EQ(pe::MachineName(0x1234), "0x1234");
    EXPECT_EQ(pe::MachineName(0), "0x0000");
    EXPECT_EQ(pe::MachineName(0xFFFF), "0xFFFF");
}

} // namespace
