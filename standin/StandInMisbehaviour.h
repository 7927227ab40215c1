#pragma once
// The stand-in's misbehaving variant (liblthasp-misbehaves.dll): what a broken runtime does
// inside its query or while it is unloaded, chosen by LTHASP_STANDIN_MISBEHAVE as "WHEN:WHAT".
// WHEN is "query" (first thing in hasp_get_info) or "unload" (in DllMain, when FreeLibrary
// unloads it); WHAT is one of:
//   exit-0, exit-3  ExitProcess with that code
//   abort           the C run-time's abort()
//   fastfail        __fastfail, which no exception handler sees
//   null-call       a call through a null function pointer
//   unfiltered-null-call  the same after taking out the process's unhandled-exception filter
//   raise           RaiseException with the code a C++ exception of another compiler has
//   hang            never returns
//   spawn           starts a process of its own that breaks away from any job, as some
//                   runtimes start their service, and waits for it
#define STANDIN_MISBEHAVE_VARIABLE "LTHASP_STANDIN_MISBEHAVE"

// Does what the setting asks for at that moment ("query" or "unload"); nothing otherwise.
void MisbehaveAt(const char* when);
