// The information message's bytes read as Chinese in the GBK code page, as the message box reads them.
#include <gtest/gtest.h>

#include <windows.h>

#include "keyid/KeyIdRefresh.h"

TEST(InsertOneKeyMessage, DecodesInCodePage936ToTheChineseText)
{
    wchar_t decoded[128] = {};
    // Up to its NUL, as the message box takes it; the count then includes the NUL.
    const int length = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, kInsertOneKeyMessage, -1, decoded, 128);
    ASSERT_GT(length, 0) << "not valid GBK";
    EXPECT_EQ(std::wstring(decoded, length - 1), L"请插入（仅插入一只）岚拓加密锁\n\n注意：此工具不适用于加密狗壳上已经有编号的狗");
    EXPECT_EQ(length - 1, 15 + 2 + 22);
}
