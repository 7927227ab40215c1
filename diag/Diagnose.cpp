#include "diag/Diagnose.h"

#include <algorithm>
#include <iterator>

#include "diag/PeImage.h"
#include "diag/RuntimeProcess.h"
#include "diag/Sha256.h"
#include "diag/SystemMessageText.h"
#include "keyid/VendorCode.h"
#include "runtime/KeyRuntime.h"
#include "runtime/Utf16Text.h"
#include "text/WideText.h"

namespace {

const wchar_t kDialogName[] = L"Keyvane.exe";
const wchar_t kBesideExecutable[] = L"liblthasp.dll";
const wchar_t kUnderInstallRoot[] = L"application\\dlls\\x64\\liblthasp.dll";

// The dialog in the same folder reads its own name into MAX_PATH units: a name of 260 units
// or more comes out cut.
ExecutableFacts ReadExecutable()
{
    ExecutableFacts facts;
    const std::wstring own = OwnPathInFull();
    const std::size_t folderEnd = own.rfind(L'\\');
    const std::wstring dialog = folderEnd == std::wstring::npos ? std::wstring() : own.substr(0, folderEnd + 1) + kDialogName;
    facts.path = Utf8FromWide(own);
    facts.dialogPath = Utf8FromWide(dialog);
    facts.cut = dialog.size() >= MAX_PATH;
    facts.fullyQualified = IsFullyQualifiedPath(AsUtf16(dialog));
    facts.ansiCodePage = GetACP();
    return facts;
}

// The dialog's directory or install root, from its path as the dialog would read it.
std::wstring DialogDirectory(PathKind kind, const std::wstring& dialog, const ExecutableFacts& executable)
{
    if (dialog.empty() || executable.cut || !executable.fullyQualified) {
        return {};
    }
    // As the dialog reads its own name: the short (8.3) names of its folder in their long form,
    // where the whole name then still fits. The folder is expanded, since Keyvane.exe need not
    // be there for KeyvaneDiag to say what it would do.
    const std::size_t folderEnd = dialog.rfind(L'\\');
    const std::wstring longForm = LongFormOf(dialog.substr(0, folderEnd + 1)) + dialog.substr(folderEnd + 1);
    const std::wstring walked = longForm.size() < MAX_PATH ? longForm : dialog;
    return AsWide(AppPathFromModulePath(kind, AsUtf16(walked)));
}

std::wstring CandidateIn(const std::wstring& directory, const wchar_t* tail)
{
    return directory.empty() ? std::wstring() : directory + tail;
}

// What support asks about the file: read as bytes, none of its code run.
RuntimeFileFacts ReadRuntimeFile(const std::wstring& path)
{
    RuntimeFileFacts facts;
    facts.present = !path.empty() && FileSystemEntryExists(path);
    if (!facts.present) {
        return facts;
    }
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        facts.readError = GetLastError();
        return facts;
    }
    std::string bytes;
    Sha256 digest;
    char chunk[64 * 1024];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) {
            facts.readError = GetLastError();
            break;
        }
        if (read == 0) {
            break;
        }
        bytes.append(chunk, read);
        digest.Update(std::string_view(chunk, read));
    }
    CloseHandle(file);
    if (facts.readError != 0) {
        return facts;
    }
    facts.size = bytes.size();
    facts.sha256 = digest.HexDigest();
    const PeImageFacts image = ReadPeImageFacts(bytes);
    facts.image = image.image;
    facts.machine = image.machine;
    facts.versioned = image.versioned;
    std::copy(std::begin(image.fileVersion), std::end(image.fileVersion), std::begin(facts.fileVersion));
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
    facts.executable = ReadExecutable();
    const std::wstring dialog = WideFromUtf8(facts.executable.dialogPath);

    // The dialog's choice: beside it when an entry exists there, else under the install root;
    // the install-root candidate is also shown when the dialog skips it.
    const std::wstring beside = CandidateIn(DialogDirectory(ExeDir, dialog, facts.executable), kBesideExecutable);
    const std::wstring underInstallRoot = CandidateIn(DialogDirectory(InstallRoot, dialog, facts.executable), kUnderInstallRoot);
    const bool besideExists = !beside.empty() && FileSystemEntryExists(beside);
    const std::wstring chosen = besideExists ? beside : underInstallRoot;
    facts.besideExecutable.path = Utf8FromWide(beside);
    facts.besideExecutable.exists = besideExists;
    facts.besideExecutable.tried = besideExists;
    facts.underInstallRoot.path = Utf8FromWide(underInstallRoot);
    facts.underInstallRoot.exists = !underInstallRoot.empty() && FileSystemEntryExists(underInstallRoot);
    facts.underInstallRoot.tried = !besideExists && !chosen.empty();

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
