#pragma once
// Text in a heap block of exactly its length, with nothing before or behind it: under
// AddressSanitizer any read outside the text is a fault, which a short std::string (kept inside
// the object) or a literal (with its NUL behind) would hide.
#include <cstring>
#include <memory>
#include <string_view>

class ExactHeapText {
public:
    explicit ExactHeapText(std::string_view text) : bytes_(new char[text.size()]), size_(text.size())
    {
        if (size_ != 0) {
            std::memcpy(bytes_.get(), text.data(), size_);
        }
    }

    // The whole block, or its first `length` bytes: a view into a longer text.
    std::string_view View() const { return {bytes_.get(), size_}; }
    std::string_view Prefix(std::size_t length) const { return {bytes_.get(), length}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};
