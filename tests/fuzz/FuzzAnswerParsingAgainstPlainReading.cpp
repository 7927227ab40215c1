// Differential: the product's answer parsing and its text operations against the rules written
// out the plain way (tests/oracle), over the same bytes. Any difference aborts. Every text
// lies in a heap block of exactly its length, so the sanitizers see a read past either end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "oracle/PlainAnswerReading.h"
#include "keyid/KeyEnumeration.h"
#include "keyid/KeyIdConversion.h"
#include "keyid/TextOps.h"

namespace {

// A copy in a block of exactly its length.
class ExactBlock {
public:
    explicit ExactBlock(const std::string& text) : m_size(text.size()), m_bytes(new char[text.size()])
    {
        if (m_size != 0) {
            std::memcpy(m_bytes.get(), text.data(), m_size);
        }
    }
    std::string_view View() const { return {m_bytes.get(), m_size}; }

private:
    std::size_t m_size;
    std::unique_ptr<char[]> m_bytes;
};

void Expect(bool same)
{
    if (!same) {
        std::abort();
    }
}

void CompareAnswer(const std::string& answer)
{
    const ExactBlock block(answer);
    KeyIdList keyIds = {7}; // appended to, never emptied
    const std::size_t keyPieces = AppendKeyIdsOfAnswer(block.View(), keyIds);
    const plain::AnswerReading expected = plain::ReadAnswer(answer);
    Expect(keyPieces == expected.keyPieces);
    Expect(keyIds.size() == expected.keyIds.size() + 1 && keyIds.front() == 7);
    Expect(std::equal(expected.keyIds.begin(), expected.keyIds.end(), keyIds.begin() + 1));
}

void CompareTextOps(const std::string& text, const std::string& first, const std::string& second)
{
    const ExactBlock textBlock(text);
    const ExactBlock firstBlock(first);
    const ExactBlock secondBlock(second);
    Expect(ReadKeyId(textBlock.View()) == plain::ReadKeyId(text));
    Expect(FindText(textBlock.View(), firstBlock.View()) == plain::FindText(text, first));
    Expect(FindText(textBlock.View(), secondBlock.View()) == plain::FindText(text, second));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CompareAnswer(bytes);
    // The first byte gives the lengths of two patterns taken from the front; the rest is the text.
    if (size != 0) {
        const std::size_t firstLength = std::min<std::size_t>(data[0] & 7u, size - 1);
        const std::size_t secondLength = std::min<std::size_t>((data[0] >> 3) & 7u, size - 1 - firstLength);
        const std::string first = bytes.substr(1, firstLength);
        const std::string second = bytes.substr(1 + firstLength, secondLength);
        CompareTextOps(bytes.substr(1 + firstLength + secondLength), first, second);
    }
    CompareTextOps(bytes, "</hasp>", "<id>");
    return 0;
}
