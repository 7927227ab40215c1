#pragma once
// Checks that several end-to-end tests make of what the program shows. Each is a macro over its
// ...At function, which gives a failure the caller's file and line besides its own (as Wine's
// tests do with their helpers' __LINE__).
#include "DialogDriver.h"

namespace e2e {

// The one message box: owned by the dialog, empty caption, the text, a single OK button.
#define ExpectInsertOneKeyMessage(...) ExpectInsertOneKeyMessageAt(__FILE__, __LINE__, __VA_ARGS__)
void ExpectInsertOneKeyMessageAt(const char* file, int line, KeyvaneRun& run, HWND box);
// Presses its OK button and waits until it has gone.
#define DismissMessage(...) DismissMessageAt(__FILE__, __LINE__, __VA_ARGS__)
void DismissMessageAt(const char* file, int line, KeyvaneRun& run, HWND box);
// Closes the dialog with its close box; the process ends in time with exit code 0.
#define ExpectClosesCleanly(...) ExpectClosesCleanlyAt(__FILE__, __LINE__, __VA_ARGS__)
void ExpectClosesCleanlyAt(const char* file, int line, KeyvaneRun& run);
// From the start of a run: the dialog opens and its field shows the number (nullptr: the
// information message appears once first, is dismissed, and the field stays empty); no message
// is left; then the dialog closes cleanly.
#define ExpectNumberOrMessageThenClose(...) ExpectNumberOrMessageThenCloseAt(__FILE__, __LINE__, __VA_ARGS__)
void ExpectNumberOrMessageThenCloseAt(const char* file, int line, KeyvaneRun& run, const wchar_t* number);

} // namespace e2e
