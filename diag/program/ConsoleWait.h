#pragma once
// A console that KeyvaneDiag opened for itself (double-clicked) closes when it ends: there it
// waits for a key, so that the report can be read.

// True when standard input and output are a console, this program is the only process on it,
// and a person can see it: its window exists and is visible. Started from a command prompt (the
// prompt shares the console), redirected, without a console window (CREATE_NO_WINDOW) or on a
// hidden one (a hidden scheduled task, Start-Process -WindowStyle Hidden), false.
bool AloneOnAVisibleConsole();

// Says so on the console and waits for a key.
void WaitForAKey();
