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
    static char *words[most_words];
    static char *argv[most_words];
    int argc = dos_arguments("KEYDUMP", words, most_words);
    int used = 0;
    argv[used++] = words[0];
    for (int i = 1; i < argc; i++)
        if (is_switch(words[i]))
            argv[used++] = words[i];
    for (int i = 1; i < argc; i++)
        if (!is_switch(words[i]))
            argv[used++] = words[i];
    argv[used] = nullptr;
    return keydump_main(argc, argv);
}
