#pragma once
// Checks that several end-to-end tests make of what the program shows.
#include "DialogDriver.h"

namespace e2e {

// The one message box: owned by the dialog, empty caption, the text, a single OK button.
void ExpectInsertOneKeyMessage(KeyvaneRun& run, HWND box);
// Presses its OK button and waits until it has gone.
void DismissMessage(KeyvaneRun& run, HWND box);
// Closes the dialog with its close box; the process ends in time with exit code 0.
void ExpectClosesCleanly(KeyvaneRun& run);
// From the start of a run: the dialog opens and its field shows the number (nullptr: the
// information message appears once first, is dismissed, and the field stays empty); no message
// is left; then the dialog closes cleanly.
void ExpectNumberOrMessageThenClose(KeyvaneRun& run, const wchar_t* number);

} // namespace e2e
