#pragma once
// The inserts of the system's text for a loader error ("%1") named as the file, where the
// library's path could not fill them. Plain C++.
#include <string>
#include <string_view>

// The text with each insert ("%1" to "%99") said as "该文件", and the file it speaks of named
// behind it; never a bare "%1". Both in UTF-8.
std::string WithInsertsNamedAsTheFile(std::string_view bare, std::string_view path);
