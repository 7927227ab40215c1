#pragma once
// Narrow paths are in the ANSI code page; this tells its double-byte characters apart.

// True for a byte that begins a double-byte character of the ANSI code page (GBK: 0x81..0xFE).
bool IsAnsiLeadByte(unsigned char byte);
