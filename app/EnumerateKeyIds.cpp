#include "app/EnumerateKeyIds.h"

#include "runtime/KeyRuntime.h"

void EnumerateKeyIds(KeyIdList& keyIds)
{
    EnumerateKeyIdsWith(g_pKeyRuntime, keyIds);
}
