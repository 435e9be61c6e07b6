/*
 * Collects one message in a static buffer, then ends the run with it. message_begin empties the
 * buffer and the add functions append. message_stop prints to standard error and exits with status
 * 1.
 */
#include "messages.h"

#include "keys_text.h"
#include "platform.h"

// The longest message names two words of a line and its fixed text.
static char message[2 * line_buffer_size + 64];
static unsigned message_length;

void message_add_bytes(const char *bytes, unsigned length)
{
    // What does not fit is dropped; one byte stays free for message_stop's line feed.
    for (unsigned i = 0; i < length && message_length < sizeof message - 1; i++)
        message[message_length++] = bytes[i];
}

void message_add(const char *text)
{
    unsigned length = 0;
    while (text[length] != '\0')
        length++;
    message_add_bytes(text, length);
}

void message_begin(const char *text)
{
    message_length = 0;
    message_add(text);
}

void message_add_number(uint32_t number)
{
    char digits[10];
    unsigned count = 0;
    // Digits come lowest first, 120 as 0, 2, 1, so they are added backwards; 0 still gives one
    // digit.
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        message_add_bytes(&digits[--count], 1);
}

void message_stop()
{
    message[message_length++] = '\n';
    platform_print(standard_error, message, message_length);
    platform_exit(1);
}

void stop(const char *text)
{
    message_begin(text);
    message_stop();
}
