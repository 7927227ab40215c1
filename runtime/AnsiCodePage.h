#pragma once
// Narrow paths are in the ANSI code page; this tells its double-byte characters apart and
// turns such text into UTF-16.
#include <string>

// True for a byte that begins a double-byte character of the ANSI code page (GBK: 0x81..0xFE).
bool IsAnsiLeadByte(unsigned char byte);

// The text, read in the given code page (CP_ACP for the ANSI one), as UTF-16.
std::wstring WidenFromCodePage(const std::string& text, unsigned codePage);
