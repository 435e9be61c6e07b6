#include "dos/command_tail.h"

static bool blank(char c)
{
    return c == ' ' || c == '\t';
}

int split_command_tail(const char *tail, unsigned length, char *words, char **word, int most)
{
    int count = 0;
    unsigned i = 0;
    for (;;) {
        while (i < length && blank(tail[i]))
            i++;
        if (i == length || tail[i] == '\r' || count == most)
            return count;
        word[count++] = words;
        unsigned start = i;
        while (i < length && tail[i] != '\r' && !blank(tail[i]) && (i == start || tail[i] != '/'))
            *words++ = tail[i++];
        *words++ = '\0';
    }
}
