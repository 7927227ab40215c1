#pragma once
// A text of more than 2 GiB, all zero bytes until a test writes into it: room for positions that
// a signed 32-bit result cannot hold. The pages come from the system on first use and a page that
// is only read is the system's shared zero page, so the text costs address space, not memory.
#include <cstddef>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

class LargeZeroText {
public:
    explicit LargeZeroText(std::size_t size) : size_(size)
    {
#ifdef _WIN32
        bytes_ = static_cast<char*>(VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
        void* const mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        bytes_ = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
#endif
    }
    ~LargeZeroText()
    {
        if (bytes_ != nullptr) {
#ifdef _WIN32
            VirtualFree(bytes_, 0, MEM_RELEASE);
#else
            munmap(bytes_, size_);
#endif
        }
    }
    LargeZeroText(const LargeZeroText&) = delete;
    LargeZeroText& operator=(const LargeZeroText&) = delete;

    bool Exists() const { return bytes_ != nullptr; }
    std::string_view View() const { return {bytes_, size_}; }
    void Write(std::size_t at, std::string_view bytes) { std::memcpy(bytes_ + at, bytes.data(), bytes.size()); }
    void Clear(std::size_t at, std::size_t length) { std::memset(bytes_ + at, 0, length); }

private:
    char* bytes_ = nullptr;
    std::size_t size_;
};
