// KEYDUMP.COM, keydump as an MS-DOS program: the command tail split into
// words and handed to keydump's main, which the DOS build names
// keydump_main (src/dos/dos_programs.cmake). DOS users put switches
// anywhere on the line ("KEYDUMP KEYS.MAC /M"): the switches go first, as
// keydump takes its options.
#include "dos/dos.h"

DOS_TOO_LITTLE_MEMORY_MESSAGE("keydump: not enough memory");
// keydump builds each message whole on the stack, and the drawing of the
// keyboard: some 17 KB at the deepest.
DOS_STACK_SIZE(4096);

int keydump_main(int argc, char **argv);

namespace {

bool is_switch(const char *word)
{
    return word[0] == '/' && word[1] != '\0';
}

} // namespace

int main()
{
    // The program's name and at most one word per two bytes of the tail.
    constexpr int most_words = 66;
    static char *argv[most_words];
    int argc = dos_arguments("KEYDUMP", argv, most_words);
    // The switches first, in the order typed.
    for (int i = 1, first = 1; i < argc; i++) {
        char *word = argv[i];
        if (!is_switch(word))
            continue;
        for (int k = i; k > first; k--)
            argv[k] = argv[k - 1];
        argv[first++] = word;
    }
    return keydump_main(argc, argv);
}
