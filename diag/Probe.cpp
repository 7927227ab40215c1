#include "diag/Probe.h"

#include <cwctype>

#include "diag/RuntimePart.h"
#include "keyid/VendorCode.h"
#include "runtime/KeyRuntime.h"
#include "text/WideText.h"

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

// The system's text for an error, asked with these extra FormatMessage flags and arguments,
// without the line end it comes with; empty when the system has none.
std::wstring SystemMessage(DWORD error, DWORD flags, const DWORD_PTR* arguments)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | flags, nullptr, error, 0,
                                        reinterpret_cast<wchar_t*>(&text), 0,
                                        reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments)));
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return message;
}

// The system's text for a loader error, its inserts (193's "%1 is not a valid Win32
// application") filled with the library's path; never a bare "%1".
std::string SystemTextOf(DWORD error, const std::string& path)
{
    const std::wstring library = WideFromUtf8(path);
    const auto insert = reinterpret_cast<DWORD_PTR>(library.c_str());
    const DWORD_PTR inserts[] = {insert, insert, insert, insert, insert, insert, insert, insert, insert};
    std::wstring message = SystemMessage(error, FORMAT_MESSAGE_ARGUMENT_ARRAY, inserts);
    if (message.empty() || message.find(L'%') != std::wstring::npos) {
        // Inserts the path cannot fill: the text without them, and what it speaks of.
        const std::wstring bare = SystemMessage(error, FORMAT_MESSAGE_IGNORE_INSERTS, nullptr);
        message.clear();
        for (std::size_t at = 0; at < bare.size(); ++at) {
            if (bare[at] == L'%' && at + 1 < bare.size() && iswdigit(bare[at + 1])) {
                while (at + 1 < bare.size() && iswdigit(bare[at + 1])) {
                    ++at;
                }
                message += L"该文件";
            } else {
                message += bare[at];
            }
        }
        message += L"（该文件：" + library + L"）";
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
