// What KeyvaneDiag reads from the runtime's file as bytes: its SHA-256, and from a PE image its
// machine type and file version.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "diag/PeImage.h"
#include "diag/Sha256.h"

namespace {

std::string Bytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += static_cast<char>(i & 0xFF);
    }
    return bytes;
}

struct DigestCase {
    const char* name;
    std::string bytes;
    const char* digest;
};

const DigestCase kDigestCases[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two_blocks_of_the_standard", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"a_million_a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    // Around the block's end, where the padding takes one block or two.
    {"55_bytes", Bytes(55), "463eb28e72f82e0a96c0a4cc53690c571281131f672aa229e0d45ae59b598b59"},
    {"56_bytes", Bytes(56), "da2ae4d6b36748f2a318f23e7ab1dfdf45acdc9d049bd80e59de82a60895f562"},
    {"63_bytes", Bytes(63), "29af2686fd53374a36b0846694cc342177e428d1647515f078784d69cdb9e488"},
    {"64_bytes", Bytes(64), "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108"},
    {"65_bytes", Bytes(65), "4bfd2c8b6f1eec7a2afeb48b934ee4b2694182027e6d0fc075074f2fabb31781"},
    {"119_bytes", Bytes(119), "da18797ed7c3a777f0847f429724a2d8cd5138e6ed2895c3fa1a6d39d18f7ec6"},
    {"120_bytes", Bytes(120), "f52b23db1fbb6ded89ef42a23ce0c8922c45f25c50b568a93bf1c075420bbb7c"},
};

void PrintTo(const DigestCase& c, std::ostream* os)
{
    *os << c.name;
}

class Digests : public testing::TestWithParam<DigestCase> {};

