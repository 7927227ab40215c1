#include "WinTestSupport.h"

#include <tlhelp32.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wintest {

std::wstring Widen(const std::string& text, UINT codePage)
{
    if (text.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text, UINT codePage)
{
    if (text.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(length, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring ProgramDirectory()
{
    wchar_t buffer[32768] = {};
    GetModuleFileNameW(nullptr, buffer, 32768);
    std::wstring path(buffer);
    return path.substr(0, path.rfind(L'\\') + 1);
}

std::wstring ExtendedPath(const std::wstring& path)
{
    // Paths of MAX_PATH and more need the \\?\ form for the file functions.
    if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) {
        return path;
    }
    return L"\\\\?\\" + path;
}

void CreateDirectories(const std::wstring& path)
{
    for (std::size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
        CreateDirectoryW(ExtendedPath(path.substr(0, at)).c_str(), nullptr);
    }
    CreateDirectoryW(ExtendedPath(path).c_str(), nullptr);
}

void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(ExtendedPath(path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                SetFileAttributesW(ExtendedPath(child).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(ExtendedPath(child).c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(ExtendedPath(path).c_str());
}

TempTree::TempTree(const std::wstring& label)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static unsigned counter = 0;
    root_ = std::wstring(temp) + L"kv-" + label + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    RemoveTree(root_);
    CreateDirectories(root_);
}

TempTree::~TempTree()
{
    RemoveTree(root_);
}

std::wstring TempTree::Path(const std::wstring& relative) const
{
    return relative.empty() ? root_ : root_ + L"\\" + relative;
}

std::wstring TempTree::MakeDirectory(const std::wstring& relative) const
{
    const std::wstring path = Path(relative);
    CreateDirectories(path);
    return path;
}

std::wstring TempTree::CopyIn(const std::wstring& source, const std::wstring& relative) const
{
    const std::wstring target = Path(relative);
    CreateDirectories(target.substr(0, target.rfind(L'\\')));
    CopyFileW(ExtendedPath(source).c_str(), ExtendedPath(target).c_str(), FALSE);
    return target;
}

std::wstring TempTree::Write(const std::wstring& relative, const std::string& bytes) const
{
    const std::wstring target = Path(relative);
    CreateDirectories(target.substr(0, target.rfind(L'\\')));
    std::ofstream file(std::filesystem::path(ExtendedPath(target)), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return target;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes)
{
    std::ifstream file(std::filesystem::path(ExtendedPath(path)), std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    bytes = content.str();
    return true;
}

std::vector<std::string> ReadLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        return lines;
    }
    std::istringstream stream(bytes);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(ExtendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The current environment with the settings applied, as a sorted block.
std::wstring EnvironmentBlock(const LaunchSettings& settings)
{
    std::map<std::wstring, std::wstring> variables;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        const std::size_t equals = text.find(L'=', 1);
        if (equals != std::wstring::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    FreeEnvironmentStringsW(block);
    for (const std::wstring& name : settings.removedVariables) {
        variables.erase(name);
    }
    for (const auto& [name, value] : settings.environment) {
        variables[name] = value;
    }
    std::wstring result;
    for (const auto& [name, value] : variables) {
        result += name + L"=" + value;
        result += L'\0';
    }
    result += L'\0';
    return result;
}

} // namespace

Process::Process(const LaunchSettings& settings)
{
    std::wstring commandLine = L"\"" + settings.program + L"\"";
    if (!settings.arguments.empty()) {
        commandLine += L" " + settings.arguments;
    }
    std::wstring environment = EnvironmentBlock(settings);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    const bool redirected = !settings.standardOutputFile.empty() || !settings.standardErrorFile.empty() ||
                            !settings.standardOutputDevice.empty() || settings.standardOutputClosed;
    HANDLE output = INVALID_HANDLE_VALUE;
    HANDLE error = INVALID_HANDLE_VALUE;
    if (redirected) {
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        const auto create = [&inheritable](const std::wstring& path) {
            return path.empty() ? INVALID_HANDLE_VALUE
                                : CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        if (!settings.standardOutputDevice.empty()) {
            output = CreateFileW(settings.standardOutputDevice.c_str(),
                                 settings.standardOutputReadOnly ? GENERIC_READ : GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        } else if (!settings.standardOutputClosed) {
            output = create(settings.standardOutputFile);
        }
        error = create(settings.standardErrorFile);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = settings.standardOutputClosed ? nullptr : output;
        startup.hStdError = error;
    }
    if (!CreateProcessRetried(settings.program, commandLine, redirected ? TRUE : FALSE, CREATE_UNICODE_ENVIRONMENT,
                              environment.data(), settings.workingDirectory.empty() ? nullptr : settings.workingDirectory.c_str(),
                              &startup, &info_)) {
        startError_ = GetLastError();
        info_ = {};
    }
    for (HANDLE file : {output, error}) {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
}

Process::Process(DWORD processId)
{
    info_.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, processId);
    info_.dwProcessId = info_.hProcess != nullptr ? processId : 0;
    if (info_.hProcess == nullptr) {
        startError_ = GetLastError();
    }
}

namespace {

// The first running process with that file name whose full image path is at least minimumLength long.
DWORD FindProcessWithImagePathOf(const std::wstring& exeName, DWORD minimumLength)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, exeName.c_str()) != 0) {
            continue;
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        std::wstring image(32768, L'\0');
        DWORD length = static_cast<DWORD>(image.size());
        if (QueryFullProcessImageNameW(process, 0, image.data(), &length) && length >= minimumLength) {
            found = entry.th32ProcessID;
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

} // namespace

DWORD FindProcessWithLongImagePath(const std::wstring& exeName)
{
    return FindProcessWithImagePathOf(exeName, MAX_PATH);
}

DWORD FindProcess(const std::wstring& exeName)
{
    return FindProcessWithImagePathOf(exeName, 0);
}

std::string UnixPathOf(const std::wstring& path)
{
    using UnixFileName = char* (*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) {
        return {};
    }
    char* unixPath = toUnix(path.c_str());
    if (unixPath == nullptr) {
        return {};
    }
    std::string result(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

Process::~Process()
{
    if (info_.hProcess != nullptr) {
        Kill();
        if (info_.hThread != nullptr) {
            CloseHandle(info_.hThread);
        }
        CloseHandle(info_.hProcess);
    }
}

bool Process::Wait(DWORD milliseconds, DWORD* exitCode)
{
    if (info_.hProcess == nullptr || WaitForSingleObject(info_.hProcess, milliseconds) != WAIT_OBJECT_0) {
        return false;
    }
    if (exitCode != nullptr) {
        GetExitCodeProcess(info_.hProcess, exitCode);
    }
    return true;
}

bool Process::Running()
{
    return info_.hProcess != nullptr && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

void Process::Kill()
{
    if (Running()) {
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, 5000);
    }
}

bool CreateProcessRetried(const std::wstring& program, std::wstring& commandLine, BOOL inheritHandles, DWORD flags,
                          void* environment, const wchar_t* directory, STARTUPINFOW* startup, PROCESS_INFORMATION* info)
{
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, inheritHandles, flags, environment, directory,
                           startup, info)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == kAttempts) {
            SetLastError(error);
            return false;
        }
        std::printf("starting %s failed with ERROR_INTERNAL_ERROR (attempt %d of %d); trying again\n",
                    Narrow(program, CP_UTF8).c_str(), attempt, kAttempts);
        std::fflush(stdout);
        Sleep(200 * attempt);
    }
}

bool RunToEnd(const LaunchSettings& settings, DWORD milliseconds, DWORD* exitCode)
{
    Process process(settings);
    return process.Wait(milliseconds, exitCode);
}

} // namespace wintest
