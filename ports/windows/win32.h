// What the Windows services share: checked writes to a handle, UTF-8 names
// as wide paths, and the system's errors in the words the other systems
// use for them.
#ifndef KEYCOMP_WINDOWS_WIN32_H
#define KEYCOMP_WINDOWS_WIN32_H

#include <windows.h>

// The longest path the wide file calls take, its terminating NUL included.
constexpr int win32_path_capacity = 32768;

// Writes all of the bytes; false with the error in GetLastError otherwise.
bool win32_write_all(HANDLE handle, const char *bytes, unsigned size);

// A UTF-8 name as a wide path, leaving `spare` characters free at its end.
// False for a name that is not UTF-8 or does not fit.
bool win32_widen(const char *name, wchar_t *wide, int spare);

// The error as a short text: the words of the other systems where they
// have the same error ("No such file or directory"), else the system's
// own message (a file in use by another program, say).
const char *win32_error_text(DWORD error);

#endif
