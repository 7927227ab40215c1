// The runtime process's own code: the only place in KeyvaneDiag where the vendor's code runs.
#include <cstdlib>

#include "diag/CommandLine.h"
#include "diag/RuntimeProcess.h"
#include "diag/RuntimeProcessChannel.h"
#include "diag/StandardStream.h"
#include "runtime/KeyRuntime.h"
#include "text/WideText.h"

namespace {

RuntimeProcessChannel* g_channel = nullptr;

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
        g_channel->Append(runtime_process_record::Crashed(record->ExceptionCode, module));
    }
    TerminateProcess(GetCurrentProcess(), record->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int RunRuntimeProcess(const std::string& channelText)
{
    RuntimeProcessChannel channel(
        reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoull(channelText.c_str(), nullptr, 10))));
    // The library the parent located, as the dialog beside it would. A handle that leads to no
    // such channel is a person's misuse of the internal option: not a report of any key.
    const std::wstring runtime = WideFromUtf8(ParseRuntimeProcessRecord(channel.Read()).runtimePath);
    if (!channel.Usable() || runtime.empty()) {
        WriteToStandardStream(STD_ERROR_HANDLE, "未知选项：--runtime-process=" + channelText + "\r\n" + UsageText());
        return exit_code::kUsage;
    }
    g_channel = &channel;
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(RecordCrash);

    // The dialog's own loader and binder.
    channel.Append(runtime_process_record::StepBegun("load"));
    DWORD error = ERROR_SUCCESS;
    const bool loaded = !runtime.empty() && LoadKeyRuntimeFrom(runtime, &error);
    channel.Append(runtime_process_record::LoadEnded(loaded, loaded ? 0 : error,
                                                     loaded ? BoundEntryPoints() : std::vector<EntryPointFacts>()));

    // The dialog's query; without a bound runtime or its entries nothing is asked.
    channel.Append(runtime_process_record::StepBegun("query"));
    channel.Append(runtime_process_record::QueryEnded(QueryKeyIdsWith(g_pKeyRuntime)));

    channel.Append(runtime_process_record::StepBegun("unload"));
    UnloadKeyRuntime();
    channel.Append(runtime_process_record::Finished());
    g_channel = nullptr;
    return 0;
}
