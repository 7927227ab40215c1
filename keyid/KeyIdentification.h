#pragma once
// Key identification: the runtime's answer turned into what the dialog shows.
#include "keyid/KeyEnumeration.h"
#include "keyid/KeyIdConversion.h"
#include "keyid/KeyIdRefresh.h"
#include "keyid/KeyQuery.h"
#include "keyid/TextOps.h"

// One query through the process's bound key runtime (g_pKeyRuntime). Windows only.
void EnumerateKeyIds(KeyIdList& keyIds);
