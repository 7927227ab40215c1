// The stack guard's failure routines. With these and the loader-seeded guard (LoadConfiguration.cpp)
// GCC's libssp is not linked in at all: its start-up constructor seeds the guard through the
// crypto providers, which costs every start several libraries (bcrypt, crypt32, rsaenh).
#include <cstdint>

namespace {

// winnt.h's FAST_FAIL_* codes.
constexpr unsigned kFastFailStackCookieCheckFailure = 2;
constexpr unsigned kFastFailRangeCheckFailure = 8;

// Ends the process at once, without running any handler of the process (a smashed stack must not
// be unwound): STATUS_STACK_BUFFER_OVERRUN, with the code for the error reporting.
[[noreturn]] __attribute__((always_inline)) inline void FastFail(unsigned code)
{
    __asm__ volatile("int $0x29" : : "c"(code) : "memory");
    __builtin_unreachable();
}

} // namespace

extern "C" {

// A guarded function found its guard overwritten.
[[noreturn]] void __stack_chk_fail()
{
    FastFail(kFastFailStackCookieCheckFailure);
}

// A checked C library call (_FORTIFY_SOURCE) would have written past its buffer.
[[noreturn]] void __chk_fail()
{
    FastFail(kFastFailRangeCheckFailure);
}
}
