// Must not compile: KeyvaneDiag's plain reports reaching runtime/'s Windows part.
#include "diag/report/TextReport.h"
#include "runtime/KeyRuntime.h"
