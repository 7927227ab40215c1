#include "diag/program/Diagnose.h"

#include "diag/program/RuntimeFileReading.h"
#include "diag/program/RuntimeProcess.h"
#include "diag/report/MessageInserts.h"
#include "keyid/VendorCode.h"
#include "runtime/KeyRuntime.h"
#include "runtime/Utf16Text.h"
#include "text/WideText.h"

namespace {

const wchar_t kDialogName[] = L"Keyvane.exe";

// The dialog in the same folder reads its own name into MAX_PATH units: a name of 260 units
// or more comes out cut.
ExecutableFacts ReadExecutable(const std::wstring& own, const std::wstring& dialog)
{
    ExecutableFacts facts;
    facts.path = Utf8FromWide(own);
    facts.pathUnits = own.size();
    facts.dialogPath = Utf8FromWide(dialog);
    facts.cut = dialog.size() >= kPathLimit;
    facts.fullyQualified = IsFullyQualifiedPath(AsUtf16(dialog));
    facts.ansiCodePage = GetACP();
    return facts;
}

// What the dialog at that path would be told by the system. Its own file name, for both kinds
// (the locator is part of the executable), as read into its buffer. Its short (8.3) folder
// names in their long form, where the whole name then still fits: the folder is expanded, since
// Keyvane.exe need not be there for KeyvaneDiag to say what it would do. Existence as it asks.
KeyRuntimeSystem DialogsSystem(const std::wstring& dialog)
{
    KeyRuntimeSystem system;
    system.moduleFileName = [dialog](PathKind) {
        const bool cut = dialog.size() >= kPathLimit;
        return ModulePath{AsUtf16(cut ? dialog.substr(0, kPathLimit - 1) : dialog), cut};
    };
    system.longForm = [](const std::u16string& path) {
        const std::size_t folderEnd = path.rfind(u'\\');
        const std::wstring longForm =
            LongFormOf(AsWide(path.substr(0, folderEnd + 1))) + AsWide(path.substr(folderEnd + 1));
        return longForm.size() < kPathLimit ? AsUtf16(longForm) : path;
    };
    system.entryExists = [](const std::u16string& path) { return FileSystemEntryExists(AsWide(path)); };
    return system;
}

CandidateFacts DescribeCandidate(const KeyRuntimeCandidate& candidate, bool tried)
{
    CandidateFacts facts;
    facts.path = Utf8FromWide(AsWide(candidate.path));
    facts.pathUnits = candidate.path.size();
    facts.tooLong = candidate.tooLong;
    facts.exists = candidate.exists;
    facts.tried = tried;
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
        return WithInsertsNamedAsTheFile(Utf8FromWide(SystemMessage(error, FORMAT_MESSAGE_IGNORE_INSERTS, nullptr)), path);
    }
    return Utf8FromWide(message);
}

} // namespace

DiagnosisFacts DiagnoseKeyRuntime(unsigned timeoutSeconds)
{
    DiagnosisFacts facts;
    const std::wstring own = OwnPathInFull();
    const std::size_t folderEnd = own.rfind(L'\\');
    const std::wstring dialog = folderEnd == std::wstring::npos ? std::wstring() : own.substr(0, folderEnd + 1) + kDialogName;
    facts.executable = ReadExecutable(own, dialog);

    // The dialog's choice with the dialog's rule; both places are reported.
    const KeyRuntimeLocation location = LocateKeyRuntimeWith(DialogsSystem(dialog), KeyRuntimeLookup::BothPlaces);
    const std::wstring chosen = AsWide(location.chosen);
    facts.besideExecutable = DescribeCandidate(location.besideExecutable, location.besideChosen);
    facts.underInstallRoot = DescribeCandidate(location.underInstallRoot, !location.besideChosen && !chosen.empty());

    // As LoadKeyRuntime does with what it located, keeping the loader's error number.
    facts.load.path = Utf8FromWide(chosen);
    if (!chosen.empty()) {
        facts.load.chosenExists = FileSystemEntryExists(chosen);
        // Loaded, bound, queried, released and unloaded in a process of its own; its file read
        // meanwhile.
        const RuntimeProcessEnd end =
            RunRuntimeProcessApart(chosen, timeoutSeconds, [&] { facts.runtimeFile = ReadRuntimeFile(chosen); });
        TakeRuntimeProcessEnd(end, timeoutSeconds, facts);
        if (!facts.load.loaded && facts.load.error != 0) {
            facts.load.errorText = SystemTextOf(facts.load.error, facts.load.path);
        }
    }

    facts.vendorCode = DescribeVendorCode(VendorCode(), VendorCodeSha256());
    return facts;
}
