#include "diag/SystemMessageText.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string WithInsertsNamedAsTheFile(std::string_view bare, std::string_view path)
{
    std::string text;
    for (std::size_t at = 0; at < bare.size(); ++at) {
        if (bare[at] == '%' && at + 1 < bare.size() && IsDigit(bare[at + 1])) {
            while (at + 1 < bare.size() && IsDigit(bare[at + 1])) {
                ++at;
            }
            text += "该文件";
        } else {
            text += bare[at];
        }
    }
    return text + "（该文件：" + std::string(path) + "）";
}
