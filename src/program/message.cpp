/*
 * Fills, wraps and prints a message in a buffer of fixed size. Appending stops one byte short of
 * the end, and wrapping turns blanks into line feeds, so the length stays the same. Printing
 * empties the message even when the write failed.
 */
#include "message.h"

void message_write(void *context, const char *bytes, unsigned length)
{
    message *m = static_cast<message *>(context);
    for (unsigned i = 0; i < length && m->length < m->size - 1; i++)
        m->text[m->length++] = bytes[i];
}

void message_wrap(message &m, unsigned width)
{
    unsigned line = 0;  // where the current line begins
    unsigned blank = 0; // its last blank so far, 0 for none
    for (unsigned i = 0; i < m.length; i++) {
        char c = m.text[i];
        if (c == '\n') {
            line = i + 1;
            blank = 0;
            continue;
        }
        // With width 5, "abc def" reaches i = 5 with its blank at 3, which becomes the line feed;
        // the next line begins at 4.
        if (i - line >= width && blank != 0) {
            m.text[blank] = '\n';
            line = blank + 1;
            blank = 0;
        }
        if (c == ' ')
            blank = i;
    }
}

bool message_print(message &m, console_stream stream)
{
    bool printed = platform_print(stream, m.text, m.length);
    m.length = 0;
    return printed;
}

bool message_print_line(message &m, console_stream stream)
{
    m.text[m.length++] = '\n'; // message_write keeps room for it
    return message_print(m, stream);
}
