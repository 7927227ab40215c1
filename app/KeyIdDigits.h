#pragma once
// The identifier's decimal digits as the dialog's field shows them.
#include <string>

// Widened by the framework's narrow-to-wide conversion, as every narrow text of the dialog is.
std::wstring WidenKeyIdDigits(const std::string& digits);