TEST_P(Digests, AreTheStandardsWholeAndInPiecesOfAnySize)
{
    const DigestCase& c = GetParam();
    Sha256 whole;
    whole.Update(c.bytes);
    EXPECT_EQ(whole.HexDigest(), c.digest);
    for (std::size_t piece : {1u, 7u, 63u, 64u, 65u, 1000u}) {
        Sha256 pieces;
        for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
            pieces.Update(std::string_view(c.bytes).substr(at, piece));
        }
        EXPECT_EQ(pieces.HexDigest(), c.digest) << "in pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, Digests, testing::ValuesIn(kDigestCases),
                         [](const testing::TestParamInfo<DigestCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A PE image as the linkers lay it out: the DOS header, the PE header at 0x40, one section at
// file offset 0x400 holding the resource directory (type 16, name 1, one language) and the
// VERSIONINFO resource, which is no more than its fixed part (92 bytes).

struct ImageShape {
    std::uint16_t machine = 0x8664;
    bool pe32Plus = true;
    std::uint16_t mz = 0x5A4D;
    std::uint32_t peSignature = 0x00004550;
    std::uint16_t magic = 0;              // 0: the one of PE32 or PE32+
    std::uint32_t directoryCount = 16;    // of the optional header's data directories
    bool withResources = true;
    std::uint32_t sectionRva = 0x2000;    // of the resource section
    std::uint32_t resourceRva = 0;        // the resource directory's address; 0: the section's
    std::uint16_t version[4] = {1, 2, 3, 4};
    std::uint32_t resourceType = 16;
    std::uint32_t signature = 0xFEEF04BD;
    const char16_t* key = u"VS_VERSION_INFO";
    std::size_t cutAt = 0;      // 0: the whole file
    bool codeSectionFirst = false; // the resources in the second of two sections
    bool resourcesPastTheSectionCount = false; // with codeSectionFirst: only one section counted
    bool namedTypeFirst = false;   // a named resource type ahead of the numbered ones
    bool smallerTypeFirst = false; // a numbered type below 16 (an icon's) ahead of the version
    bool versionPastTheEntryCount = false; // with smallerTypeFirst: only that one entry counted
    bool typeLeadsToData = false;     // the type's entry without its directory bit
    bool nameLeadsToData = false;     // the name's entry without its directory bit
    bool languageLeadsToADirectory = false; // the language's entry with its directory bit
    std::uint32_t virtualSize = 0x200; // of the resource section
    std::uint32_t rawSize = 0x200;     // of the resource section, in the file
    std::uint32_t dataEntry = 0x58;    // the data entry's offset in the resource section
    std::uint32_t dataSize = 92;       // the VERSIONINFO's size, as its data entry gives it
    std::uint16_t valueLength = 52;    // VS_VERSIONINFO's wValueLength: VS_FIXEDFILEINFO's size
};

void Put16(std::string& bytes, std::size_t at, std::uint32_t value)
{
    if (bytes.size() < at + 2) {
        bytes.resize(at + 2, '\0');
    }
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

// A resource directory's header as linkers may write it (a time stamp and a version), with
// its counts of named and numbered entries.
void PutDirectory(std::string& bytes, std::size_t at, std::uint16_t named, std::uint16_t numbered)
{
    Put32(bytes, at + 4, 0x5F3E2D1Cu);
    Put16(bytes, at + 8, 4);
    Put16(bytes, at + 10, 0x0102);
    Put16(bytes, at + 12, named);
    Put16(bytes, at + 14, numbered);
}

std::string Image(const ImageShape& shape)
{
    std::string bytes(0x400, '\0');
    Put16(bytes, 0, shape.mz);
    Put32(bytes, 0x3C, 0x40);
    Put32(bytes, 0x40, shape.peSignature);
    const std::size_t file = 0x44, optional = file + 20;
    const std::uint16_t optionalSize = shape.pe32Plus ? 0xF0 : 0xE0;
    Put16(bytes, file, shape.machine);
    Put16(bytes, file + 2, 1); // one section
    Put16(bytes, file + 16, optionalSize);
    Put16(bytes, optional, shape.magic != 0 ? shape.magic : shape.pe32Plus ? 0x20B : 0x10B);
    const std::size_t count = optional + (shape.pe32Plus ? 108 : 92);
    Put32(bytes, count, shape.directoryCount);
    const std::uint32_t sectionRva = shape.sectionRva, sectionFile = 0x400;
    if (shape.withResources) {
        Put32(bytes, count + 4 + 8 * 2, shape.resourceRva != 0 ? shape.resourceRva : sectionRva);
        Put32(bytes, count + 8 + 8 * 2, 0x200);
    }
    std::size_t section = optional + optionalSize;
    if (shape.codeSectionFirst) {
        Put16(bytes, file + 2, shape.resourcesPastTheSectionCount ? 1 : 2);
        std::memcpy(&bytes[section], ".text", 5);
        Put32(bytes, section + 8, 0x1000);
        Put32(bytes, section + 12, 0x1000);
        Put32(bytes, section + 16, 0x200);
        Put32(bytes, section + 20, 0x200);
        section += 40;
    }
    std::memcpy(&bytes[section], ".rsrc", 5);
    Put32(bytes, section + 8, shape.virtualSize);
    Put32(bytes, section + 12, sectionRva);
    Put32(bytes, section + 16, shape.rawSize);
    Put32(bytes, section + 20, sectionFile);

    bytes.resize(0x600, '\0');
    const std::size_t root = sectionFile;
    const std::uint32_t directoryBit = 0x80000000u;
    // Each directory: 16 bytes of header, then its entries. An empty directory at 0x1C0, where
    // the entries that are not the version lead.
    PutDirectory(bytes, root + 0x1C0, 0, 0);
    const std::uint32_t toNames = (shape.typeLeadsToData ? 0 : directoryBit) | 0x28;
    if (shape.namedTypeFirst || shape.smallerTypeFirst) {
        // One named entry (its name's offset with the directory bit set) or one of id 3, then the
        // version's.
        PutDirectory(bytes, root, shape.namedTypeFirst ? 1 : 0,
                     shape.namedTypeFirst ? 1 : shape.versionPastTheEntryCount ? 1 : 2);
        Put32(bytes, root + 16, shape.namedTypeFirst ? directoryBit | 0x1F0 : 3);
        Put32(bytes, root + 20, directoryBit | 0x1C0);
        Put32(bytes, root + 24, shape.resourceType);
        Put32(bytes, root + 28, toNames);
    } else {
        PutDirectory(bytes, root, 0, 1);
        Put32(bytes, root + 16, shape.resourceType);
        Put32(bytes, root + 20, toNames);
    }
    PutDirectory(bytes, root + 0x28, 0, 1);
    Put32(bytes, root + 0x28 + 16, 1);
    Put32(bytes, root + 0x28 + 20, (shape.nameLeadsToData ? 0 : directoryBit) | 0x40);
    PutDirectory(bytes, root + 0x40, 0, 1);
    Put32(bytes, root + 0x40 + 16, 1033);
    Put32(bytes, root + 0x40 + 20, (shape.languageLeadsToADirectory ? directoryBit : 0) | shape.dataEntry);
    const std::uint32_t resource = 0x70;
    Put32(bytes, root + shape.dataEntry, sectionRva + resource);
    Put32(bytes, root + shape.dataEntry + 4, shape.dataSize);
    const std::size_t info = root + resource;
    Put16(bytes, info, 92);     // wLength
    Put16(bytes, info + 2, shape.valueLength);
    for (std::size_t i = 0; shape.key[i] != 0; ++i) {
        Put16(bytes, info + 6 + 2 * i, shape.key[i]);
    }
    const std::size_t fixed = info + 40;
    Put32(bytes, fixed, shape.signature);
    Put32(bytes, fixed + 8, static_cast<std::uint32_t>(shape.version[0]) << 16 | shape.version[1]);
    Put32(bytes, fixed + 12, static_cast<std::uint32_t>(shape.version[2]) << 16 | shape.version[3]);
    if (shape.cutAt != 0) {
        bytes.resize(shape.cutAt);
    }
    return bytes;
}

ImageShape Shape()
{
    return {};
}

struct ImageCase {
    const char* name;
    std::string file;
    bool image;
    std::uint16_t machine;
    bool versioned;
    std::uint16_t version[4];
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

const ImageCase kImageCases[] = {
    {"x64_with_a_version", Image(Shape()), true, 0x8664, true, {1, 2, 3, 4}},
    {"x86_with_a_version", [] { auto s = Shape(); s.machine = 0x14C; s.pe32Plus = false; s.version[0] = 9; return Image(s); }(), true,
     0x14C, true, {9, 2, 3, 4}},
    {"the_largest_parts", [] { auto s = Shape(); s.version[0] = s.version[1] = s.version[2] = s.version[3] = 65535; return Image(s); }(),
     true, 0x8664, true, {65535, 65535, 65535, 65535}},
    {"resources_in_the_second_section", [] { auto s = Shape(); s.codeSectionFirst = true; return Image(s); }(), true, 0x8664, true,
     {1, 2, 3, 4}},
    {"a_named_type_ahead_of_the_version", [] { auto s = Shape(); s.namedTypeFirst = true; return Image(s); }(), true, 0x8664, true,
     {1, 2, 3, 4}},
    {"a_smaller_type_ahead_of_the_version", [] { auto s = Shape(); s.smallerTypeFirst = true; return Image(s); }(), true, 0x8664, true,
     {1, 2, 3, 4}},
    {"a_data_entry_at_an_odd_offset", [] { auto s = Shape(); s.dataEntry = 0x59; return Image(s); }(), true, 0x8664, true, {1, 2, 3, 4}},
    // As the system reads a file's resources without loading it: a section holds the addresses
    // of its bytes in the file (its raw size), also past its virtual size; where the virtual size
    // is the larger, the rest is zeros in memory, not the file's next bytes.
    {"raw_size_past_the_virtual_size", [] { auto s = Shape(); s.virtualSize = 0x50; return Image(s); }(), true, 0x8664, true,
     {1, 2, 3, 4}},
    {"virtual_size_past_the_raw_size", [] { auto s = Shape(); s.rawSize = 0x50; return Image(s); }(), true, 0x8664, false, {}},
    {"a_version_short_of_its_fixed_part", [] { auto s = Shape(); s.dataSize = 91; return Image(s); }(), true, 0x8664, false, {}},
    {"a_version_larger_than_its_file", [] { auto s = Shape(); s.dataSize = 0x1000; return Image(s); }(), true, 0x8664, false, {}},
    {"a_fixed_part_one_byte_short", [] { auto s = Shape(); s.valueLength = 51; return Image(s); }(), true, 0x8664, false, {}},
    {"no_fixed_part", [] { auto s = Shape(); s.valueLength = 0; return Image(s); }(), true, 0x8664, false, {}},
    {"mz_one_above", [] { auto s = Shape(); s.mz = 0x5A4E; return Image(s); }(), false, 0, false, {}},
    {"mz_one_below", [] { auto s = Shape(); s.mz = 0x5A4C; return Image(s); }(), false, 0, false, {}},
    {"pe_signature_one_below", [] { auto s = Shape(); s.peSignature = 0x0000454F; return Image(s); }(), false, 0, false, {}},
    {"pe32_magic_one_below", [] { auto s = Shape(); s.machine = 0x14C; s.pe32Plus = false; s.magic = 0x10A; return Image(s); }(), true,
     0x14C, false, {}},
    {"pe32_magic_one_above", [] { auto s = Shape(); s.machine = 0x14C; s.pe32Plus = false; s.magic = 0x10C; return Image(s); }(), true,
     0x14C, false, {}},
    {"pe32_plus_magic_one_below", [] { auto s = Shape(); s.magic = 0x20A; return Image(s); }(), true, 0x8664, false, {}},
    {"pe32_plus_magic_one_above", [] { auto s = Shape(); s.magic = 0x20C; return Image(s); }(), true, 0x8664, false, {}},
    {"one_data_directory", [] { auto s = Shape(); s.directoryCount = 1; return Image(s); }(), true, 0x8664, false, {}},
    {"two_data_directories", [] { auto s = Shape(); s.directoryCount = 2; return Image(s); }(), true, 0x8664, false, {}},
    {"three_data_directories", [] { auto s = Shape(); s.directoryCount = 3; return Image(s); }(), true, 0x8664, true, {1, 2, 3, 4}},
    {"resources_in_no_section", [] { auto s = Shape(); s.resourceRva = 0x9000; return Image(s); }(), true, 0x8664, false, {}},
    {"a_section_at_address_zero_and_no_resources", [] { auto s = Shape(); s.sectionRva = 0; s.withResources = false; return Image(s); }(),
     true, 0x8664, false, {}},
    {"resources_in_a_section_past_the_section_count",
     [] { auto s = Shape(); s.codeSectionFirst = true; s.resourcesPastTheSectionCount = true; return Image(s); }(), true, 0x8664, false, {}},
    {"the_version_past_the_entry_count",
     [] { auto s = Shape(); s.smallerTypeFirst = true; s.versionPastTheEntryCount = true; return Image(s); }(), true, 0x8664, false, {}},
    {"a_type_leading_to_data", [] { auto s = Shape(); s.typeLeadsToData = true; return Image(s); }(), true, 0x8664, false, {}},
    {"a_name_leading_to_data", [] { auto s = Shape(); s.nameLeadsToData = true; return Image(s); }(), true, 0x8664, false, {}},
    {"a_language_leading_to_a_directory", [] { auto s = Shape(); s.languageLeadsToADirectory = true; return Image(s); }(), true, 0x8664,
     false, {}},
    {"a_version_just_past_the_raw_size", [] { auto s = Shape(); s.rawSize = 0x70; return Image(s); }(), true, 0x8664, false, {}},
    {"a_version_with_more_behind_its_fixed_part", [] { auto s = Shape(); s.dataSize = 0x100; return Image(s); }(), true, 0x8664, true,
     {1, 2, 3, 4}},
    {"a_fixed_part_declared_longer", [] { auto s = Shape(); s.valueLength = 56; return Image(s); }(), true, 0x8664, true, {1, 2, 3, 4}},
    {"a_fixed_part_of_a_signature_one_above", [] { auto s = Shape(); s.signature = 0xFEEF04BE; return Image(s); }(), true, 0x8664, false,
     {}},
    {"a_version_of_a_key_one_letter_below", [] { auto s = Shape(); s.key = u"VS_VERSION_INFN"; return Image(s); }(), true, 0x8664, false,
     {}},
    {"a_version_of_another_first_letter", [] { auto s = Shape(); s.key = u"XS_VERSION_INFO"; return Image(s); }(), true, 0x8664, false,
     {}},
    {"arm64_without_resources", [] { auto s = Shape(); s.machine = 0xAA64; s.withResources = false; return Image(s); }(), true, 0xAA64,
     false, {}},
    {"resources_without_a_version", [] { auto s = Shape(); s.resourceType = 3; return Image(s); }(), true, 0x8664, false, {}},
    {"a_version_of_another_signature", [] { auto s = Shape(); s.signature = 0xFEEF04BC; return Image(s); }(), true, 0x8664, false, {}},
    {"a_version_of_another_key", [] { auto s = Shape(); s.key = u"VS_VERSION_INFX"; return Image(s); }(), true, 0x8664, false, {}},
    {"cut_inside_the_version", [] { auto s = Shape(); s.cutAt = 0x400 + 0x70 + 50; return Image(s); }(), true, 0x8664, false, {}},
    {"cut_inside_the_resource_directory", [] { auto s = Shape(); s.cutAt = 0x410; return Image(s); }(), true, 0x8664, false, {}},
    {"cut_behind_the_machine", Image(Shape()).substr(0, 0x46), true, 0x8664, false, {}},
    {"cut_inside_the_machine", Image(Shape()).substr(0, 0x45), false, 0, false, {}},
    {"a_text_file", "this is not a library\r\n", false, 0, false, {}},
    {"empty", "", false, 0, false, {}},
    {"mz_leading_nowhere", [] { std::string b = Image(Shape()); Put32(b, 0x3C, 0xFFFFFFF0u); return b; }(), false, 0, false, {}},
    {"mz_leading_just_past_the_end", [] { std::string b = Image(Shape()); Put32(b, 0x3C, static_cast<std::uint32_t>(b.size() + 1)); return b; }(),
     false, 0, false, {}},
    {"mz_leading_to_the_last_byte", [] { std::string b = Image(Shape()); Put32(b, 0x3C, static_cast<std::uint32_t>(b.size() - 1)); return b; }(),
     false, 0, false, {}},
    {"mz_leading_three_bytes_before_the_end",
     [] { std::string b = Image(Shape()); Put32(b, 0x3C, static_cast<std::uint32_t>(b.size() - 3)); return b; }(), false, 0, false, {}},
    // Cut where one field of a group is in the file and the next is not.
    {"cut_before_the_optional_header", Image(Shape()).substr(0, 0x58), true, 0x8664, false, {}},
    {"cut_inside_the_resource_sections_header", Image(Shape()).substr(0, 0x148 + 22), true, 0x8664, false, {}},
    {"cut_inside_the_resource_directorys_count", Image(Shape()).substr(0, 0x40F), true, 0x8664, false, {}},
    {"cut_inside_the_first_entry", Image(Shape()).substr(0, 0x416), true, 0x8664, false, {}},
    {"cut_inside_the_data_entry", Image(Shape()).substr(0, 0x400 + 0x58 + 6), true, 0x8664, false, {}},
    {"pe32_layout_with_a_magic_above_pe32_plus",
     [] { auto s = Shape(); s.machine = 0x14C; s.pe32Plus = false; s.magic = 0x20C; return Image(s); }(), true, 0x14C, false, {}},
    // The file ends right behind the two fields of the data entry that are read.
    {"a_data_entry_at_the_files_end", [] { auto s = Shape(); s.dataEntry = 0x1F8; return Image(s); }(), true, 0x8664, true, {1, 2, 3, 4}},
    {"mz_without_pe", [] { std::string b = Image(Shape()); Put32(b, 0x40, 0x00004551); return b; }(), false, 0, false, {}},
};

class PeImages : public testing::TestWithParam<ImageCase> {};

TEST_P(PeImages, TellTheirMachineAndFileVersionWithoutReadingPastTheirEnd)
{
    const ImageCase& c = GetParam();
    // Only the file's bytes: a copy with nothing behind it, so that the sanitiser sees a read
    // past the end.
    const std::vector<char> bytes(c.file.begin(), c.file.end());
    const PeImageFacts facts = ReadPeImageFacts(std::string_view(bytes.data(), bytes.size()));
    EXPECT_EQ(facts.image, c.image);
    EXPECT_EQ(facts.machine, c.machine);
    EXPECT_EQ(facts.versioned, c.versioned);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(facts.fileVersion[i], c.versioned ? c.version[i] : 0) << "part " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PeImages, testing::ValuesIn(kImageCases),
                         [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

TEST(MachineName, NamesTheKnownOnesAndGivesTheOthersInHex)
{
    EXPECT_EQ(MachineName(0x8664), "x64");
    EXPECT_EQ(MachineName(0x014C), "x86");
    EXPECT_EQ(MachineName(0xAA64), "arm64");
    EXPECT_EQ(MachineName(0x01C4), "arm");
    EXPECT_EQ(MachineName(0x0200), "ia64");
    EXPECT_EQ(MachineName(0x1234), "0x1234");
    EXPECT_EQ(MachineName(0), "0x0000");
    EXPECT_EQ(MachineName(0xFFFF), "0xFFFF");
}

} // namespace
