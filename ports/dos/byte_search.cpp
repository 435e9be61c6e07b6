// The byte searches and the move that the KEYS.TXT reader asks for: the
// compiler's builtins (__builtin_memchr, __builtin_strchr,
// __builtin_memmove) and the search without a bound (rawmemchr). With no C
// library on DOS the program brings its own, each one string instruction
// over the program's one segment where one does (ES is DS, and the start
// has cleared the direction flag). Addresses and sizes stay within that
// 64 KB segment.
#include <stddef.h>

extern "C" void *memchr(const void *bytes, int value, size_t size)
{
    if (size == 0)
        return nullptr;
    const unsigned char *after = static_cast<const unsigned char *>(bytes);
    bool found;
    asm("repne scasb"
        : "+D"(after), "+c"(size), "=@ccz"(found)
        : "a"(static_cast<unsigned char>(value))
        : "memory");
    return found ? const_cast<unsigned char *>(after - 1) : nullptr;
}

// The caller knows that `value` comes before the segment ends.
extern "C" void *rawmemchr(const void *bytes, int value)
{
    const unsigned char *after = static_cast<const unsigned char *>(bytes);
    size_t size = static_cast<size_t>(-1);
    asm("repne scasb"
        : "+D"(after), "+c"(size)
        : "a"(static_cast<unsigned char>(value))
        : "memory");
    return const_cast<unsigned char *>(after - 1);
}

extern "C" char *strchr(const char *text, int value)
{
    for (;; text++) {
        if (*text == static_cast<char>(value))
            return const_cast<char *>(text);
        if (*text == '\0')
            return nullptr;
    }
}

extern "C" void *memmove(void *to, const void *from, size_t size)
{
    unsigned char *t = static_cast<unsigned char *>(to);
    const unsigned char *f = static_cast<const unsigned char *>(from);
    if (t <= f)
        for (size_t i = 0; i < size; i++)
            t[i] = f[i];
    else
        while (size-- != 0)
            t[size] = f[size];
    return to;
}
