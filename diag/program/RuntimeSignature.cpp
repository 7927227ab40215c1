#include "diag/program/RuntimeSignature.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>
#include <vector>

#include "diag/program/SystemLibrary.h"
#include "diag/report/TimeStamp.h"
#include "text/WideText.h"

namespace {

// The index of genTime in TSTInfo: version, policy, messageImprint, serialNumber, genTime.
const DWORD kGenTimeField = 4;

// The system's verdict. Revocation is not checked and no URL is fetched (the chain is built
// from what the system holds), so the time is that of reading the file.
std::uint32_t VerifyTrust(const std::wstring& path)
{
    const SystemLibrary wintrust(L"wintrust.dll");
    const auto verify = wintrust.Find<decltype(&WinVerifyTrust)>("WinVerifyTrust");
    if (verify == nullptr) {
        return static_cast<std::uint32_t>(HRESULT_FROM_WIN32(wintrust.Loaded() ? ERROR_PROC_NOT_FOUND : wintrust.Error()));
    }
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return static_cast<std::uint32_t>(result);
}

// crypt32's message and object decoders, from the system folder.
class Crypt32 {
public:
    Crypt32() : library_(L"crypt32.dll")
    {
        queryObject = library_.Find<decltype(&CryptQueryObject)>("CryptQueryObject");
        messageParameter = library_.Find<decltype(&CryptMsgGetParam)>("CryptMsgGetParam");
        openToDecode = library_.Find<decltype(&CryptMsgOpenToDecode)>("CryptMsgOpenToDecode");
        update = library_.Find<decltype(&CryptMsgUpdate)>("CryptMsgUpdate");
        closeMessage = library_.Find<decltype(&CryptMsgClose)>("CryptMsgClose");
        decode = library_.Find<decltype(&CryptDecodeObjectEx)>("CryptDecodeObjectEx");
        findCertificate = library_.Find<decltype(&CertFindCertificateInStore)>("CertFindCertificateInStore");
        nameOf = library_.Find<decltype(&CertGetNameStringW)>("CertGetNameStringW");
        freeCertificate = library_.Find<decltype(&CertFreeCertificateContext)>("CertFreeCertificateContext");
        closeStore = library_.Find<decltype(&CertCloseStore)>("CertCloseStore");
    }

    bool Complete() const
    {
        return queryObject && messageParameter && openToDecode && update && closeMessage && decode && findCertificate &&
               nameOf && freeCertificate && closeStore;
    }

    decltype(&CryptQueryObject) queryObject;
    decltype(&CryptMsgGetParam) messageParameter;
    decltype(&CryptMsgOpenToDecode) openToDecode;
    decltype(&CryptMsgUpdate) update;
    decltype(&CryptMsgClose) closeMessage;
    decltype(&CryptDecodeObjectEx) decode;
    decltype(&CertFindCertificateInStore) findCertificate;
    decltype(&CertGetNameStringW) nameOf;
    decltype(&CertFreeCertificateContext) freeCertificate;
    decltype(&CertCloseStore) closeStore;

private:
    SystemLibrary library_;
};

// A message parameter's bytes; empty when the message has none.
std::vector<unsigned char> MessageParameter(const Crypt32& crypt, HCRYPTMSG message, DWORD parameter)
{
    DWORD size = 0;
    if (!crypt.messageParameter(message, parameter, 0, nullptr, &size) || size == 0) {
        return {};
    }
    std::vector<unsigned char> bytes(size);
    if (!crypt.messageParameter(message, parameter, 0, bytes.data(), &size)) {
        return {};
    }
    bytes.resize(size);
    return bytes;
}

std::string CertificateName(const Crypt32& crypt, PCCERT_CONTEXT certificate, DWORD flags)
{
    const DWORD length = crypt.nameOf(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring name(length, L'\0');
    crypt.nameOf(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, name.data(), length);
    name.resize(length - 1);
    return Utf8FromWide(name);
}

// The time of an RFC 3161 time-stamp token (the attribute's value, a CMS message whose content
// is the TSTInfo), read with the general decoders: Wine's crypt32 has no TIMESTAMP_INFO decoder.
std::string TimeStampTime(const Crypt32& crypt, DWORD encoding, const CRYPT_ATTR_BLOB& token)
{
    const HCRYPTMSG message = crypt.openToDecode(encoding, 0, 0, 0, nullptr, nullptr);
    if (message == nullptr) {
        return {};
    }
    std::vector<unsigned char> content;
    if (crypt.update(message, token.pbData, token.cbData, TRUE)) {
        content = MessageParameter(crypt, message, CMSG_CONTENT_PARAM);
    }
    crypt.closeMessage(message);
    const std::string_view tstInfo =
        TstInfoOf(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    CRYPT_SEQUENCE_OF_ANY* fields = nullptr;
    DWORD size = 0;
    if (tstInfo.empty() ||
        !crypt.decode(encoding, X509_SEQUENCE_OF_ANY, reinterpret_cast<const BYTE*>(tstInfo.data()),
                      static_cast<DWORD>(tstInfo.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &fields, &size)) {
        return {};
    }
    FILETIME time = {};
    DWORD timeSize = sizeof time;
    const bool decoded = fields->cValue > kGenTimeField &&
                         crypt.decode(encoding, X509_CHOICE_OF_TIME, fields->rgValue[kGenTimeField].pbData,
                                      fields->rgValue[kGenTimeField].cbData, 0, nullptr, &time, &timeSize);
    LocalFree(fields);
    SYSTEMTIME utc = {};
    if (!decoded || !FileTimeToSystemTime(&time, &utc)) {
        return {};
    }
    return UtcTimeText(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
}

// The signer's certificate names and the time-stamp, from the signature embedded in the file.
void ReadSigner(const std::wstring& path, SignatureFacts& facts)
{
    const Crypt32 crypt;
    if (!crypt.Complete()) {
        return;
    }
    DWORD encoding = 0;
    DWORD contentType = 0;
    DWORD formatType = 0;
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    if (!crypt.queryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                           CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &store, &message, nullptr)) {
        return;
    }
    facts.isSigned = true;
    const std::vector<unsigned char> signerBytes = MessageParameter(crypt, message, CMSG_SIGNER_INFO_PARAM);
    if (signerBytes.size() >= sizeof(CMSG_SIGNER_INFO)) {
        const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(signerBytes.data());
        CERT_INFO wanted = {};
        wanted.Issuer = signer->Issuer;
        wanted.SerialNumber = signer->SerialNumber;
        const PCCERT_CONTEXT certificate =
            crypt.findCertificate(store, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
        if (certificate != nullptr) {
            facts.signer = CertificateName(crypt, certificate, 0);
            facts.issuer = CertificateName(crypt, certificate, CERT_NAME_ISSUER_FLAG);
            crypt.freeCertificate(certificate);
        }
        for (DWORD i = 0; i < signer->UnauthAttrs.cAttr; ++i) {
            const CRYPT_ATTRIBUTE& attribute = signer->UnauthAttrs.rgAttr[i];
            if (attribute.pszObjId != nullptr && std::strcmp(attribute.pszObjId, szOID_RFC3161_counterSign) == 0 &&
                attribute.cValue > 0) {
                facts.timeStamped = true;
                facts.timeStamp = TimeStampTime(crypt, encoding, attribute.rgValue[0]);
                break;
            }
        }
    }
    crypt.closeMessage(message);
    crypt.closeStore(store, 0);
}

} // namespace

SignatureFacts ReadSignature(const std::wstring& path)
{
    SignatureFacts facts;
    facts.trust = VerifyTrust(path);
    ReadSigner(path, facts);
    return facts;
}
