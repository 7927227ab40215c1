#pragma once
// The forms of a long path that the system takes past MAX_PATH. Plain C++ on UTF-16 text.
#include <string>
#include <string_view>

#include "runtime/KeyRuntimeLocation.h" // kPathLimit: a path that long or longer needs its extended form

// The extended form of a path: "\\?\" before a drive's path, "\\?\UNC\" in place of a share's
// leading "\\"; a path in that form already stays as it is.
std::u16string ExtendedFormOf(std::u16string_view path);

// The plain form of a path that may be in the extended form: the other way round.
std::u16string PlainFormOf(std::u16string_view path);
