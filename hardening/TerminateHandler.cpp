// The C++ run-time's default terminate handler. libstdc++'s own names the exception's type through
// its demangler, about 45 KiB of every program, and prints it where a windowed program has no
// console; this one ends the process as that one does after printing: with abort().
#include <cstdlib>

// Defined here, libstdc++'s definition (and the demangler it pulls in) stays out of the link: the
// run-time installs this as the handler that std::terminate calls until a program sets another.
namespace __gnu_cxx {
[[noreturn]] void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx
