// A stand-in for the vendor's key runtime, for tests and the demo. It answers key-information
// queries from environment settings and records every call, so tests can see what the program
// did inside its own process.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

#include "standin/StandInLog.h"
#include "standin/StandInSettings.h"
#if defined(STANDIN_IMPORTS_HELPER) || defined(STANDIN_LOADS_HELPER) || defined(STANDIN_LOADS_HELPER_WHILE_LOADING)
#include "standin/StandInHelper.h"
#endif
#if defined(STANDIN_MISBEHAVES)
#include "standin/StandInMisbehaviour.h"
#endif

#define STANDIN_EXPORT extern "C" __declspec(dllexport)

namespace {

const char kDemoVendorCode[] = STANDIN_DEMO_VENDOR_CODE;

std::map<char*, unsigned> g_liveAnswers; // answer -> its sequence number
#ifdef STANDIN_LOADS_HELPER_WHILE_LOADING
HMODULE g_helperLoadedWhileLoading = nullptr; // kept until the process ends
#endif
[[maybe_unused]] unsigned g_answerCount = 0;

// By its UTF-16 name, so that a file in any folder can be read.
bool ReadWholeFile(const std::wstring& path, std::string& content)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        return false;
    }
    content.clear();
    char chunk[4096];
    for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        content.append(chunk, read);
    }
    std::fclose(file);
    return true;
}

std::string AnswerForKeys(const std::string& keyList)
{
    std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<hasp_info>\n";
    std::size_t start = 0;
    while (start <= keyList.size()) {
        std::size_t comma = keyList.find(',', start);
        if (comma == std::string::npos) {
            comma = keyList.size();
        }
        std::string id = keyList.substr(start, comma - start);
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) {
            id.pop_back();
        }
        if (!id.empty()) {
            answer += "  <hasp>\n    <id>" + id + "</id>\n  </hasp>\n";
        }
        start = comma + 1;
    }
    answer += "</hasp_info>\n";
    return answer;
}

// The key reported when no key setting is given: the built-in one, or the one the helper
// library names (imported, or loaded by its bare name at query time, as some runtimes do).
std::string DefaultKeyList()
{
#if defined(STANDIN_IMPORTS_HELPER)
    return StandInHelperKeyId();
#elif defined(STANDIN_LOADS_HELPER)
    const HMODULE helper = LoadLibraryA(STANDIN_HELPER_FILE);
    if (helper == nullptr) {
        Record("helper not found error=" + std::to_string(GetLastError()));
        return "";
    }
    using Entry = const char* (*)();
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(helper, STANDIN_HELPER_ENTRY)));
    const std::string keyList = entry != nullptr ? entry() : "";
    FreeLibrary(helper);
    return keyList;
#elif defined(STANDIN_LOADS_HELPER_WHILE_LOADING)
    using Entry = const char* (*)();
    const auto entry = reinterpret_cast<Entry>(
        reinterpret_cast<void (*)()>(GetProcAddress(g_helperLoadedWhileLoading, STANDIN_HELPER_ENTRY)));
    return entry != nullptr ? entry() : "";
#else
    return STANDIN_DEFAULT_KEY_ID;
#endif
}

// The answer text this query is to give; false for no answer at all.
[[maybe_unused]] bool ComposeAnswer(std::string& answer, std::string& source)
{
    std::string setting;
    if (ReadSetting(STANDIN_NULL_ANSWER_VARIABLE, setting) && setting == "1") {
        source = "null";
        return false;
    }
    std::wstring file;
    if (ReadWideSetting(STANDIN_ANSWER_FILE_VARIABLE, file)) {
        source = "file";
        return ReadWholeFile(file, answer);
    }
    std::string keyList = DefaultKeyList();
    if (ReadWideSetting(STANDIN_KEYS_FILE_VARIABLE, file)) {
        if (!ReadWholeFile(file, keyList)) {
            keyList.clear(); // the key was taken away
        }
    } else if (ReadSetting(STANDIN_KEYS_VARIABLE, setting)) {
        keyList = setting;
    }
    source = "keys=" + keyList;
    answer = AnswerForKeys(keyList);
    return true;
}

// The window functions that the reports on the caller's dialog use, taken from the caller's own
// user32 and gdi32. A vendor runtime does not pull the window libraries into a console program, so
// neither does the stand-in: a caller without them has no dialog to report on.
struct CallerWindowFunctions {
    decltype(&EnumThreadWindows) enumThreadWindows = nullptr;
    decltype(&GetDlgItem) getDlgItem = nullptr;
    decltype(&GetClassNameW) getClassName = nullptr;
    decltype(&SendMessageW) sendMessage = nullptr;
    decltype(&LoadIconW) loadIcon = nullptr;
    decltype(&GetObjectW) getObject = nullptr;

