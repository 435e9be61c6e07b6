// Files through JavaScript: the page hands over the bytes of the file it
// holds, Node those of a directory. Which file takes the new content, and
// how safely, is the JavaScript side's to keep; this layer only passes the
// calls on. There is no standard input and no device.
#include "platform/files.h"

#include "imports.h"

static bool input_failed; // the last open or read

bool platform_open_input(const char *name)
{
    input_failed = web_input_open(name) == 0;
    return !input_failed;
}

void platform_use_standard_input()
{
    // Nothing stands behind it: the first read gives an error.
    input_failed = true;
}

int platform_read_input(unsigned char *buffer, unsigned size)
{
    if (input_failed)
        return -1;
    int got = web_input_read(buffer, size);
    input_failed = got < 0;
    return got;
}

void platform_close_input()
{
    web_input_close();
}

const char *platform_input_error()
{
    return "The file cannot be read";
}

bool platform_create_output(const char *name)
{
    return web_output_create(name) != 0;
}

bool platform_write_output(const void *bytes, unsigned size)
{
    return web_output_write(bytes, size) != 0;
}

bool platform_commit_output()
{
    return web_output_commit() != 0;
}

bool platform_discard_output()
{
    web_output_discard();
    return true;
}
