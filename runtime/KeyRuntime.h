#pragma once
// Finding, loading, binding and releasing the key runtime library (liblthasp.dll): the one
// header that the rest of the program includes for it.
#include "runtime/AppPath.h"           // where the program lives
#include "runtime/KeyRuntimeApi.h"     // the entry points
#include "runtime/KeyRuntimeBinder.h"  // loading and binding, the process-wide table
#include "runtime/KeyRuntimeLocator.h" // which file is loaded
