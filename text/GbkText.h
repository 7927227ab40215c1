#pragma once
// GBK text, the encoding of the dialog's message, read as UTF-8 for the companion's reports.
// Plain C++ to its callers: Windows decodes it with its code page 936, other hosts with iconv.
#include <string>
#include <string_view>

// The text in UTF-8; empty when it is not valid GBK.
std::string Utf8FromGbk(std::string_view gbk);
