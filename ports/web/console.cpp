// The console of the page or of Node: the bytes go to JavaScript as they
// are, line feeds as line feeds.
#include "platform/console.h"

#include "imports.h"

bool platform_write_raw(console_stream stream, const char *bytes, unsigned length)
{
    return web_print(stream == standard_output ? 1 : 2, bytes, length) != 0;
}

bool platform_print(console_stream stream, const char *text, unsigned length)
{
    return platform_write_raw(stream, text, length);
}

const char *platform_console_error()
{
    return "The console did not take the text";
}

bool platform_colour_wanted(console_stream /*stream*/)
{
    return false;
}
