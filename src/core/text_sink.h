// Text going out of a part that does no I/O of its own: the caller supplies
// the function that takes each piece (a buffer, a file, the console).
#ifndef KEYCOMP_TEXT_SINK_H
#define KEYCOMP_TEXT_SINK_H

#include <stdint.h>

struct text_sink {
    void (*write)(void *context, const char *bytes, unsigned length);
    void *context;
};

void sink_bytes(const text_sink &out, const char *bytes, unsigned length);
void sink_text(const text_sink &out, const char *text); // NUL-terminated
void sink_char(const text_sink &out, char c);
void sink_number(const text_sink &out, uint32_t number); // decimal
void sink_hex16(const text_sink &out, uint16_t value);   // 0x and four digits, as 0x3B00

unsigned text_length_of(const char *text);

// True when the two NUL-terminated texts are the same, byte for byte.
constexpr bool same_text(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

#endif
