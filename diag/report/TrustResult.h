#pragma once
// WinVerifyTrust's results as the reports name them, and what they say about the file.
#include <cstdint>
#include <string_view>

#include "diag/report/DiagnosisFacts.h"

inline constexpr std::uint32_t kTrusted = 0;                   // ERROR_SUCCESS
inline constexpr std::uint32_t kTrustNoSignature = 0x800B0100u; // TRUST_E_NOSIGNATURE
inline constexpr std::uint32_t kTrustBadDigest = 0x80096010u;   // TRUST_E_BAD_DIGEST

// The symbolic name of a result, as winerror.h spells it ("TRUST_E_NOSIGNATURE"); empty for one
// this table does not know.
std::string_view TrustResultName(std::uint32_t result);

// A signed file still holds the bytes that were signed: false only where the system found that
// they differ (TRUST_E_BAD_DIGEST).
bool SignatureMatchesFile(const SignatureFacts& signature);
