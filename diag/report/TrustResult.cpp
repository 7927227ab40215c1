#include "diag/report/TrustResult.h"

namespace {

struct NamedResult {
    std::uint32_t code;
    std::string_view name;
};

// The results WinVerifyTrust gives for Authenticode: the file, its signature, its chain.
const NamedResult kNamedResults[] = {
    {kTrusted, "ERROR_SUCCESS"},
    {0x800B0001u, "TRUST_E_PROVIDER_UNKNOWN"},
    {0x800B0002u, "TRUST_E_ACTION_UNKNOWN"},
    {0x800B0003u, "TRUST_E_SUBJECT_FORM_UNKNOWN"},
    {0x800B0004u, "TRUST_E_SUBJECT_NOT_TRUSTED"},
    {kTrustNoSignature, "TRUST_E_NOSIGNATURE"},
    {0x800B0101u, "CERT_E_EXPIRED"},
    {0x800B0102u, "CERT_E_VALIDITYPERIODNESTING"},
    {0x800B0103u, "CERT_E_ROLE"},
    {0x800B0104u, "CERT_E_PATHLENCONST"},
    {0x800B0105u, "CERT_E_CRITICAL"},
    {0x800B0106u, "CERT_E_PURPOSE"},
    {0x800B0107u, "CERT_E_ISSUERCHAINING"},
    {0x800B0108u, "CERT_E_MALFORMED"},
    {0x800B0109u, "CERT_E_UNTRUSTEDROOT"},
    {0x800B010Au, "CERT_E_CHAINING"},
    {0x800B010Cu, "CERT_E_REVOKED"},
    {0x800B010Du, "CERT_E_UNTRUSTEDTESTROOT"},
    {0x800B010Eu, "CERT_E_REVOCATION_FAILURE"},
    {0x800B010Fu, "CERT_E_CN_NO_MATCH"},
    {0x800B0110u, "CERT_E_WRONG_USAGE"},
    {0x800B0111u, "TRUST_E_EXPLICIT_DISTRUST"},
    {0x800B0112u, "CERT_E_UNTRUSTEDCA"},
    {0x80096001u, "TRUST_E_SYSTEM_ERROR"},
    {0x80096002u, "TRUST_E_NO_SIGNER_CERT"},
    {0x80096003u, "TRUST_E_COUNTER_SIGNER"},
    {0x80096004u, "TRUST_E_CERT_SIGNATURE"},
    {0x80096005u, "TRUST_E_TIME_STAMP"},
    {kTrustBadDigest, "TRUST_E_BAD_DIGEST"},
    {0x80096019u, "TRUST_E_BASIC_CONSTRAINTS"},
    {0x8009601Eu, "TRUST_E_FINANCIAL_CRITERIA"},
    {0x80092003u, "CRYPT_E_FILE_ERROR"},
    {0x80092010u, "CRYPT_E_REVOKED"},
    {0x80092012u, "CRYPT_E_NO_REVOCATION_CHECK"},
    {0x80092013u, "CRYPT_E_REVOCATION_OFFLINE"},
    {0x80092026u, "CRYPT_E_SECURITY_SETTINGS"},
};

} // namespace

std::string_view TrustResultName(std::uint32_t result)
{
    for (const NamedResult& named : kNamedResults) {
        if (named.code == result) {
            return named.name;
        }
    }
    return {};
}

bool SignatureMatchesFile(const SignatureFacts& signature)
{
    return signature.isSigned && signature.trust != kTrustBadDigest;
}
