#include "diag/Probe.h"

#include <cwctype>

#include "diag/RuntimePart.h"
#include "text/WideText.h"
#include "keyid/VendorCode.h"
#include "runtime/KeyRuntime.h"

namespace {

ExecutableFacts ReadExecutable()
{
    const ModuleFileName name = ReadModuleFileName(nullptr);
    ExecutableFacts facts;
    facts.path = Utf8FromWide(name.path);
    facts.cut = name.cut;
    facts.fullyQualified = name.fullyQualified;
    facts.ansiCodePage = GetACP();
    return facts;
}

// The system's text for a loader error, its inserts (193's "%1 is not a valid Win32
// application") filled with the library's path; never a bare "%1".
std::string SystemTextOf(DWORD error, const std::string& path)
{
    const std::wstring library = WideFromUtf8(path);
    const auto insert = reinterpret_cast<DWORD_PTR>(library.c_str());
    const DWORD_PTR inserts[] = {insert, insert, insert, insert, insert, insert, insert, insert, insert};
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0,
                                  reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(inserts)));
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    if (length == 0 || message.find(L'%') != std::wstring::npos) {
        // Inserts the path cannot fill: the text without them, and what it speaks of.
        text = nullptr;
        length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        message.assign(text != nullptr ? text : L"", length);
        LocalFree(text);
        std::wstring cleaned;
        for (std::size_t at = 0; at < message.size(); ++at) {
            if (message[at] == L'%' && at + 1 < message.size() && iswdigit(message[at + 1])) {
                while (at + 1 < message.size() && iswdigit(message[at + 1])) {
                    ++at;
                }
                cleaned += L"该文件";
            } else {
                cleaned += message[at];
            }
        }
        message = cleaned;
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
            message.pop_back();
        }
        message += L"（该文件：" + library + L"）";
    }
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return Utf8FromWide(message);
}

} // namespace

DiagnosisFacts ProbeKeyRuntime(unsigned timeoutSeconds)
{
    DiagnosisFacts facts;
    facts.executable = ReadExecutable();

    // The dialog's choice; the install-root candidate is also shown when the dialog skips it.
    const KeyRuntimeLocation location = LocateKeyRuntime();
    facts.besideExecutable.path = Utf8FromWide(location.besideExecutable);
    facts.besideExecutable.exists = location.besideExecutableExists;
    facts.besideExecutable.tried = location.besideExecutableExists;
    const std::wstring underInstallRoot =
        location.besideExecutableExists ? KeyRuntimeUnderInstallRoot() : location.underInstallRoot;
    facts.underInstallRoot.path = Utf8FromWide(underInstallRoot);
    facts.underInstallRoot.exists = !underInstallRoot.empty() && FileSystemEntryExists(underInstallRoot);
    facts.underInstallRoot.tried = !location.besideExecutableExists && !location.chosen.empty();

    // As LoadKeyRuntime does with what it located, keeping the loader's error number.
    facts.load.path = Utf8FromWide(location.chosen);
    if (!location.chosen.empty()) {
        facts.load.chosenExists = FileSystemEntryExists(location.chosen);
        // Loaded, bound, queried, released and unloaded in a process of its own.
        ProbeRecord record;
        facts.runtimeProcess = RunRuntimePartApart(timeoutSeconds, record);
        TakeProbeRecord(record, facts);
        if (!facts.load.loaded && facts.load.error != 0) {
            facts.load.errorText = SystemTextOf(facts.load.error, facts.load.path);
        }
    }

    facts.vendorCode = DescribeVendorCode(VendorCode(), VendorCodeSha256());
    return facts;
}
