#include "text/GbkText.h"

#include <windows.h>

#include "text/WideText.h"

namespace {
constexpr unsigned kGbkCodePage = 936;
}

std::string Utf8FromGbk(std::string_view gbk)
{
    return Utf8FromWide(WideFromMultiByte(kGbkCodePage, gbk, MB_ERR_INVALID_CHARS));
}
