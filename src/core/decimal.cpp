/*
 * Fills the buffer backwards, since division yields the units first.
 */
#include "decimal.h"

char *format_decimal(uint32_t number, char buffer[decimal_size])
{
    unsigned first = decimal_size;
    // Tested last so that 0 still writes a digit.
    do {
        buffer[--first] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return buffer + first;
}
