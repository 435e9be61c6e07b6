// The console on a POSIX system: file descriptors 1 and 2, whose line
// feeds need no translation.
#include "platform/console.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int console_errno; // of the last failed write

static int descriptor(console_stream stream)
{
    return stream == standard_output ? STDOUT_FILENO : STDERR_FILENO;
}

bool platform_write_raw(console_stream stream, const char *bytes, unsigned length)
{
    int fd = descriptor(stream);
    while (length > 0) {
        ssize_t put = write(fd, bytes, length);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            console_errno = put < 0 ? errno : EIO;
            return false;
        }
        bytes += put;
        length -= static_cast<unsigned>(put);
    }
    return true;
}

bool platform_print(console_stream stream, const char *text, unsigned length)
{
    return platform_write_raw(stream, text, length);
}

const char *platform_console_error()
{
    return strerror(console_errno);
}

bool platform_colour_wanted(console_stream stream)
{
    return isatty(descriptor(stream)) != 0 && getenv("NO_COLOR") == nullptr;
}
