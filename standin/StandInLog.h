#pragma once
// What the stand-in runtime and its helper library share: their settings and their log. Both
// are read and written through UTF-16 names, so that they work in folders whose names the ANSI
// code page cannot hold.
#include <windows.h>

#include <string>

// The environment setting's value in UTF-8; false when it is not set (an empty one is set).
bool ReadSetting(const char* name, std::string& value);
// The same as UTF-16 text, for settings that name files.
bool ReadWideSetting(const char* name, std::wstring& value);

// Appends one line to the log that LTHASP_STANDIN_LOG names, if any.
void Record(const std::string& line);

// The module's file name as the system holds it, in UTF-8.
std::string ModulePathOf(HMODULE module);
