// The runtime process's own code: the only place in KeyvaneDiag where the vendor's code runs.
#include <cstdlib>
#include <cwchar>

#include "diag/program/RuntimeProcess.h"
#include "diag/program/RuntimeProcessChannel.h"
#include "diag/program/StandardStream.h"
#include "diag/report/CommandLine.h"
#include "diag/report/Verdict.h"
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

wchar_t g_modulePath[32768];
wchar_t g_windowsFolder[MAX_PATH + 1];
std::size_t g_windowsFolderLength = 0;

// The module that holds the address; null when none does (a call through a null pointer lands
// at 0, which GetModuleHandleExW would take for "this program").
HMODULE ModuleAt(DWORD64 address)
{
    HMODULE holder = nullptr;
    if (address == 0 || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                            reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(address)), &holder)) {
        return nullptr;
    }
    return holder;
}

const wchar_t* ModulePath(HMODULE module)
{
    const DWORD length = GetModuleFileNameW(module, g_modulePath, 32768);
    return length > 0 && length < 32768 ? g_modulePath : nullptr;
}

// A library of the system's (under the Windows folder) other than the runtime: its code fails
// where a caller handed it something wrong, or raises what a caller asked it to raise.
bool SystemLibrary(HMODULE module)
{
    if (module == g_hKeyRuntime || g_windowsFolderLength == 0) {
        return false;
    }
    const wchar_t* path = ModulePath(module);
    return path != nullptr && _wcsnicmp(path, g_windowsFolder, g_windowsFolderLength) == 0;
}

// Eight bytes at the address can be read: committed memory, readable and not a guard page.
bool Readable(DWORD64 address)
{
    MEMORY_BASIC_INFORMATION memory = {};
    if (address == 0 || VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<ULONG_PTR>(address)), &memory, sizeof memory) == 0) {
        return false;
    }
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                           PAGE_EXECUTE_WRITECOPY;
    const auto end = reinterpret_cast<DWORD64>(memory.BaseAddress) + memory.RegionSize;
    return memory.State == MEM_COMMIT && (memory.Protect & readable) != 0 && (memory.Protect & PAGE_GUARD) == 0 &&
           address + sizeof(DWORD64) <= end;
}

// The module whose code caused the exception: walking out from where it happened, the first
// frame in a module that is not the system's. A call through a null pointer has no module of
// its own: its caller's counts; RaiseException's frames are the system's: its caller's count.
HMODULE CausingModule(const CONTEXT& faulting)
{
    CONTEXT context = faulting;
    for (int frame = 0; frame < 64 && (frame == 0 || context.Rip != 0); ++frame) {
        const HMODULE module = ModuleAt(context.Rip);
        if (module != nullptr && !SystemLibrary(module)) {
            return module;
        }
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = module != nullptr ? RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr) : nullptr;
        if (function != nullptr) {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &establisher, nullptr);
        } else {
            // A leaf, or no code at all: the return address is on top of the stack.
            if (!Readable(context.Rsp)) {
                return nullptr;
            }
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += sizeof(DWORD64);
        }
    }
    return nullptr;
}

// Records the exception and the module that caused it, then ends the process with its code,
// before the platform's debugger can start and print over anyone's output.
LONG WINAPI RecordCrash(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    std::string module;
    if (const HMODULE cause = CausingModule(*exception->ContextRecord)) {
        if (const wchar_t* path = ModulePath(cause)) {
            module = Utf8FromWide(path);
        }
    }
    if (g_channel != nullptr) {
        g_channel->Append(runtime_process_record::Crashed(record->ExceptionCode, module));
    }
    TerminateProcess(GetCurrentProcess(), record->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Seen first for every exception, handled or not: puts the crash filter back where the runtime
// took it out (set none), so that an exception nobody handles is still recorded, rather than
// handed to the system's debugger, which holds the process (Wine's winedbg does). A filter the
// runtime set of its own stays.
LONG CALLBACK KeepTheCrashFilter(EXCEPTION_POINTERS*)
{
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(RecordCrash);
    if (previous != nullptr && previous != RecordCrash) {
        SetUnhandledExceptionFilter(previous);
    }
    return EXCEPTION_CONTINUE_SEARCH;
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
    const UINT folderLength = GetSystemWindowsDirectoryW(g_windowsFolder, MAX_PATH);
    if (folderLength > 0 && folderLength < MAX_PATH) {
        if (g_windowsFolder[folderLength - 1] != L'\\') {
            g_windowsFolder[folderLength] = L'\\';
            g_windowsFolder[folderLength + 1] = L'\0';
        }
        g_windowsFolderLength = wcslen(g_windowsFolder);
    }
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(RecordCrash);
    AddVectoredExceptionHandler(1, KeepTheCrashFilter);

    // The dialog's own loader and binder.
    channel.Append(runtime_process_record::StepBegun(RuntimeStep::Load));
    DWORD error = ERROR_SUCCESS;
    const bool loaded = !runtime.empty() && LoadKeyRuntimeFrom(runtime, &error);
    channel.Append(runtime_process_record::LoadEnded(loaded, loaded ? 0 : error,
                                                     loaded ? BoundEntryPoints() : std::vector<EntryPointFacts>()));

    // The dialog's query; without a bound runtime or its entries nothing is asked.
    channel.Append(runtime_process_record::StepBegun(RuntimeStep::Query));
    channel.Append(runtime_process_record::QueryEnded(QueryKeyIds(g_pKeyRuntime)));

    channel.Append(runtime_process_record::StepBegun(RuntimeStep::Unload));
    UnloadKeyRuntime();
    channel.Append(runtime_process_record::Finished());
    g_channel = nullptr;
    return 0;
}
