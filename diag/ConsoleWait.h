#pragma once
// A console that KeyvaneDiag opened for itself (double-clicked) closes when it ends: there it
// waits for a key, so that the report can be read.

// True when standard input and output are a console and this program is the only process on it.
// Started from a command prompt (the prompt shares the console) or redirected, false.
bool AloneOnItsConsole();

// Says so on the console and waits for a key.
void WaitForAKey();
