// The stand-in runtime's helper library: genuine, or (STANDIN_PLANTED_HELPER) the copy an
// attacker plants in the current directory or on PATH.
#include <windows.h>

#include <string>

#include "standin/StandInHelper.h"
#include "standin/StandInLog.h"

namespace {

#ifdef STANDIN_PLANTED_HELPER
const char kWhich[] = "planted";
const char kKeyId[] = STANDIN_HELPER_PLANTED_KEY_ID;
#else
const char kWhich[] = "genuine";
const char kKeyId[] = STANDIN_HELPER_GENUINE_KEY_ID;
#endif

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        Record(std::string("helper ") + kWhich + " load");
        Record(std::string("helper ") + kWhich + " loaded-from " + ModulePathOf(instance));
    }
    return TRUE;
}

const char* StandInHelperKeyId()
{
    Record(std::string("helper ") + kWhich + " ran");
    return kKeyId;
}
