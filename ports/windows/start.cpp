// The start of a Windows program: the C runtime calls wmain with the wide
// command line (the program is linked with -municode); the arguments go to
// the program's main in UTF-8, so that any file name reaches the wide file
// calls whole, whatever the ANSI code page.
#include <windows.h>

// The program's own main, reached by its symbol: C++ itself does not let a
// program call main.
int program_main(int argc, char **argv) __asm__("main");

namespace {

// Room for the arguments in UTF-8: the longest command line Windows takes
// is 32767 wide characters, each at most three bytes, each argument with a
// NUL.
char argument_bytes[3 * 32768 + 32768];
char *arguments[16384 + 1];

} // namespace

extern "C" int wmain(int argc, wchar_t **argv)
{
    int count = 0;
    int used = 0;
    for (int i = 0; i < argc && count < 16384; i++) {
        int room = static_cast<int>(sizeof argument_bytes) - used;
        int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument_bytes + used, room,
                                         nullptr, nullptr);
        if (length <= 0)
            break;
        arguments[count++] = argument_bytes + used;
        used += length;
    }
    arguments[count] = nullptr;
    return program_main(count, arguments);
}
