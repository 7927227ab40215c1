#include "runtime/KeyRuntimeLocator.h"

#include "runtime/AppPath.h"

KeyRuntimeLocation LocateKeyRuntime()
{
    return LocateKeyRuntimeWith(ThisProgramsSystem(), KeyRuntimeLookup::AsTheDialog);
}
