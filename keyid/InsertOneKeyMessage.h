#pragma once
// The information message that asks for exactly one key, as the message box is given it.
#include <cstddef>

// "请插入（仅插入一只）岚拓加密锁\n\n注意：此工具不适用于加密狗壳上已经有编号的狗" in GBK, the
// code page of the systems it is made for: the one copy of its text, from which every other
// encoding is decoded.
inline constexpr char kInsertOneKeyMessage[] =
    "\xC7\xEB\xB2\xE5\xC8\xEB\xA3\xA8\xBD\xF6\xB2\xE5\xC8\xEB\xD2\xBB\xD6\xBB\xA3\xA9\xE1\xB0\xCD\xD8\xBC\xD3\xC3\xDC\xCB\xF8"
    "\x0A\x0A"
    "\xD7\xA2\xD2\xE2\xA3\xBA\xB4\xCB\xB9\xA4\xBE\xDF\xB2\xBB\xCA\xCA\xD3\xC3\xD3\xDA\xBC\xD3\xC3\xDC\xB9\xB7\xBF\xC7"
    "\xC9\xCF\xD2\xD1\xBE\xAD\xD3\xD0\xB1\xE0\xBA\xC5\xB5\xC4\xB9\xB7";
inline constexpr std::size_t kInsertOneKeyMessageSize = sizeof kInsertOneKeyMessage - 1; // without the NUL
inline constexpr char kInsertOneKeyCaption[] = "";
inline constexpr unsigned kMessageIconInformation = 0x40; // MB_ICONINFORMATION

