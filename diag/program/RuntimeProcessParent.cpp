// The parent's end of the runtime process: starts the child, bounds its time, reads its record.
#include <functional>
#include <memory>

#include "diag/program/RuntimeProcess.h"
#include "diag/program/RuntimeProcessChannel.h"
#include "diag/report/ExtendedPath.h"
#include "runtime/Utf16Text.h"
#include "text/WideText.h"

namespace {

// The path as CreateProcessW takes it also past MAX_PATH (KeyvaneDiag's name is four characters
// longer than the dialog's, so it can lie past the limit where the dialog does not): its short
// form where the volume keeps 8.3 names and that fits (Wine's CreateProcessW finds no program
// by a longer path), else the \\?\ form, which the system takes as it stands.
static_assert(kPathLimit == MAX_PATH, "the limit is the system's");

std::wstring StartablePath(const std::wstring& path)
{
    if (path.size() < kPathLimit) {
        return path;
    }
    const std::wstring extended = AsWide(ExtendedFormOf(AsUtf16(path)));
    if (extended == path) {
        return path; // in the extended form already
    }
    std::wstring shortPath(MAX_PATH + 8, L'\0');
    const DWORD length = GetShortPathNameW(extended.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length > 0 && length < shortPath.size()) {
        const std::wstring plain = AsWide(PlainFormOf(AsUtf16(std::wstring_view(shortPath.data(), length))));
        if (plain.size() < kPathLimit) {
            return plain;
        }
    }
    return extended;
}

// The child's standard handles all lead nowhere: whatever the platform prints about a crash
// cannot reach this program's output.
HANDLE OpenNowhere()
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                       0, nullptr);
}

struct AttributeListDeleter {
    void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const
    {
        DeleteProcThreadAttributeList(list);
        HeapFree(GetProcessHeap(), 0, list);
    }
};
using AttributeList = std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, AttributeListDeleter>;

// Only these handles go to the child.
AttributeList InheritOnly(HANDLE* handles, std::size_t count)
{
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    auto* list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(HeapAlloc(GetProcessHeap(), 0, size));
    if (list == nullptr) {
        return nullptr;
    }
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        HeapFree(GetProcessHeap(), 0, list);
        return nullptr;
    }
    AttributeList owned(list);
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE), nullptr, nullptr)) {
        return nullptr;
    }
    return owned;
}

// The child and whatever it starts end with this program at the latest, also when this one is
// ended from outside; null when the platform offers no such job. What the runtime may do in the
// dialog it may do here: a process it starts with CREATE_BREAKAWAY_FROM_JOB (a service of its
// own, say) leaves the job, as it would leave none in the dialog. No error report's window may
// hold a crashed child, also where the runtime resets its error mode.
HANDLE JobThatEndsWithUs()
{
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

} // namespace

std::wstring OwnPathInFull()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

RuntimeProcessEnd RunRuntimeProcessApart(const std::wstring& runtimePath, unsigned timeoutSeconds,
                                         const std::function<void()>& meanwhile)
{
    RuntimeProcessEnd facts;
    RuntimeProcessChannel channel;
    channel.Append(runtime_process_record::Runtime(Utf8FromWide(runtimePath)));
    const std::wstring program = StartablePath(OwnPathInFull());
    const HANDLE nowhere = OpenNowhere();
    if (!channel.Usable() || program.empty() || nowhere == INVALID_HANDLE_VALUE) {
        facts.startError = !channel.Usable() ? channel.Error() : GetLastError();
        if (nowhere != INVALID_HANDLE_VALUE) {
            CloseHandle(nowhere);
        }
        meanwhile();
        return facts;
    }
    HANDLE inherited[] = {channel.Handle(), channel.OverflowHandle(), nowhere};
    const AttributeList attributes = InheritOnly(inherited, 3);

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nowhere;
    startup.StartupInfo.hStdOutput = nowhere;
    startup.StartupInfo.hStdError = nowhere;
    startup.lpAttributeList = attributes.get();
    std::wstring commandLine =
        L"\"" + program + L"\" --runtime-process=" + std::to_wstring(reinterpret_cast<ULONG_PTR>(channel.Handle()));
    PROCESS_INFORMATION child = {};
    // No console of its own and none shared: the child writes nothing, and a person's console
    // counts only this program.
    const DWORD flags = DETACHED_PROCESS | CREATE_SUSPENDED | (attributes ? EXTENDED_STARTUPINFO_PRESENT : 0);
    // A start can fail for a moment (seen under Wine as ERROR_INTERNAL_ERROR while many programs
    // start at once): one more try, a little later, before the child counts as not started.
    bool started = false;
    DWORD startError = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 2 && !started; ++attempt) {
        if (attempt > 0) {
            Sleep(100);
        }
        started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                 &startup.StartupInfo, &child) != FALSE;
        startError = started ? ERROR_SUCCESS : GetLastError();
    }
    CloseHandle(nowhere);
    if (!started) {
        facts.startError = startError;
        meanwhile();
        return facts;
    }
    facts.started = true;
    HANDLE job = JobThatEndsWithUs();
    if (job != nullptr && !AssignProcessToJobObject(job, child.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    const ULONGLONG resumed = GetTickCount64();

    // The child's start takes most of the run: this program's own work goes in that time.
    meanwhile();
    const ULONGLONG spent = GetTickCount64() - resumed;
    const ULONGLONG timeout = static_cast<ULONGLONG>(timeoutSeconds) * 1000u;
    if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(spent < timeout ? timeout - spent : 0)) == WAIT_TIMEOUT) {
        facts.timedOut = true;
        TerminateProcess(child.hProcess, ERROR_TIMEOUT);
        WaitForSingleObject(child.hProcess, 10000);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    facts.exitCode = exitCode;
    CloseHandle(child.hProcess);
    if (job != nullptr) {
        CloseHandle(job); // ends whatever the child left behind (a crash's debugger, say)
    }

    facts.record = channel.Read();
    facts.recordCut = channel.Cut();
    return facts;
}
