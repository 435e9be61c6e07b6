// The command line of a DOS program as a hosted program's main gets it.
//
// DOS hands a program the command tail alone, in its program segment
// prefix: its length at offset 0x80 and its text after it, ended by a CR.
// Words are separated by blanks and tabs, and a "/" after the start of a
// word begins the next one, as DOS users type switches ("KEYDUMP/M").
#include "dos.h"

namespace {

constexpr uintptr_t tail_length_offset = 0x80;
constexpr unsigned tail_size = 128;

// The words, each ended by a NUL: at most as many bytes as the tail and
// one NUL per word, which at most doubles it.
char words[2 * tail_size];

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

int dos_arguments(const char *name, char **argv, int most)
{
    const char *tail = reinterpret_cast<const char *>(tail_length_offset + 1);
    unsigned length = *reinterpret_cast<const unsigned char *>(tail_length_offset);
    if (length > tail_size - 1)
        length = tail_size - 1;
    int argc = 0;
    argv[argc++] = const_cast<char *>(name);
    char *out = words;
    unsigned i = 0;
    for (;;) {
        while (i < length && blank(tail[i]))
            i++;
        if (i == length || tail[i] == '\r' || argc == most - 1)
            break;
        argv[argc++] = out;
        unsigned start = i;
        while (i < length && tail[i] != '\r' && !blank(tail[i]) && (i == start || tail[i] != '/'))
            *out++ = tail[i++];
        *out++ = '\0';
    }
    argv[argc] = nullptr;
    return argc;
}