    bool Complete() const { return enumThreadWindows && getDlgItem && getClassName && sendMessage && loadIcon && getObject; }
};

template <typename Entry> void Find(HMODULE module, const char* name, Entry& entry)
{
    entry = module != nullptr ? reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

CallerWindowFunctions WindowFunctionsOfTheCaller()
{
    CallerWindowFunctions functions;
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const HMODULE gdi32 = GetModuleHandleW(L"gdi32.dll");
    Find(user32, "EnumThreadWindows", functions.enumThreadWindows);
    Find(user32, "GetDlgItem", functions.getDlgItem);
    Find(user32, "GetClassNameW", functions.getClassName);
    Find(user32, "SendMessageW", functions.sendMessage);
    Find(user32, "LoadIconW", functions.loadIcon);
    Find(gdi32, "GetObjectW", functions.getObject);
    return functions;
}

// The fields in which two fonts differ, but for their height: "" when only the height differs.
std::string FontDifferencesButHeight(const LOGFONTW& a, const LOGFONTW& b)
{
    std::string differences;
    const auto note = [&differences](bool differ, const char* field) {
        if (differ) {
            differences += (differences.empty() ? "" : ",") + std::string(field);
        }
    };
    note(a.lfWidth != b.lfWidth, "width");
    note(a.lfEscapement != b.lfEscapement || a.lfOrientation != b.lfOrientation, "angle");
    note(a.lfWeight != b.lfWeight, "weight");
    note(a.lfItalic != b.lfItalic || a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut, "style");
    note(a.lfCharSet != b.lfCharSet, "charset");
    note(a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision || a.lfQuality != b.lfQuality,
         "precision");
    note(a.lfPitchAndFamily != b.lfPitchAndFamily, "pitch");
    note(std::wcsncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) != 0, "face");
    return differences;
}

// The font height of a control in a dialog of the calling thread, and how its font differs from
// the dialog's own beyond the height, read where the handles are valid.
[[maybe_unused]] void RecordFieldFont()
{
    std::string setting;
    if (!ReadSetting(STANDIN_FONT_OF_VARIABLE, setting)) {
        return;
    }
    const CallerWindowFunctions window = WindowFunctionsOfTheCaller();
    if (!window.Complete()) {
        Record("field-font none");
        return;
    }
    const int controlId = std::atoi(setting.c_str());
    struct Search {
        const CallerWindowFunctions* window;
        int controlId;
        HWND dialog;
        HWND control;
    } search = {&window, controlId, nullptr, nullptr};
    window.enumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM parameter) -> BOOL {
            auto* found = reinterpret_cast<Search*>(parameter);
            found->dialog = candidate;
            found->control = found->window->getDlgItem(candidate, found->controlId);
            return found->control == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.control == nullptr) {
        Record("field-font none");
        return;
    }
    const auto font = reinterpret_cast<HFONT>(window.sendMessage(search.control, WM_GETFONT, 0, 0));
    LOGFONTW logFont = {};
    if (font == nullptr || window.getObject(font, sizeof logFont, &logFont) == 0) {
        Record("field-font none");
        return;
    }
    Record("field-font-height=" + std::to_string(logFont.lfHeight));
    const auto dialogFont = reinterpret_cast<HFONT>(window.sendMessage(search.dialog, WM_GETFONT, 0, 0));
    LOGFONTW dialogLogFont = {};
    if (dialogFont == nullptr || window.getObject(dialogFont, sizeof dialogLogFont, &dialogLogFont) == 0) {
        Record("dialog-font none");
        return;
    }
    const std::string differences = FontDifferencesButHeight(logFont, dialogLogFont);
    Record(differences.empty() ? "field-font as-dialog-font-but-height" : "field-font differs-from-dialog-font " + differences);
}

