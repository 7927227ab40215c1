// The shipped binaries import only DLLs that Windows itself ships: a user copies one exe.
#include <gtest/gtest.h>

#include <algorithm>

#include "WinTestSupport.h"
#include "pe/PeImage.h"

using namespace wintest;

namespace {

// The DLL names in a PE file's import directory, read from the file's bytes by the project's
// one PE reader.
std::vector<std::string> ImportedDlls(const std::string& image)
{
    std::vector<std::string> names;
    for (const pe::Import& import : pe::Image(image).Imports()) {
        if (std::find(names.begin(), names.end(), import.dll) == names.end()) {
            names.push_back(import.dll);
        }
    }
    return names;
}

bool ShippedWithWindows(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const kSystemDlls[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "advapi32.dll",
                                              "shell32.dll", "ole32.dll", "msvcrt.dll", "ucrtbase.dll"};
    return std::find(std::begin(kSystemDlls), std::end(kSystemDlls), name) != std::end(kSystemDlls) ||
           name.rfind("api-ms-win-", 0) == 0;
}

TEST(ImportTable, ShippedBinariesNeedOnlyWindowsOwnDlls)
{
    for (const wchar_t* binary : {L"Keyvane.exe", L"KeyvaneDiag.exe", L"liblthasp.dll"}) {
        std::string image;
        ASSERT_TRUE(ReadFileBytes(ProgramDirectory() + binary, image)) << Narrow(binary);
        const std::vector<std::string> dlls = ImportedDlls(image);
        EXPECT_FALSE(dlls.empty()) << Narrow(binary) << ": no import table read";
        for (const std::string& dll : dlls) {
            EXPECT_TRUE(ShippedWithWindows(dll)) << Narrow(binary) << " imports " << dll;
        }
    }
}

TEST(ImportTable, ReaderSeesTheRunTimeDllsOfADynamicBuild)
{
    // The reader itself must see what it guards against: this test program's own imports.
    std::string image;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_TRUE(ReadFileBytes(self, image));
    const std::vector<std::string> dlls = ImportedDlls(image);
    EXPECT_NE(std::find(dlls.begin(), dlls.end(), "KERNEL32.dll"), dlls.end()) << ::testing::PrintToString(dlls);
}

} // namespace
