#pragma once
// Narrow-to-wide text conversion in the shape of ATL's CA2W.
#include <windows.h>

#include <string>

class CA2W {
public:
    // Reads the narrow text in the given code page, the ANSI code page by default.
    explicit CA2W(LPCSTR psz, UINT nCodePage = CP_ACP);

    operator LPWSTR() const { return const_cast<LPWSTR>(wide_.c_str()); }

private:
    std::wstring wide_;
};
