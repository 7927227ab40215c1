#include "diag/report/MessageInserts.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Inserts are numbered from 1 ("%1" to "%99"); "%0", which ends a line without its line end, is
// no insert.
bool BeginsAnInsert(std::string_view text, std::size_t at)
{
    return text[at] == '%' && at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9';
}

} // namespace

std::string WithInsertsNamedAsTheFile(std::string_view bare, std::string_view path)
{
    std::string text;
    for (std::size_t at = 0; at < bare.size(); ++at) {
        if (BeginsAnInsert(bare, at)) {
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
