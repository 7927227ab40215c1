// Must not compile: keyid/ reaching runtime/'s Windows part.
#include "keyid/KeyIdentification.h"
#include "runtime/KeyRuntime.h"
