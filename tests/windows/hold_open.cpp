// A test-only Windows program: holds a file open, as another program may,
// while it runs a program, and returns that program's exit status.
//
// usage: hold_open none|read-write|delete FILE PROGRAM [ARGUMENT...]
//
// "none" opens FILE with no sharing, so that no one else can open it at
// all; "read-write" lets others read and write it but not delete, rename
// or replace it; "delete" opens it for writing and lets others delete or
// rename it only, as keycomp holds its temporary file. PROGRAM runs in
// the current directory with the standard handles of this one. Status 90
// when FILE cannot be opened, 91 when PROGRAM cannot be run.
#include <windows.h>

#include <string.h>

namespace {

// Appends one argument to a command line, quoted as the C runtime's parser
// reads it back (the arguments of the tests have no quotes or backslashes
// before a quote).
void append_argument(char *line, size_t capacity, const char *argument)
{
    size_t used = strlen(line);
    size_t length = strlen(argument);
    if (used + length + 4 >= capacity)
        return;
    if (used > 0)
        line[used++] = ' ';
    line[used++] = '"';
    memcpy(line + used, argument, length);
    used += length;
    line[used++] = '"';
    line[used] = '\0';
}

void inherit(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (strcmp(argv[1], "none") == 0) {
        sharing = 0;
    } else if (strcmp(argv[1], "delete") == 0) {
        access = GENERIC_WRITE;
        sharing = FILE_SHARE_DELETE;
    }
    HANDLE held = CreateFileA(argv[2], access, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 90;

    static char line[32768];
    for (int i = 3; i < argc; i++)
        append_argument(line, sizeof line, argv[i]);
    inherit(STD_INPUT_HANDLE);
    inherit(STD_OUTPUT_HANDLE);
    inherit(STD_ERROR_HANDLE);
    STARTUPINFOA start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    if (CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                       &process) == 0)
        return 91;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 91;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(held);
    return static_cast<int>(status);
}
