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

} // namespace e2e
