#pragma once
// The dialog's key enumeration: one query through the process's bound key runtime.
#include "keyid/KeyEnumeration.h"

// Enumerates the attached keys through g_pKeyRuntime, the table that LoadKeyRuntime filled.
void EnumerateKeyIds(KeyIdList& keyIds);
