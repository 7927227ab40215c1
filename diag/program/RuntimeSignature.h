#pragma once
// The runtime file's Authenticode signature, read and judged by the system.
#include <string>

#include "diag/report/DiagnosisFacts.h"

// WinVerifyTrust's verdict on the file (Authenticode, no revocation check and no URL fetched,
// so that nothing waits on the network), and from the embedded signature (CryptQueryObject) the
// signing certificate's name and issuer and the time of its RFC 3161 time-stamp.
SignatureFacts ReadSignature(const std::wstring& path);
