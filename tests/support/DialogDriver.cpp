#include "DialogDriver.h"

#include "keyid/KeyIdRefresh.h"
#include "standin/StandInSettings.h"

#include <algorithm>
#include <map>
#include <cstring>

using namespace wintest;

namespace e2e {

namespace {

const wchar_t* LibraryFile(Runtime runtime)
{
    switch (runtime) {
    case Runtime::StandIn:
        return L"liblthasp.dll";
    case Runtime::WithoutFree:
        return L"liblthasp-no-free.dll";
    case Runtime::WithoutGetInfo:
        return L"liblthasp-no-get-info.dll";
    case Runtime::OtherArchitecture:
        return L"liblthasp.dll";
    case Runtime::WithItsOwnLibrary:
    case Runtime::WithoutItsOwnLibrary:
        return L"liblthasp-with-helper.dll";
    case Runtime::CrashesInQuery:
        return L"liblthasp-crashes.dll";
    case Runtime::NeverAnswers:
        return L"liblthasp-never-answers.dll";
    case Runtime::None:
    case Runtime::NotALibrary:
        break;
    }
    return nullptr;
}

// The PE image marked as built for 32-bit x86, which a 64-bit process cannot load.
std::string AsX86Image(std::string image)
{
    DWORD peHeader = 0;
    std::memcpy(&peHeader, image.data() + 0x3C, sizeof peHeader);
    const WORD machine = IMAGE_FILE_MACHINE_I386;
    std::memcpy(image.data() + peHeader + 4, &machine, sizeof machine);
    return image;
}

// Every setting of the stand-in that a run may give; the others are removed.
const wchar_t* const kStandInSettings[] = {
    L"" STANDIN_KEYS_VARIABLE,        L"" STANDIN_KEYS_FILE_VARIABLE, L"" STANDIN_ANSWER_FILE_VARIABLE,
    L"" STANDIN_NULL_ANSWER_VARIABLE, L"" STANDIN_STATUS_VARIABLE,    L"" STANDIN_FONT_OF_VARIABLE,
    L"" STANDIN_ICONS_VARIABLE,
};

struct WindowSearch {
    DWORD processId;
    HWND owner;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialogs(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == search->processId && ClassName(window) == L"#32770" && GetWindow(window, GW_OWNER) == search->owner) {
        search->found.push_back(window);
    }
    return TRUE;
}

} // namespace

Launch WithKeys(const std::wstring& keys)
{
    Launch launch;
    launch.settings[L"" STANDIN_KEYS_VARIABLE] = keys;
    return launch;
}

KeyvaneRun::KeyvaneRun(const Launch& launch, const std::wstring& label) : tree_(label)
{
    const std::wstring here = ProgramDirectory();
    const std::wstring exe = tree_.CopyIn(here + launch.programBuild, launch.executable);
    const std::wstring besideExe = launch.executable.substr(0, launch.executable.rfind(L'\\') + 1) + L"liblthasp.dll";
    if (const wchar_t* library = LibraryFile(launch.runtime)) {
        tree_.CopyIn(here + library, besideExe);
    }
    if (launch.runtime == Runtime::NotALibrary) {
        tree_.Write(besideExe, "MZ? no, this is a text file\r\n");
    }
    if (launch.runtime == Runtime::OtherArchitecture) {
        std::string image;
        ReadFileBytes(here + L"liblthasp.dll", image);
        tree_.Write(besideExe, AsX86Image(image));
    }
    if (launch.runtime == Runtime::WithItsOwnLibrary) {
        tree_.CopyIn(here + L"lthasphelper.dll", besideExe.substr(0, besideExe.rfind(L'\\') + 1) + L"lthasphelper.dll");
    }
    for (const std::wstring& copy : launch.standInCopies) {
        tree_.CopyIn(here + L"liblthasp.dll", copy);
    }
    for (const auto& [built, destination] : launch.builtCopies) {
        tree_.CopyIn(here + built, destination);
    }
    LaunchSettings settings;
    settings.program = exe;
    settings.workingDirectory = launch.workingDirectory.empty() ? tree_.Root() : tree_.MakeDirectory(launch.workingDirectory);
    settings.environment = launch.settings;
    if (!launch.pathFolders.empty()) {
        std::wstring path;
        for (const std::wstring& folder : launch.pathFolders) {
            path += tree_.MakeDirectory(folder) + L";";
        }
        wchar_t inherited[32768] = {};
        GetEnvironmentVariableW(L"PATH", inherited, 32768);
        settings.environment[L"PATH"] = path + inherited;
    }
    if (launch.answer) {
        settings.environment[L"" STANDIN_ANSWER_FILE_VARIABLE] = tree_.Write(L"answer.xml", *launch.answer);
    }
    settings.environment[L"" STANDIN_LOG_VARIABLE] = tree_.Path(L"runtime-log.txt");
    for (const wchar_t* name : kStandInSettings) {
        if (settings.environment.count(name) == 0) {
            settings.removedVariables.push_back(name);
        }
    }
    settings.arguments = launch.arguments;
    if (launch.captureOutput) {
        settings.standardOutputFile = tree_.Path(L"stdout.txt");
        settings.standardErrorFile = tree_.Path(L"stderr.txt");
        if (!launch.standardOutputDevice.empty()) {
            settings.standardOutputDevice = launch.standardOutputDevice.find(L':') != std::wstring::npos
                                                ? launch.standardOutputDevice
                                                : tree_.Write(launch.standardOutputDevice, "");
        }
        settings.standardOutputReadOnly = launch.standardOutputReadOnly;
        settings.standardOutputClosed = launch.standardOutputClosed;
    }
    process_ = std::make_unique<wintest::Process>(settings);
    logPath_ = tree_.Path(L"runtime-log.txt");
}

std::string KeyvaneRun::StandardOutput() const
{
    std::string bytes;
    ReadFileBytes(tree_.Path(L"stdout.txt"), bytes);
    return bytes;
}

std::string KeyvaneRun::StandardError() const
{
    std::string bytes;
    ReadFileBytes(tree_.Path(L"stderr.txt"), bytes);
    return bytes;
}

KeyvaneRun::KeyvaneRun(DWORD processId, const std::wstring& logPath)
    : tree_(L"attached"), process_(std::make_unique<wintest::Process>(processId)), logPath_(logPath)
{
}

KeyvaneRun::~KeyvaneRun()
{
    process_.reset(); // ends the program before its directory goes
}

HWND KeyvaneRun::WaitForDialog()
{
    WaitUntil([this] {
        WindowSearch search = {process_->Id(), nullptr, {}};
        EnumWindows(&CollectDialogs, reinterpret_cast<LPARAM>(&search));
        dialog_ = search.found.empty() ? nullptr : search.found.front();
        return dialog_ != nullptr || !process_->Running();
    });
    return dialog_;
}

HWND KeyvaneRun::WaitForShownDialog(DWORD milliseconds)
{
    if (dialog_ == nullptr && WaitForDialog() == nullptr) {
        return nullptr;
    }
    if (!WaitUntil([this] { return IsWindowVisible(dialog_) != FALSE; }, milliseconds)) {
        return nullptr;
    }
    Settle(dialog_);
    return dialog_;
}

std::vector<HWND> KeyvaneRun::OwnedMessageBoxes() const
{
    WindowSearch search = {process_->Id(), dialog_, {}};
    if (dialog_ != nullptr) {
        EnumWindows(&CollectDialogs, reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

HWND KeyvaneRun::WaitForMessageBox(DWORD milliseconds)
{
    HWND box = nullptr;
    WaitUntil(
        [&] {
            const std::vector<HWND> boxes = OwnedMessageBoxes();
            box = boxes.empty() ? nullptr : boxes.front();
            return box != nullptr && IsWindowVisible(box);
        },
        milliseconds);
    return box;
}

std::vector<std::string> KeyvaneRun::RuntimeLog() const
{
    return ReadLines(logPath_);
}

int KeyvaneRun::CountLog(const std::string& line) const
{
    const std::vector<std::string> log = RuntimeLog();
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

std::string KeyvaneRun::AnswerReleaseFaults() const
{
    std::map<std::string, int> frees; // "#n" -> releases
    std::string faults;
    for (const std::string& line : RuntimeLog()) {
        if (line.rfind("answer #", 0) == 0) {
            frees.emplace(line.substr(7, line.find(' ', 7) - 7), 0);
        } else if (line.rfind("free #", 0) == 0) {
            const auto answer = frees.find(line.substr(5));
            if (answer == frees.end()) {
                faults += line + " of no answer; ";
            } else {
                ++answer->second;
            }
        } else if (line.rfind("free ", 0) == 0) {
            faults += line + "; ";
        }
    }
    for (const auto& [answer, count] : frees) {
        if (count != 1) {
            faults += "answer " + answer + " released " + std::to_string(count) + " times; ";
        }
    }
    return faults;
}

int KeyvaneRun::Queries() const
{
    const std::vector<std::string> log = RuntimeLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("query scope=", 0) == 0 || line == "query vendor-code-mismatch";
    }));
}

std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &length);
    return std::wstring(text);
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(25);
    }
    return true;
}

void Settle(HWND window)
{
    // A posted message is handled in order behind what was posted before it; a sent one is not,
    // so a round trip of a posted no-op and then a short wait lets the queue drain.
    PostMessageW(window, WM_NULL, 0, 0);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    Sleep(300);
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

void PostKey(HWND window, UINT virtualKey)
{
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    PostMessageW(window, WM_KEYDOWN, virtualKey, 1 | (scanCode << 16));
    PostMessageW(window, WM_KEYUP, virtualKey, 1 | (scanCode << 16) | (3u << 30));
}

namespace {

// Bytes that are not GBK give a text that no message box shows, so every comparison with it fails.
std::wstring DecodeGbk(const char* text)
{
    const int units = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (units <= 0) {
        return L"<not valid GBK, error " + std::to_wstring(GetLastError()) + L">";
    }
    std::wstring decoded(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text, -1, decoded.data(), units);
    decoded.pop_back(); // the terminating NUL, which the count includes
    return decoded;
}

} // namespace

const std::wstring& InsertOneKeyText()
{
    static const std::wstring text = DecodeGbk(kInsertOneKeyMessage);
    return text;
}

} // namespace e2e
