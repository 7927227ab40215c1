#include "atlconv.h"

#include "text/WideText.h"

CA2W::CA2W(LPCSTR psz, UINT nCodePage)
{
    if (psz != nullptr) {
        wide_ = WideFromMultiByte(nCodePage, psz);
    }
}
