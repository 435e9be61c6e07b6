// The byte searches the programs ask for, with no C
// library beneath them. Copies and fills need none: the module is built
// with bulk memory, whose instructions do them.
#include <stddef.h>

extern "C" {

void *memchr(const void *bytes, int value, size_t size)
{
    const unsigned char *at = static_cast<const unsigned char *>(bytes);
    for (; size > 0; size--, at++)
        if (*at == static_cast<unsigned char>(value))
            return const_cast<unsigned char *>(at);
    return nullptr;
}

// The caller knows that `value` comes.
void *rawmemchr(const void *bytes, int value)
{
    const unsigned char *at = static_cast<const unsigned char *>(bytes);
    while (*at != static_cast<unsigned char>(value))
        at++;
    return const_cast<unsigned char *>(at);
}

char *strchr(const char *text, int value)
{
    for (;; text++) {
        if (*text == static_cast<char>(value))
            return const_cast<char *>(text);
        if (*text == '\0')
            return nullptr;
    }
}
}
