#pragma once
// The log that the stand-in runtime and its helper library share, written through a UTF-16
// name, so that it works in folders whose names the ANSI code page cannot hold.
#include <windows.h>

#include <string>

// Appends one line to the log that LTHASP_STANDIN_LOG names, if any.
void Record(const std::string& line);

// The module's file name as the system holds it, in UTF-8.
std::string ModulePathOf(HMODULE module);
