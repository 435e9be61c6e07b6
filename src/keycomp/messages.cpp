/*
 * Gathers a fault's text in one static buffer, prints it and ends the run. A message starts with
 * message_begin, which drops earlier text, grows through the message_add functions and ends in
 * message_stop.
 */
#include "messages.h"

#include "core/decimal.h"
#include "core/exit_status.h"
#include "keys_text.h"
#include "platform/process.h"
#include "program/message.h"

// The longest message names two words of a line and its fixed text.
static char message_text[2 * line_buffer_size + 64];
static message fault = {message_text, sizeof message_text, 0};

void message_add_bytes(const char *bytes, unsigned length)
{
    message_write(&fault, bytes, length);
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
    fault.length = 0;
    message_add(text);
}

void message_add_number(uint32_t number)
{
    char buffer[decimal_size];
    const char *digits = format_decimal(number, buffer);
    // The digits end where the buffer ends: for 42 they start two bytes before that, so the length
    // is 2.
    message_add_bytes(digits, static_cast<unsigned>(buffer + decimal_size - digits));
}

void message_stop()
{
    (void)message_print_line(fault, standard_error);
    platform_exit(exit_failure);
}

void stop(const char *text)
{
    message_begin(text);
    message_stop();
}
