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

#endif
