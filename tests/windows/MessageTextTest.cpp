// The information message's bytes read as Chinese in the GBK code page, as the message box reads them.
#include <gtest/gtest.h>

#include <windows.h>

#include "keyid/KeyIdRefresh.h"

TEST(InsertOneKeyMessage, DecodesInCodePage936ToTheChineseText)
{
    wchar_t decoded[128] = {};
    const int length = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, kInsertOneKeyMessage,
                                           static_cast<int>(kInsertOneKeyMessageSize), decoded, 128);
    ASSERT_GT(length, 0) << "not valid GBK";
    EXPECT_EQ(std::wstring(decoded, length), L"请插入（仅插入一只）岚拓加密锁\n\n注意：此工具不适用于加密狗壳上已经有编号的狗");
    EXPECT_EQ(length, 15 + 2 + 22);
}

TEST(InsertOneKeyMessage, IsShownInTheGbkCodePageHere)
{
    EXPECT_EQ(GetACP(), 936u) << "tests run with LC_ALL=zh_CN.UTF-8 so that the message box reads GBK";
}
