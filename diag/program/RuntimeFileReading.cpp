#include "diag/program/RuntimeFileReading.h"

#include <windows.h>

#include <bcrypt.h>
#include <winver.h>

#include <memory>
#include <vector>

#include "diag/program/RuntimeSignature.h"
#include "diag/program/SystemLibrary.h"
#include "pe/PeImage.h"
#include "runtime/AppPath.h"

namespace {

// The piece read at a time: the most memory the reading takes, whatever the file's size.
const DWORD kPieceSize = 256u * 1024u;
// A version resource's VS_VERSIONINFO gives its length in 16 bits; what the system asks room
// for beyond that is no version this report reads.
const DWORD kLongestVersionInformation = 1024u * 1024u;

// SHA-256 through the system's CNG provider (bcrypt.dll, from the system folder).
class SystemSha256 {
public:
    SystemSha256() : bcrypt_(L"bcrypt.dll")
    {
        open_ = bcrypt_.Find<decltype(&BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider");
        close_ = bcrypt_.Find<decltype(&BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider");
        create_ = bcrypt_.Find<decltype(&BCryptCreateHash)>("BCryptCreateHash");
        hashData_ = bcrypt_.Find<decltype(&BCryptHashData)>("BCryptHashData");
        finish_ = bcrypt_.Find<decltype(&BCryptFinishHash)>("BCryptFinishHash");
        destroy_ = bcrypt_.Find<decltype(&BCryptDestroyHash)>("BCryptDestroyHash");
        if (!bcrypt_.Loaded()) {
            error_ = bcrypt_.Error();
            return;
        }
        if (!open_ || !close_ || !create_ || !hashData_ || !finish_ || !destroy_) {
            error_ = ERROR_PROC_NOT_FOUND;
            return;
        }
        Check(open_(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
        if (error_ == 0) {
            Check(create_(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0));
        }
    }
    ~SystemSha256()
    {
        if (hash_ != nullptr) {
            destroy_(hash_);
        }
        if (algorithm_ != nullptr) {
            close_(algorithm_, 0);
        }
    }
    SystemSha256(const SystemSha256&) = delete;
    SystemSha256& operator=(const SystemSha256&) = delete;

    void Update(const char* bytes, DWORD size)
    {
        if (error_ == 0) {
            Check(hashData_(hash_, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes)), size, 0));
        }
    }

    // 64 lower-case hexadecimal digits; empty when the system could not make it.
    std::string HexDigest()
    {
        unsigned char digest[32] = {};
        if (error_ == 0) {
            Check(finish_(hash_, digest, sizeof digest, 0));
        }
        if (error_ != 0) {
            return {};
        }
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (const unsigned char byte : digest) {
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 0xF];
        }
        return hex;
    }

    // The NTSTATUS (or, where bcrypt.dll could not be used, the loader's error) that stopped it.
    unsigned long Error() const { return error_; }

private:
    void Check(NTSTATUS status)
    {
        if (status < 0) {
            error_ = static_cast<unsigned long>(status);
        }
    }

    SystemLibrary bcrypt_;
    decltype(&BCryptOpenAlgorithmProvider) open_ = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) close_ = nullptr;
    decltype(&BCryptCreateHash) create_ = nullptr;
    decltype(&BCryptHashData) hashData_ = nullptr;
    decltype(&BCryptFinishHash) finish_ = nullptr;
    decltype(&BCryptDestroyHash) destroy_ = nullptr;
    BCRYPT_ALG_HANDLE algorithm_ = nullptr;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
    unsigned long error_ = 0;
};

// The fixed file version as the system's version functions read it: the resource of type
// RT_VERSION and id 1, from the file mapped as data (LoadLibraryEx's data-file form), with no
// code of it run. The language-neutral file's, not a language resource file's.
void ReadFileVersion(const std::wstring& path, RuntimeFileFacts& facts)
{
    const SystemLibrary version(L"version.dll");
    const auto sizeOf = version.Find<decltype(&GetFileVersionInfoSizeExW)>("GetFileVersionInfoSizeExW");
    const auto read = version.Find<decltype(&GetFileVersionInfoExW)>("GetFileVersionInfoExW");
    const auto query = version.Find<decltype(&VerQueryValueW)>("VerQueryValueW");
    if (!sizeOf || !read || !query) {
        return;
    }
    DWORD ignored = 0;
    const DWORD size = sizeOf(FILE_VER_GET_NEUTRAL, path.c_str(), &ignored);
    if (size == 0 || size > kLongestVersionInformation) {
        return;
    }
    std::vector<unsigned char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!read(FILE_VER_GET_NEUTRAL, path.c_str(), 0, size, block.data()) ||
        !query(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || fixed == nullptr ||
        fixedSize < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE) {
        return;
    }
    facts.versioned = true;
    facts.fileVersion[0] = HIWORD(fixed->dwFileVersionMS);
    facts.fileVersion[1] = LOWORD(fixed->dwFileVersionMS);
    facts.fileVersion[2] = HIWORD(fixed->dwFileVersionLS);
    facts.fileVersion[3] = LOWORD(fixed->dwFileVersionLS);
}

struct FileCloser {
    void operator()(HANDLE file) const { CloseHandle(file); }
};

} // namespace

RuntimeFileFacts ReadRuntimeFile(const std::wstring& path)
{
    RuntimeFileFacts facts;
    facts.present = !path.empty() && FileSystemEntryExists(path);
    if (!facts.present) {
        return facts;
    }
    const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        facts.readError = GetLastError();
        return facts;
    }
    const std::unique_ptr<void, FileCloser> file(opened);
    SystemSha256 digest;
    pe::MachineReader machine;
    std::vector<char> piece(kPieceSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(opened, piece.data(), kPieceSize, &read, nullptr)) {
            facts.readError = GetLastError();
            return facts;
        }
        if (read == 0) {
            break;
        }
        facts.size += read;
        digest.Update(piece.data(), read);
        machine.Take(std::string_view(piece.data(), read));
    }
    facts.sha256 = digest.HexDigest();
    facts.hashError = digest.Error();
    facts.image = machine.IsPe();
    facts.machine = machine.Machine().value_or(0);
    ReadFileVersion(path, facts);
    facts.signatureChecked = true;
    facts.signature = ReadSignature(path);
    return facts;
}
