#pragma once
// Windows' wchar_t text and the walk's char16_t text hold the same UTF-16 units; these copy
// one into the other, unit by unit, with nothing converted.
#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 units only on Windows");

inline std::u16string AsUtf16(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

inline std::wstring AsWide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}
