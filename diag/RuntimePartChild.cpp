// The child's end of the runtime's part: the only place in KeyvaneDiag where the vendor's code runs.
#include <cstdlib>

#include "diag/ProbeChannel.h"
#include "diag/RuntimePart.h"
#include "runtime/KeyRuntime.h"
#include "text/WideText.h"

namespace {

ProbeChannel* g_channel = nullptr;

std::vector<EntryPointFacts> BoundEntryPoints()
{
    std::vector<EntryPointFacts> entryPoints;
    ForEachKeyRuntimeEntryPoint(g_keyRuntimeApi, [&](const char* name, const auto& member) {
        entryPoints.push_back({name, member != nullptr});
    });
    return entryPoints;
}

// Records the exception and where it happened, then ends the process with its code, before
// the platform's debugger can start and print over anyone's output.
LONG WINAPI RecordCrash(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    static wchar_t modulePath[32768];
    std::string module;
    HMODULE holder = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(record->ExceptionAddress), &holder)) {
        const DWORD length = GetModuleFileNameW(holder, modulePath, 32768);
        if (length > 0 && length < 32768) {
            module = Utf8FromWide(std::wstring(modulePath, length));
        }
    }
    if (g_channel != nullptr) {
        g_channel->Append(probe_record::Crashed(record->ExceptionCode, module));
    }
    TerminateProcess(GetCurrentProcess(), record->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int RunRuntimePart(const std::string& channelText)
{
    ProbeChannel channel(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoull(channelText.c_str(), nullptr, 10))));
    if (!channel.Usable()) {
        return 1;
    }
    g_channel = &channel;
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(RecordCrash);

    // The dialog's own way: its locator from this same executable's path, its loader and binder.
    channel.Append(probe_record::StepBegun("load"));
    const KeyRuntimeLocation location = LocateKeyRuntime();
    DWORD error = ERROR_SUCCESS;
    const bool loaded = !location.chosen.empty() && LoadKeyRuntimeFrom(location.chosen, &error);
    channel.Append(probe_record::LoadEnded(loaded, loaded ? 0 : error, loaded ? BoundEntryPoints() : std::vector<EntryPointFacts>()));

    // The dialog's query; without a bound runtime or its entries nothing is asked.
    channel.Append(probe_record::StepBegun("query"));
    channel.Append(probe_record::QueryEnded(QueryKeyIdsWith(g_pKeyRuntime)));

    channel.Append(probe_record::StepBegun("unload"));
    UnloadKeyRuntime();
    channel.Append(probe_record::Finished());
    g_channel = nullptr;
    return 0;
}
