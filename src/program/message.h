// A message of a program, built whole so that it goes out in one write.
#ifndef KEYCOMP_MESSAGE_H
#define KEYCOMP_MESSAGE_H

#include <stdint.h>

#include "core/text_sink.h"
#include "platform/console.h"

// The text so far in a buffer of the caller's; a text that does not fit is
// cut short, with room kept for the line feed that ends it.
struct message {
    char *text;
    uint16_t size; // of the buffer, at least 1
    uint16_t length;
};

// Appends the bytes: the write function of message_sink.
void message_write(void *context, const char *bytes, unsigned length);

inline text_sink message_sink(message &m)
{
    return {message_write, &m};
}

// Breaks each line longer than `width` at its last blank within `width`,
// when it has one there: for a screen of `width` + 1 columns.
void message_wrap(message &m, unsigned width);

// Prints the text on `stream` and empties the message; false when not all
// of it could be written.
bool message_print(message &m, console_stream stream);

// The same, after a line feed that ends the last line.
bool message_print_line(message &m, console_stream stream);

#endif
