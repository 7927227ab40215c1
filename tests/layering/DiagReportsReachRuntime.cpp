// Must not compile: KeyvaneDiag's plain reports reaching runtime/'s Windows part.
#include "diag/Reports.h"
#include "runtime/KeyRuntime.h"
