#pragma once
// Conversions to UTF-8, the encoding of every report.
#include <string>

std::string Utf8FromWide(const std::wstring& text);
std::wstring WideFromUtf8(const std::string& text);
// Narrow text of the ANSI code page, as paths come from GetModuleFileNameA.
std::string Utf8FromAnsi(const std::string& text);
