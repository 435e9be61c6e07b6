// Numbers written out in decimal, for messages.
#ifndef KEYCOMP_DECIMAL_H
#define KEYCOMP_DECIMAL_H

#include <stdint.h>

// Room for the longest number, 4294967295.
constexpr unsigned decimal_size = 10;

// Writes the digits of `number` at the end of `buffer`, with no sign and
// no leading zeros ("0" for 0); returns where they begin. They end at
// buffer + decimal_size.
char *format_decimal(uint32_t number, char buffer[decimal_size]);

// Whether `text` holds `number` as a run of digits of its own, as
// "(at most 50)" holds 50: ties the numbers that messages spell out to the
// constants they stand for, in a static_assert beside the message.
constexpr bool spells_number(const char *text, uint32_t number)
{
    for (unsigned i = 0; text[i] != '\0'; i++) {
        if (text[i] < '0' || text[i] > '9' || (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9'))
            continue;
        uint32_t value = 0;
        unsigned k = i;
        for (; text[k] >= '0' && text[k] <= '9'; k++)
            value = value * 10 + static_cast<uint32_t>(text[k] - '0');
        if (value == number)
            return true;
    }
    return false;
}

#endif
