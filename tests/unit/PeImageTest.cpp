// The PE reader held to the project's table of images (tests/pe/images.json, which another
// reader can be held to as well): each image built from its runs of bytes, read, and compared
// with the facts the row names. Also read piece by piece, as KeyvaneDiag reads a runtime file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

#include "RowNames.h"
#include "pe/PeImage.h"

extern const char kPeImagesJson[];

namespace {

using Json = nlohmann::json;

struct ImageRow {
    std::string name;
    std::string bytes;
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

std::vector<ImageRow> Rows()
{
    std::vector<ImageRow> rows;
    const Json table = Json::parse(kPeImagesJson);
    for (const Json& image : table["images"]) {
        rows.push_back({image["name"].get<std::string>(), BytesOf(image), image["facts"]});
    }
    return rows;
}

Json Optional(const std::optional<std::uint64_t>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

class PeImages : public testing::TestWithParam<ImageRow> {};

TEST_P(PeImages, ReadAsTheRowSays)
{
    const ImageRow& row = GetParam();
    // Only the file's bytes: a copy with nothing behind it, so that the sanitiser sees a read
    // past the end.
    const pe::Image image(std::string(row.bytes.begin(), row.bytes.end()));
    EXPECT_EQ(image.IsPe(), row.facts["peImage"].get<bool>());
    EXPECT_EQ(image.IsPe() ? Json(image.Header().machine) : Json(nullptr), row.facts["machine"]);
    EXPECT_EQ(image.Valid(), row.facts["valid"].get<bool>());
    EXPECT_EQ(image.Sections().size(), row.facts["sections"].get<std::size_t>());
    for (const Json& address : row.facts.value("addresses", Json::array())) {
        const auto rva = address["rva"].get<std::uint32_t>();
        const pe::Section* section = image.SectionOf(rva);
        const Json index = section == nullptr ? Json(nullptr) : Json(section - image.Sections().data());
        EXPECT_EQ(index, address["section"]) << "the section of RVA " << rva;
        const auto offset = image.FileOffsetOf(rva);
        EXPECT_EQ(Optional(offset), address["fileOffset"]) << "the file offset of RVA " << rva;
        if (offset) {
            EXPECT_EQ(image.RvaOfFileOffset(*offset), std::optional<std::uint32_t>(rva)) << "back from file offset " << *offset;
        }
    }
    if (row.facts.contains("headers")) {
        const pe::OptionalHeader& optional = image.Optional();
        const Json read = {{"imageBase", optional.imageBase},
                           {"sizeOfHeaders", optional.sizeOfHeaders},
                           {"dllCharacteristics", optional.dllCharacteristics},
                           {"operatingSystemVersion", {optional.majorOperatingSystemVersion, optional.minorOperatingSystemVersion}},
                           {"subsystemVersion", {optional.majorSubsystemVersion, optional.minorSubsystemVersion}},
                           {"numberOfRvaAndSizes", optional.numberOfRvaAndSizes},
                           {"characteristics", image.Header().characteristics}};
        EXPECT_EQ(read, row.facts["headers"]);
    }
    for (const Json& directory : row.facts.value("directories", Json::array())) {
        const pe::DataDirectory read = image.Directory(directory["index"].get<unsigned>());
        EXPECT_EQ(read.virtualAddress, directory["virtualAddress"].get<std::uint32_t>()) << "directory " << directory["index"];
        EXPECT_EQ(read.size, directory["size"].get<std::uint32_t>()) << "directory " << directory["index"];
    }
    for (const Json& fileOffset : row.facts.value("fileOffsets", Json::array())) {
        const auto rva = image.RvaOfFileOffset(fileOffset["offset"].get<std::uint64_t>());
        EXPECT_EQ(rva ? Json(*rva) : Json(nullptr), fileOffset["rva"]) << "the RVA of file offset " << fileOffset["offset"];
    }
    for (const Json& quadWord : row.facts.value("quadWords", Json::array())) {
        EXPECT_EQ(Optional(image.QuadWordAt(quadWord["rva"].get<std::uint32_t>())), quadWord["value"])
            << "eight bytes at RVA " << quadWord["rva"];
    }
    if (row.facts.contains("loadConfiguration")) {
        const auto configuration = image.ReadLoadConfiguration();
        ASSERT_TRUE(configuration.has_value());
        const Json read = {{"directorySize", configuration->directorySize},
                           {"size", configuration->size},
                           {"dependentLoadFlags", configuration->dependentLoadFlags},
                           {"securityCookie", configuration->securityCookie}};
        EXPECT_EQ(read, row.facts["loadConfiguration"]);
    } else {
        EXPECT_FALSE(image.ReadLoadConfiguration().has_value());
    }
    if (row.facts.contains("runtimeFunctions")) {
        Json functions = Json::array();
        for (const pe::RuntimeFunction& function : image.RuntimeFunctions()) {
            functions.push_back({function.beginAddress, function.endAddress, function.unwindData});
        }
        EXPECT_EQ(functions, row.facts["runtimeFunctions"]);
    }
    EXPECT_EQ(image.SizeWithoutCertificateTable(), row.facts.value("sizeWithoutCertificateTable", row.bytes.size()));
    if (row.facts.contains("imports")) {
        Json imports = Json::array();
        for (const pe::Import& import : image.Imports()) {
            imports.push_back({import.dll, import.function});
        }
        EXPECT_EQ(imports, row.facts["imports"]);
    }
}

// As KeyvaneDiag reads the runtime's file: in pieces, front to back, keeping none of them.
TEST_P(PeImages, GiveTheSameMachineReadPieceByPiece)
{
    const ImageRow& row = GetParam();
    for (const std::size_t pieceSize : {1u, 3u, 7u, 60u, 64u, 65u, 4096u}) {
        pe::MachineReader reader;
        for (std::size_t at = 0; at < row.bytes.size(); at += pieceSize) {
            const std::string piece = row.bytes.substr(at, pieceSize); // its own bytes, for the sanitiser
            reader.Take(piece);
        }
        EXPECT_EQ(reader.IsPe(), row.facts["peImage"].get<bool>()) << "in pieces of " << pieceSize;
        EXPECT_EQ(reader.Machine() ? Json(*reader.Machine()) : Json(nullptr), row.facts["machine"]) << "in pieces of " << pieceSize;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PeImages, testing::ValuesIn(Rows()),
                         RowName());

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
