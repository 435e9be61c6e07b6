// The console on MS-DOS: handles 1 and 2, whose lines end in CR LF.
#include "platform/console.h"

#include "dos.h"

static uint16_t handle_of(console_stream stream)
{
    return stream == standard_output ? 1 : 2;
}

bool platform_write_raw(console_stream stream, const char *bytes, unsigned length)
{
    return dos_write_all(handle_of(stream), bytes, length);
}

bool platform_print(console_stream stream, const char *text, unsigned length)
{
    // Each line feed goes out as CR LF: the text up to it, then CR LF.
    uint16_t handle = handle_of(stream);
    bool ok = true;
    for (;;) {
        unsigned line = 0;
        while (line < length && text[line] != '\n')
            line++;
        ok = dos_write_all(handle, text, line) && ok;
        if (line == length)
            return ok;
        ok = dos_write_all(handle, "\r\n", 2) && ok;
        text += line + 1;
        length -= line + 1;
    }
}

const char *platform_console_error()
{
    return "cannot be written";
}

bool platform_colour_wanted(console_stream)
{
    return false;
}
