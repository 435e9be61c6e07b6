// KEYDUMP.COM, keydump as an MS-DOS program: the command tail split into
// words and handed to keydump's main, which the DOS build names
// keydump_main (src/dos/dos_programs.cmake), which takes the switches
// anywhere on the line ("KEYDUMP KEYS.MAC /M").
#include "dos/dos.h"

DOS_TOO_LITTLE_MEMORY_MESSAGE("keydump: not enough memory");
// keydump builds each message whole on the stack, and the drawing of the
// keyboard: some 17 KB at the deepest.
DOS_STACK_SIZE(4096);

int keydump_main(int argc, char **argv);

int main()
{
    // The program's name and at most one word per two bytes of the tail.
    constexpr int most_words = 66;
    static char *argv[most_words];
    int argc = dos_arguments("KEYDUMP", argv, most_words);
    return keydump_main(argc, argv);
}
