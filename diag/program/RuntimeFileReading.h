#pragma once
// What support asks about the runtime's file, read as a file: none of its code runs.
#include <string>

#include "diag/report/DiagnosisFacts.h"

// The file at the loader's path, read once from front to back in pieces of a fixed size, so
// that memory does not grow with the file: its size, the system's SHA-256 of it (BCrypt), its
// machine type (from the bytes that pass), the fixed file version the system's version
// functions read from it (they map it as data), and its signature as the system judges it. A
// failure to read any of it is a fact of its own; none ends the report.
RuntimeFileFacts ReadRuntimeFile(const std::wstring& path);
