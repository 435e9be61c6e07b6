#include "text_sink.h"

#include "decimal.h"

unsigned text_length_of(const char *text)
{
    unsigned length = 0;
    while (text[length] != '\0')
        length++;
    return length;
}

void sink_bytes(const text_sink &out, const char *bytes, unsigned length)
{
    // An empty text makes no call at all.
    if (length > 0)
        out.write(out.context, bytes, length);
}

void sink_text(const text_sink &out, const char *text)
{
    sink_bytes(out, text, text_length_of(text));
}

void sink_char(const text_sink &out, char c)
{
    out.write(out.context, &c, 1);
}

void sink_number(const text_sink &out, uint32_t number)
{
    char buffer[decimal_size];
    const char *digits = format_decimal(number, buffer);
    // The digits end at the buffer's end, so the distance to it is their length.
    out.write(out.context, digits, static_cast<unsigned>(buffer + decimal_size - digits));
}

void sink_hex16(const text_sink &out, uint16_t value)
{
    static const char hex[] = "0123456789ABCDEF";
    char text[6] = {'0', 'x'};
    // Fills from the right, lowest digit first, so leading zeros stay.
    for (unsigned i = sizeof text; i > 2; i--, value >>= 4)
        text[i - 1] = hex[value & 15];
    out.write(out.context, text, sizeof text);
}
