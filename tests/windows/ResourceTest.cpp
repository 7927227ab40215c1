// Reads the built Keyvane.exe's resources back by type, id and language and compares them
// field by field with what the dialog is drawn from.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "WinTestSupport.h"
#include "res/resource.h"

using namespace wintest;

namespace {

const WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED); // 2052
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);         // 1033

// The built program's resources and controls carry these numbers, and whatever finds them from
// outside goes by them: the checks name them, and the numbers are pinned here, once.
static_assert(IDD_KEYVANE_DIALOG == 102);
static_assert(IDI_KEYVANE == 105);
static_assert(IDC_REREAD == 1166);
static_assert(IDC_KEY_ID == 1167);

class ExecutableResources : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        module_ = LoadLibraryExW((ProgramDirectory() + L"Keyvane.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() { FreeLibrary(module_); }

    // The resource's bytes; empty when there is no resource of that type, id and language.
    static std::string Resource(LPCWSTR type, LPCWSTR name, WORD language)
    {
        HRSRC found = FindResourceExW(module_, type, name, language);
        if (found == nullptr) {
            return {};
        }
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module_, found)));
        return std::string(bytes, SizeofResource(module_, found));
    }

    static HMODULE module_;
};
HMODULE ExecutableResources::module_ = nullptr;

// Reads the little-endian fields of a dialog template in order.
class TemplateReader {
public:
    explicit TemplateReader(const std::string& bytes) : bytes_(bytes) {}

    template <typename T>
    T Read()
    {
        T value{};
        if (at_ + sizeof(T) > bytes_.size()) {
            overrun_ = true;
            return value;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    std::wstring ReadString()
    {
        std::wstring text;
        for (wchar_t c = Read<wchar_t>(); c != L'\0' && !overrun_; c = Read<wchar_t>()) {
            text += c;
        }
        return text;
    }
    // A string or an ordinal: "" for none, "#n" for an ordinal.
    std::wstring ReadNameOrOrdinal()
    {
        const WORD first = Read<WORD>();
        if (first == 0x0000) {
            return L"";
        }
        if (first == 0xFFFF) {
            return L"#" + std::to_wstring(Read<WORD>());
        }
        at_ -= sizeof(WORD);
        return ReadString();
    }
    void AlignToDword() { at_ = (at_ + 3) & ~std::size_t(3); }
    bool AtEnd() const { return at_ == bytes_.size(); }
    bool Overrun() const { return overrun_; }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
    bool overrun_ = false;
};

struct ControlTemplate {
    std::wstring windowClass;
    DWORD id;
    std::wstring text;
    short x, y, cx, cy;
    DWORD style;
};

TEST_F(ExecutableResources, DialogTemplateHasTheHeaderOfTheKeyDialog)
{
    const std::string bytes = Resource(RT_DIALOG, MAKEINTRESOURCEW(IDD_KEYVANE_DIALOG), kChinesePrc);
    ASSERT_FALSE(bytes.empty()) << "no dialog " << IDD_KEYVANE_DIALOG << " in language 2052";
    TemplateReader in(bytes);
    EXPECT_EQ(in.Read<WORD>(), 1);      // dlgVer
    EXPECT_EQ(in.Read<WORD>(), 0xFFFF); // signature
    EXPECT_EQ(in.Read<DWORD>(), 0u);    // helpID
    EXPECT_EQ(in.Read<DWORD>(), 0u);    // exStyle
    EXPECT_EQ(in.Read<DWORD>(), 0x80C800C8u);
    EXPECT_EQ(in.Read<WORD>(), 5);
    EXPECT_EQ(in.Read<short>(), 0);
    EXPECT_EQ(in.Read<short>(), 0);
    EXPECT_EQ(in.Read<short>(), 291);
    EXPECT_EQ(in.Read<short>(), 107);
    EXPECT_EQ(in.ReadNameOrOrdinal(), L"");       // menu
    EXPECT_EQ(in.ReadNameOrOrdinal(), L"");       // window class
    EXPECT_EQ(in.ReadString(), L"Dialog");        // title
    EXPECT_EQ(in.Read<WORD>(), 8);                // pointsize
    EXPECT_EQ(in.Read<WORD>(), 400);              // weight
    EXPECT_EQ(in.Read<BYTE>(), 0);                // italic
    EXPECT_EQ(in.Read<BYTE>(), 1);                // charset
    EXPECT_EQ(in.ReadString(), L"MS Shell Dlg");  // typeface

    const ControlTemplate expected[] = {
        {L"#128", 1, L"确定", 191, 66, 20, 14, 0x40010001},
        {L"#128", 2, L"取消", 223, 66, 20, 14, 0x40010000},
        {L"#128", IDC_REREAD, L"重新读取加密狗ID号", 29, 55, 120, 25, 0x50010000},
        {L"#129", IDC_KEY_ID, L"", 29, 30, 159, 16, 0x50810880},
        {L"#130", 0xFFFFFFFF, L"岚拓加密狗ID号（编号）", 29, 14, 215, 8, 0x50020000},
    };
    for (const ControlTemplate& control : expected) {
        SCOPED_TRACE("control " + std::to_string(control.id));
        in.AlignToDword();
        EXPECT_EQ(in.Read<DWORD>(), 0u); // helpID
        EXPECT_EQ(in.Read<DWORD>(), 0u); // exStyle
        EXPECT_EQ(in.Read<DWORD>(), control.style);
        EXPECT_EQ(in.Read<short>(), control.x);
        EXPECT_EQ(in.Read<short>(), control.y);
        EXPECT_EQ(in.Read<short>(), control.cx);
        EXPECT_EQ(in.Read<short>(), control.cy);
        EXPECT_EQ(in.Read<DWORD>(), control.id);
        EXPECT_EQ(in.ReadNameOrOrdinal(), control.windowClass);
        EXPECT_EQ(in.ReadNameOrOrdinal(), control.text);
        EXPECT_EQ(in.Read<WORD>(), 0); // no creation data
    }
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Overrun());
}

TEST_F(ExecutableResources, DialogLayoutIsTwoZeroBytes)
{
    EXPECT_EQ(Resource(L"AFX_DIALOG_LAYOUT", MAKEINTRESOURCEW(IDD_KEYVANE_DIALOG), kChinesePrc), std::string(2, '\0'));
}

TEST_F(ExecutableResources, IconGroupHoldsOne48By48ImageOf32Bits)
{
    const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_KEYVANE), kChinesePrc);
    ASSERT_EQ(group.size(), 6u + 14u);
    TemplateReader in(group);
    EXPECT_EQ(in.Read<WORD>(), 0); // reserved
    EXPECT_EQ(in.Read<WORD>(), 1); // icon
    EXPECT_EQ(in.Read<WORD>(), 1); // one image
    EXPECT_EQ(in.Read<BYTE>(), 48);
    EXPECT_EQ(in.Read<BYTE>(), 48);
    EXPECT_EQ(in.Read<BYTE>(), 0); // no palette
    EXPECT_EQ(in.Read<BYTE>(), 0);
    EXPECT_EQ(in.Read<WORD>(), 1);  // planes
    EXPECT_EQ(in.Read<WORD>(), 32); // bits per pixel
    const DWORD imageSize = in.Read<DWORD>();
    EXPECT_EQ(in.Read<WORD>(), 1); // stored as icon image 1

    const std::string image = Resource(RT_ICON, MAKEINTRESOURCEW(1), kChinesePrc);
    ASSERT_EQ(image.size(), imageSize);
    BITMAPINFOHEADER header;
    std::memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 48);
    EXPECT_EQ(header.biHeight, 96); // colour rows and mask rows
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
}

