#include "app/KeyIdDigits.h"

#include "atlconv.h"

std::wstring WidenKeyIdDigits(const std::string& digits)
{
    return std::wstring(CA2W(digits.c_str()));
}
