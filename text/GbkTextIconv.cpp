#include "text/GbkText.h"

#include <iconv.h>

std::string Utf8FromGbk(std::string_view gbk)
{
    const iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string utf8(gbk.size() * 3, '\0'); // no GBK byte becomes more than 3 bytes of UTF-8
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    char* out = utf8.data();
    std::size_t outLeft = utf8.size();
    const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    iconv_close(converter);
    if (!converted) {
        return {};
    }
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}
