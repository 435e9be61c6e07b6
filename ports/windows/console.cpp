// The console on Windows: the standard output and error handles, whose
// lines end in CR LF. Text goes out through WriteFile on the handle, so
// that nothing in between translates it again: a KEYS.TXT written raw keeps
// its CR LF, never CR CR LF.
#include "platform/console.h"

#include "win32.h"

static DWORD console_error; // of the last failed write

static HANDLE handle_of(console_stream stream)
{
    return GetStdHandle(stream == standard_output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool platform_write_raw(console_stream stream, const char *bytes, unsigned length)
{
    if (win32_write_all(handle_of(stream), bytes, length))
        return true;
    console_error = GetLastError();
    return false;
}

bool platform_print(console_stream stream, const char *text, unsigned length)
{
    // Each line feed goes out as CR LF.
    bool ok = true;
    unsigned start = 0;
    for (unsigned i = 0; i < length; i++) {
        if (text[i] != '\n')
            continue;
        ok = platform_write_raw(stream, text + start, i - start) && ok;
        ok = platform_write_raw(stream, "\r\n", 2) && ok;
        start = i + 1;
    }
    return platform_write_raw(stream, text + start, length - start) && ok;
}

const char *platform_console_error()
{
    return win32_error_text(console_error);
}

bool platform_colour_wanted(console_stream stream)
{
    // Only a console takes escape sequences, and only once it is asked to
    // (Windows 10 and later); anything else, a file or a pipe, gets none.
    if (GetEnvironmentVariableW(L"NO_COLOR", nullptr, 0) != 0)
        return false;
    HANDLE handle = handle_of(stream);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == 0)
        return false;
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
