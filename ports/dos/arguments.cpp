// The arguments of a program's main(argc, argv), which the start hands it:
// the words of the command tail in the program segment prefix, after the
// program's name.
#include "dos/command_tail.h"

#include <stdint.h>

#ifndef DOS_PROGRAM_NAME
#error "DOS_PROGRAM_NAME is argv[0], given by dos_program"
#endif

namespace {

constexpr uintptr_t tail_length_offset = 0x80;
// The tail's room: a length byte and 127 bytes, the CR among them.
constexpr unsigned most_tail = 127;
// A word takes at least a byte of the tail ("///" is three words).
constexpr int most_words = most_tail;

char words[2 * most_tail];

} // namespace

// argv[0] is the program's name; argv[argc] is null.
extern "C" char *dos_argv[1 + most_words + 1];

char *dos_argv[1 + most_words + 1];

// Fills dos_argv; argc. Called by the start (start.cpp) before main.
extern "C" int dos_arguments()
{
    const char *tail = reinterpret_cast<const char *>(tail_length_offset + 1);
    unsigned length = *reinterpret_cast<const unsigned char *>(tail_length_offset);
    if (length > most_tail)
        length = most_tail;
    static char name[] = DOS_PROGRAM_NAME;
    dos_argv[0] = name;
    int count = split_command_tail(tail, length, words, dos_argv + 1, most_words);
    dos_argv[1 + count] = nullptr;
    return 1 + count;
}
