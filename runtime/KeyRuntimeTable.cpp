#include "runtime/KeyRuntimeApi.h"

KeyRuntimeApi g_keyRuntimeApi = {};
KeyRuntimeApi* g_pKeyRuntime = nullptr;
