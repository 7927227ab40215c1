#pragma once
// The dialog's way to the key number, step by step, with the dialog's own code.
#include "diag/report/DiagnosisFacts.h"

// Locates the runtime as the dialog does; a child process loads and binds it, queries it once,
// releases the answer and unloads it again, within the timeout.
DiagnosisFacts DiagnoseKeyRuntime(unsigned timeoutSeconds);
