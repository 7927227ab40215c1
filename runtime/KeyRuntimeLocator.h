#pragma once
// Which file this program loads as the key runtime: the one rule (runtime/KeyRuntimeLocation.h)
// over what this process's system says.
#include "runtime/KeyRuntimeLocation.h"

// As the dialog looks: beside the executable when an entry exists there, else under the install
// root, whose candidate is formed only then.
KeyRuntimeLocation LocateKeyRuntime();
