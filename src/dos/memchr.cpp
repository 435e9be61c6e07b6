// The byte search the core asks the compiler for (__builtin_memchr). With
// no C library on DOS the program brings its own: one string instruction
// over the program's one segment (ES is DS, and the start has cleared the
// direction flag). Addresses and sizes stay within that 64 KB segment.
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
