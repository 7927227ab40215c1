#include "diag/Probe.h"

#include "diag/Utf8.h"
#include "keyid/KeyQuery.h"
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

std::string SystemTextOf(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    return Utf8FromWide(message);
}

std::vector<EntryPointFacts> BoundEntryPoints()
{
    const KeyRuntimeApi& api = g_keyRuntimeApi;
    return {
        {"hasp_login", api.hasp_login != nullptr},       {"hasp_logout", api.hasp_logout != nullptr},
        {"hasp_read", api.hasp_read != nullptr},         {"hasp_write", api.hasp_write != nullptr},
        {"hasp_get_info", api.hasp_get_info != nullptr}, {"hasp_free", api.hasp_free != nullptr},
    };
}

} // namespace

DiagnosisFacts ProbeKeyRuntime()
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
        DWORD error = ERROR_SUCCESS;
        facts.load.loaded = LoadKeyRuntimeFrom(location.chosen, &error);
        if (!facts.load.loaded) {
            facts.load.error = error;
            facts.load.errorText = SystemTextOf(error);
        }
    }
    if (facts.load.loaded) {
        facts.entryPoints = BoundEntryPoints();
    }

    // The dialog's query; without a bound runtime or its entries nothing is asked.
    facts.query = QueryKeyIdsWith(g_pKeyRuntime);
    UnloadKeyRuntime();

    facts.vendorCode = DescribeVendorCode(VendorCode(), VendorCodeSha256());
    return facts;
}
