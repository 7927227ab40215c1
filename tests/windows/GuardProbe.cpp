// A program hardened as the shipped ones are, that does on request what the guard is there to
// stop, so that a test sees how it ends. usage: guard_probe smash|checked-copy|throw
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Writes past a local buffer, as a stack overflow by outside input would: byte by byte, so that
// only the guard, not a checked library call, can notice.
__attribute__((noinline)) void OverwriteLocalBuffer(const char* text, std::size_t length)
{
    char buffer[16];
    for (std::size_t i = 0; i < length; ++i) {
        reinterpret_cast<volatile char*>(buffer)[i] = text[i];
    }
    std::printf("copied %.*s\n", static_cast<int>(sizeof buffer - 1), buffer);
}

// A copy whose destination size the compiler knows: _FORTIFY_SOURCE checks it at run time.
__attribute__((noinline)) void CheckedCopy(std::size_t length)
{
    char destination[8];
    const std::string source(length, 'x');
    std::memcpy(destination, source.data(), length);
    std::printf("copied %c\n", destination[0]);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // The lengths come from the command line, so the compiler cannot see the overflow coming.
    const std::size_t length = 48 + static_cast<std::size_t>(argc);
    const std::string text(64, 'A');
    if (mode == "smash") {
        OverwriteLocalBuffer(text.c_str(), length);
    } else if (mode == "checked-copy") {
        CheckedCopy(length);
    } else if (mode == "throw") {
        throw std::runtime_error("never caught");
    } else {
        return 2;
    }
    // Reached only when the guard let the program go on.
    std::puts("went on");
    return 0;
}