TEST_F(ExecutableResources, ManifestAsksForCommonControls6AsInvokerAndDpiAwareness)
{
    const std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1), kEnglishUs);
    ASSERT_FALSE(manifest.empty()) << "no manifest 1 in language 1033";
    EXPECT_EQ(manifest.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with a byte-order mark";
    for (const char* part : {
             R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
             R"(manifestVersion="1.0")",
             R"(name="Microsoft.Windows.Common-Controls")",
             R"(version="6.0.0.0")",
             R"(processorArchitecture="amd64")",
             R"(publicKeyToken="6595b64144ccf1df")",
             R"(language="*")",
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>)",
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

// Every resource as "type/name/language", ordinals written as #n.
struct ResourceListing {
    std::set<std::wstring> entries;
    std::wstring type;
    std::wstring name;
};

std::wstring ResourceNameText(LPCWSTR name)
{
    return IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name);
}

BOOL CALLBACK ListLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR listing)
{
    auto* into = reinterpret_cast<ResourceListing*>(listing);
    into->entries.insert(into->type + L"/" + into->name + L"/" + std::to_wstring(language));
    return TRUE;
}

BOOL CALLBACK ListName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR listing)
{
    reinterpret_cast<ResourceListing*>(listing)->name = ResourceNameText(name);
    EnumResourceLanguagesW(module, type, name, &ListLanguage, listing);
    return TRUE;
}

BOOL CALLBACK ListType(HMODULE module, LPWSTR type, LONG_PTR listing)
{
    reinterpret_cast<ResourceListing*>(listing)->type = ResourceNameText(type);
    EnumResourceNamesW(module, type, &ListName, listing);
    return TRUE;
}

TEST_F(ExecutableResources, HoldOnlyTheDialogItsLayoutItsIconAndTheManifest)
{
    ResourceListing listing;
    EnumResourceTypesW(module_, &ListType, reinterpret_cast<LONG_PTR>(&listing));
    const std::wstring icon = L"#" + std::to_wstring(IDI_KEYVANE);
    const std::wstring dialog = L"#" + std::to_wstring(IDD_KEYVANE_DIALOG);
    const std::set<std::wstring> expected = {
        L"#3/#1/2052",              // RT_ICON image 1
        L"#14/" + icon + L"/2052",  // RT_GROUP_ICON
        L"#5/" + dialog + L"/2052", // RT_DIALOG
        L"AFX_DIALOG_LAYOUT/" + dialog + L"/2052",
        L"#24/#1/1033", // RT_MANIFEST 1; no string table, version, menu or accelerators
    };
    EXPECT_EQ(listing.entries, expected);
}

} // namespace
