#pragma once
// The dialog's way to the key number, step by step, with the dialog's own code.
#include "diag/Diagnosis.h"

// Locates, loads and binds the runtime as the dialog does, queries it once, releases the answer
// and unloads the runtime again.
DiagnosisFacts ProbeKeyRuntime();
