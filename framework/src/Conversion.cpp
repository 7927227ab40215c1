#include "atlconv.h"

CA2W::CA2W(LPCSTR psz, UINT nCodePage)
{
    if (psz == nullptr || *psz == '\0') {
        return;
    }
    const int length = ::MultiByteToWideChar(nCodePage, 0, psz, -1, nullptr, 0);
    if (length <= 1) {
        return;
    }
    wide_.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(nCodePage, 0, psz, -1, wide_.data(), length);
    wide_.resize(static_cast<std::size_t>(length - 1)); // without the terminating NUL
}
