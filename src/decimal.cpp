/*
 * Writes decimal digits backwards from the end of the caller's buffer.
 */
#include "decimal.h"

char *format_decimal(uint32_t number, char buffer[decimal_size])
{
    char *first = buffer + decimal_size;
    // Runs once even for 0.
    do {
        *--first = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return first;
}
