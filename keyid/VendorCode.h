#pragma once
// The vendor code that every query passes, set when the program is built.

// The vendor code set at build time (KEYVANE_VENDOR_CODE_FILE), NUL-terminated Base64 text.
const char* VendorCode();
// Its SHA-256, computed when configuring: 64 lower-case hexadecimal digits.
const char* VendorCodeSha256();
