// KeyvaneDiag's version information as Windows reads it back (GetFileVersionInfoW,
// VerQueryValueW): the configured version in its fixed part and its strings, in the Simplified
// Chinese UTF-16 block that its translation names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WinTestSupport.h"

using namespace wintest;

namespace {

struct VersionInfo {
    std::vector<BYTE> block;

    explicit VersionInfo(const std::wstring& file)
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        if (size != 0) {
            block.resize(size);
            if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
                block.clear();
            }
        }
    }

    const void* Query(const std::wstring& path, UINT* length) const
    {
        void* value = nullptr;
        *length = 0;
        if (block.empty() || !VerQueryValueW(block.data(), path.c_str(), &value, length)) {
            return nullptr;
        }
        return value;
    }

    // The string's text; "<none>" when the block does not hold it.
    std::wstring Text(const std::wstring& name) const
    {
        UINT length = 0;
        const auto* text = static_cast<const wchar_t*>(Query(L"\\StringFileInfo\\080404B0\\" + name, &length));
        return text == nullptr ? L"<none>" : std::wstring(text);
    }
};

const std::wstring kDiag = L"KeyvaneDiag.exe";

TEST(DiagVersionInfo, TranslationIsSimplifiedChineseInUtf16)
{
    const VersionInfo info(ProgramDirectory() + kDiag);
    ASSERT_FALSE(info.block.empty()) << "KeyvaneDiag.exe has no version information";
    UINT length = 0;
    const auto* translation = static_cast<const WORD*>(info.Query(L"\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, 4u) << "one translation";
    EXPECT_EQ(translation[0], 0x0804);
    EXPECT_EQ(translation[1], 1200);
}

TEST(DiagVersionInfo, FixedPartHoldsTheConfiguredVersion)
{
    const VersionInfo info(ProgramDirectory() + kDiag);
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(info.Query(L"\\", &length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD high = MAKELONG(KEYVANE_EXPECTED_VERSION_MINOR, KEYVANE_EXPECTED_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, KEYVANE_EXPECTED_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";
}

TEST(DiagVersionInfo, StringsReadBackAsTheyAreWritten)
{
    const VersionInfo info(ProgramDirectory() + kDiag);
    const std::wstring version = Widen(KEYVANE_EXPECTED_VERSION, CP_UTF8);
    const std::wstring company = Widen(KEYVANE_EXPECTED_COMPANY, CP_UTF8);
    const struct {
        const wchar_t* name;
        std::wstring expected;
    } rows[] = {
        {L"CompanyName", company},
        {L"FileDescription", L"岚拓加密锁诊断"},
        {L"FileVersion", version},
        {L"InternalName", L"KeyvaneDiag"},
        {L"LegalCopyright", L"版权所有 © 2026 " + company},
        {L"OriginalFilename", kDiag},
        {L"ProductName", L"岚拓加密锁编号读取工具"},
        {L"ProductVersion", version},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(info.Text(row.name), row.expected) << Narrow(row.name, CP_UTF8);
    }
}

} // namespace
