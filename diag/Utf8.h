#pragma once
// Conversions to UTF-8, the encoding of every report. Paths come in UTF-16, as the system holds
// them, so every character of theirs reaches the report.
#include <string>

std::string Utf8FromWide(const std::wstring& text);
std::wstring WideFromUtf8(const std::string& text);