// Whether the calling thread's dialog carries the executable's icon of the given id as its big
// and its small icon, read where the handles are valid (another process gets null from
// WM_GETICON under Wine).
[[maybe_unused]] void RecordDialogIcons()
{
    std::string setting;
    if (!ReadSetting(STANDIN_ICONS_VARIABLE, setting)) {
        return;
    }
    const CallerWindowFunctions window = WindowFunctionsOfTheCaller();
    struct Search {
        const CallerWindowFunctions* window;
        HWND dialog;
    } search = {&window, nullptr};
    if (window.Complete()) {
        window.enumThreadWindows(
            GetCurrentThreadId(),
            [](HWND candidate, LPARAM parameter) -> BOOL {
                auto* found = reinterpret_cast<Search*>(parameter);
                wchar_t className[16] = {};
                found->window->getClassName(candidate, className, 16);
                if (std::wcscmp(className, L"#32770") != 0) {
                    return TRUE;
                }
                found->dialog = candidate;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
    }
    if (search.dialog == nullptr) {
        Record("dialog-icons no-dialog");
        return;
    }
    // LoadIconW shares its icons: loading the same one again gives the handle the program got.
    const int iconId = std::atoi(setting.c_str());
    const HICON executableIcon = window.loadIcon(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId));
    const auto describe = [&](LRESULT icon) -> std::string {
        if (icon == 0) {
            return "none";
        }
        if (executableIcon != nullptr && reinterpret_cast<HICON>(icon) == executableIcon) {
            return "exe-icon-" + setting;
        }
        return "other";
    };
    Record("dialog-icons big=" + describe(window.sendMessage(search.dialog, WM_GETICON, ICON_BIG, 0)) +
           " small=" + describe(window.sendMessage(search.dialog, WM_GETICON, ICON_SMALL, 0)));
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        Record("load");
        // Which copy was loaded, by the name the system holds for it.
        Record("loaded-from " + ModulePathOf(instance));
#ifdef STANDIN_LOADS_HELPER_WHILE_LOADING
        // As some runtimes do: the helper by its bare name while the runtime itself is being
        // loaded; without it the runtime refuses to load.
        g_helperLoadedWhileLoading = LoadLibraryA(STANDIN_HELPER_FILE);
        if (g_helperLoadedWhileLoading == nullptr) {
            Record("helper not found while loading error=" + std::to_string(GetLastError()));
            return FALSE;
        }
#endif
    } else if (reason == DLL_PROCESS_DETACH) {
        Record(reserved == nullptr ? "unload" : "unload at-exit");
#if defined(STANDIN_MISBEHAVES)
        if (reserved == nullptr) {
            MisbehaveAt("unload");
        }
#endif
    }
    return TRUE;
}

// Never called by the program; present because the real runtime has them.
STANDIN_EXPORT unsigned hasp_login(unsigned, const char*, unsigned*) { return 1; }
STANDIN_EXPORT unsigned hasp_logout(unsigned) { return 1; }
STANDIN_EXPORT unsigned hasp_read(unsigned, unsigned, unsigned, unsigned, void*) { return 1; }
STANDIN_EXPORT unsigned hasp_write(unsigned, unsigned, unsigned, unsigned, const void*) { return 1; }

#ifndef STANDIN_WITHOUT_GET_INFO
STANDIN_EXPORT unsigned hasp_get_info(const char* scope, const char* format, const char* vendorCode, char** info)
{
    RecordFieldFont();
    RecordDialogIcons();
#if defined(STANDIN_MISBEHAVES)
    MisbehaveAt("query");
#endif
#if defined(STANDIN_CRASHES_IN_QUERY)
    // As a broken runtime does: an access violation inside the query.
    Record("query crashes");
    int* volatile nowhere = nullptr;
    *nowhere = 1;
#elif defined(STANDIN_NEVER_ANSWERS)
    // As a stalled USB query does: it never returns.
    Record("query stalls");
    for (;;) {
        Sleep(INFINITE);
    }
#endif
    if (info == nullptr) {
        Record("query without answer pointer");
        return 501;
    }
    if (*info != nullptr) {
        Record("query with answer pointer not null");
    }
    if (vendorCode == nullptr || std::strcmp(vendorCode, kDemoVendorCode) != 0) {
        Record("query vendor-code-mismatch");
        *info = nullptr;
        return STANDIN_INVALID_VENDOR_CODE_STATUS;
    }
    Record(std::string("query scope=") + (scope ? scope : "(null)"));
    Record(std::string("query format=") + (format ? format : "(null)"));

    std::string status;
    const unsigned statusCode = ReadSetting(STANDIN_STATUS_VARIABLE, status) ? std::strtoul(status.c_str(), nullptr, 0) : 0;
    std::string answer;
    std::string source;
    if (!ComposeAnswer(answer, source)) {
        *info = nullptr;
        Record("answer null " + source + " status=" + std::to_string(statusCode));
        return statusCode;
    }
    char* text = static_cast<char*>(std::malloc(answer.size() + 1));
    if (text == nullptr) {
        *info = nullptr;
        Record("answer null out-of-memory");
        return 3;
    }
    std::memcpy(text, answer.data(), answer.size());
    text[answer.size()] = '\0';
    *info = text;
    const unsigned sequence = ++g_answerCount;
    g_liveAnswers[text] = sequence;
    Record("answer #" + std::to_string(sequence) + " " + source + " status=" + std::to_string(statusCode));
    return statusCode;
}
#endif

#ifndef STANDIN_WITHOUT_FREE
STANDIN_EXPORT void hasp_free(char* info)
{
    const auto live = g_liveAnswers.find(info);
    if (live == g_liveAnswers.end()) {
        Record(info == nullptr ? "free null" : "free unknown");
        return;
    }
    Record("free #" + std::to_string(live->second));
    g_liveAnswers.erase(live);
    std::free(info);
}
#endif
