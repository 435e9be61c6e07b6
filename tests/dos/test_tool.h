// What the DOS test tools (KEYFEED.COM, TICKUSE.COM, RUNCASE.COM) share: the
// words of their command tails, and keeping, taking and giving back a vector.
#ifndef KEYCOMP_TESTS_DOS_TEST_TOOL_H
#define KEYCOMP_TESTS_DOS_TEST_TOOL_H

#include "far_memory.h"

namespace test_tool {

constexpr uint16_t environment_field = ENVIRONMENT_FIELD;

inline uint16_t offset_of(const void *place)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(place));
}

// The next word of a command tail, blanks skipped, at most size - 1
// characters; gives where it ended.
inline const char *next_word(const char *p, char *word, unsigned size)
{
    while (*p == ' ')
        p++;
    unsigned length = 0;
    while (*p != ' ' && *p != '\r' && length + 1 < size)
        word[length++] = *p++;
    word[length] = '\0';
    return p;
}

// A number in `base` (10 or 16, either case of the letters).
inline uint16_t number(const char *word, unsigned base)
{
    uint16_t value = 0;
    for (; *word != '\0'; word++) {
        char c = *word;
        unsigned digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = static_cast<uint16_t>(value * base + digit);
    }
    return value;
}

// Keeps the address that `vector` holds in `old`: offset, then segment, as a
// far jump through it takes them.
inline void keep_vector(uint8_t vector, unsigned char *old)
{
    uint16_t segment, offset;
    dos_get_vector(vector, &segment, &offset);
    old[0] = static_cast<unsigned char>(offset);
    old[1] = static_cast<unsigned char>(offset >> 8);
    old[2] = static_cast<unsigned char>(segment);
    old[3] = static_cast<unsigned char>(segment >> 8);
}

// Points `vector` at `handler`, the address before kept in `old`, and
// stays resident with the whole program.
[[noreturn]] inline void stay(uint8_t vector, unsigned char *old, const unsigned char *handler)
{
    keep_vector(vector, old);
    asm volatile("cli" ::: "memory");
    dos_set_vector(vector, dos_program_segment(), offset_of(handler));
    asm volatile("sti" ::: "memory");
    uint16_t own = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_program_paragraphs));
    asm volatile("int $0x21" : : "a"(dos_keep), "d"(own) : "memory");
    __builtin_unreachable();
}

// Undoes stay() of the copy that `vector` leads to: the vector as it was
// before, the copy's memory freed. 0, or 3 when the vector leads to
// another handler.
inline int unstay(uint8_t vector, const unsigned char *old, const unsigned char *handler)
{
    uint16_t segment, offset;
    dos_get_vector(vector, &segment, &offset);
    if (offset != offset_of(handler))
        return 3;
    uint16_t at = offset_of(old);
    dos_set_vector(vector, dos_read_far(segment, static_cast<uint16_t>(at + 2)),
                   dos_read_far(segment, at));
    dos_free_block(dos_read_far(segment, environment_field));
    dos_free_block(segment);
    return 0;
}

} // namespace test_tool

#endif
