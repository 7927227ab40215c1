#pragma once
// A library of the stand-in runtime's own, as a vendor runtime ships helpers beside it. The
// genuine build names one key; a planted build (same file name, elsewhere) names another and
// records that it ran, so a test sees whose code the runtime got.
#define STANDIN_HELPER_FILE "lthasphelper.dll"
#define STANDIN_HELPER_ENTRY "StandInHelperKeyId"
#define STANDIN_HELPER_GENUINE_KEY_ID "31415926"
#define STANDIN_HELPER_PLANTED_KEY_ID "66666666"

#ifdef STANDIN_BUILDING_HELPER
#define STANDIN_HELPER_API __declspec(dllexport)
#else
#define STANDIN_HELPER_API __declspec(dllimport)
#endif
extern "C" STANDIN_HELPER_API const char* StandInHelperKeyId();
