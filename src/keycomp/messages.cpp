#include "messages.h"

#include "core/decimal.h"
#include "core/exit_status.h"
#include "keys_text.h"
#include "platform/console.h"
#include "platform/process.h"

// The longest message names two words of a line and its fixed text.
static char message[2 * line_buffer_size + 64];
static unsigned message_length;

void message_add_bytes(const char *bytes, unsigned length)
{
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
    char buffer[decimal_size];
    const char *digits = format_decimal(number, buffer);
    message_add_bytes(digits, static_cast<unsigned>(buffer + decimal_size - digits));
}

void message_stop()
{
    message[message_length++] = '\n';
    (void)platform_print(standard_error, message, message_length);
    platform_exit(exit_failure);
}

void stop(const char *text)
{
    message_begin(text);
    message_stop();
}
