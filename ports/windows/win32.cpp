#include "win32.h"

bool win32_write_all(HANDLE handle, const char *bytes, unsigned size)
{
    while (size > 0) {
        DWORD put = 0;
        if (WriteFile(handle, bytes, size, &put, nullptr) == 0)
            return false;
        if (put == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes += put;
        size -= put;
    }
    return true;
}

bool win32_widen(const char *name, wchar_t *wide, int spare)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide,
                               win32_path_capacity - spare) > 0;
}

const char *win32_error_text(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_NO_UNICODE_TRANSLATION:
        return "No such file or directory";
    case ERROR_DIRECTORY:
        return "Is a directory";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return "Broken pipe";
    default:
        break;
    }
    // The system's message, on one line without its full stop.
    static char text[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
        length--;
    if (length == 0)
        return "Input/output error";
    text[length] = '\0';
    return text;
}
