// Files on Windows, through the wide Win32 calls: file names are UTF-8
// above this layer and wide below it.
//
// The output never leaves a broken file: the new content goes to a fresh
// file beside the target, every write is checked, the file is flushed to
// the disk, and only then is it moved over the target in one rename that
// replaces it, and closed. On any failure the new file is removed and the
// target keeps its content. A target with the read-only attribute, a
// directory of that name, or one that another program holds open so that
// it cannot be written is never replaced.
//
// The new file is held open from its creation until it has the target's
// name, sharing nothing but its deletion (which the rename needs). So one
// of its naming that can be opened alone was left by a run that was
// killed, and the next run removes it; that of a run at work stays.
#include "platform/files.h"

#include "win32.h"

namespace {

// What the temporary name adds to the target's: ".new-" and six letters.
constexpr int temporary_suffix = 11;

HANDLE input_handle = INVALID_HANDLE_VALUE;
bool input_is_standard;
DWORD input_error; // of the last failed open or read

HANDLE output_handle = INVALID_HANDLE_VALUE;
wchar_t target_path[win32_path_capacity];
wchar_t temporary_path[win32_path_capacity];

// The attributes a replaced file passes on to the new one; read-only
// never does (such a file is not replaced).
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A fresh name beside the target: its name, ".new-" and six letters that
// differ from run to run. Creating it with CREATE_NEW makes it safe whatever
// the letters are; they only keep runs from meeting each other's files.
void name_temporary(unsigned long long seed)
{
    static const wchar_t letters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int length = lstrlenW(target_path);
    CopyMemory(temporary_path, target_path, static_cast<SIZE_T>(length) * sizeof(wchar_t));
    CopyMemory(temporary_path + length, L".new-", 5 * sizeof(wchar_t));
    length += 5;
    for (int i = 0; i < 6; i++) {
        temporary_path[length++] = letters[seed % 62];
        seed /= 62;
    }
    temporary_path[length] = L'\0';
}

bool is_temporary_letter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// Removes the files of the temporary naming beside the target that no run
// holds open: those killed runs left. Directories and links of that name
// stay, and so does anything that cannot be opened alone.
void remove_leftovers()
{
    static wchar_t path[win32_path_capacity];
    int length = lstrlenW(target_path);
    CopyMemory(path, target_path, static_cast<SIZE_T>(length) * sizeof(wchar_t));
    CopyMemory(path + length, L".new-*", 7 * sizeof(wchar_t));
    // The found names are the last part of a path: the directory's part
    // goes before each.
    int directory_length = length;
    while (directory_length > 0 && path[directory_length - 1] != L'\\' &&
           path[directory_length - 1] != L'/' && path[directory_length - 1] != L':')
        directory_length--;
    int base_length = length - directory_length;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const wchar_t *name = found.cFileName;
        int name_length = lstrlenW(name);
        if (name_length != base_length + temporary_suffix ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                       FILE_ATTRIBUTE_READONLY)) != 0 ||
            directory_length + name_length >= win32_path_capacity)
            continue;
        bool ours = true;
        for (int i = name_length - 6; i < name_length; i++)
            ours = ours && is_temporary_letter(name[i]);
        if (!ours)
            continue;
        CopyMemory(path + directory_length, name,
                   static_cast<SIZE_T>(name_length + 1) * sizeof(wchar_t));
        // Opened sharing nothing, it is deleted as it closes; a run at work
        // holds it open, and then it does not open.
        HANDLE left =
            CreateFileW(path, DELETE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (left != INVALID_HANDLE_VALUE)
            CloseHandle(left);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}

bool create_temporary(DWORD attributes)
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    unsigned long long seed =
        static_cast<unsigned long long>(counter.QuadPart) * 1000000007u + GetCurrentProcessId();
    for (int tries = 0; tries < 100; tries++) {
        name_temporary(seed);
        output_handle = CreateFileW(temporary_path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, attributes, nullptr);
        if (output_handle != INVALID_HANDLE_VALUE)
            return true;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
        seed = seed * 6364136223846793005u + 1442695040888963407u;
    }
    temporary_path[0] = L'\0';
    return false;
}

} // namespace

bool platform_open_input(const char *name)
{
    static wchar_t path[win32_path_capacity];
    input_is_standard = false;
    if (!win32_widen(name, path, 0)) {
        input_error = GetLastError();
        return false;
    }
    // A directory does not open this way (that needs backup semantics).
    input_handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input_handle != INVALID_HANDLE_VALUE)
        return true;
    input_error = GetLastError();
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        input_error = ERROR_DIRECTORY;
    return false;
}

void platform_use_standard_input()
{
    input_handle = GetStdHandle(STD_INPUT_HANDLE);
    input_is_standard = true;
}

int platform_read_input(unsigned char *buffer, unsigned size)
{
    DWORD got = 0;
    if (ReadFile(input_handle, buffer, size, &got, nullptr) != 0)
        return static_cast<int>(got);
    // A pipe whose writer has closed it has come to its end.
    input_error = GetLastError();
    return input_error == ERROR_BROKEN_PIPE ? 0 : -1;
}

void platform_close_input()
{
    if (!input_is_standard)
        CloseHandle(input_handle);
    input_handle = INVALID_HANDLE_VALUE;
}

const char *platform_input_error()
{
    return win32_error_text(input_error);
}

bool platform_create_output(const char *name)
{
    temporary_path[0] = L'\0';
    if (!win32_widen(name, target_path, temporary_suffix))
        return false;
    DWORD attributes = GetFileAttributesW(target_path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Only a target that is not there at all is made new; any other
        // failure to look it up is a failure to write it.
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return false;
        remove_leftovers();
        return create_temporary(FILE_ATTRIBUTE_NORMAL);
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return false;
    // An existing file that cannot be written, or that another program
    // holds open without sharing, is not replaced either. Opening it
    // changes nothing in it.
    HANDLE probe = CreateFileW(target_path, GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(probe);
    remove_leftovers();
    DWORD kept = attributes & kept_attributes;
    return create_temporary(kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
}

bool platform_write_output(const void *bytes, unsigned size)
{
    return win32_write_all(output_handle, static_cast<const char *>(bytes), size);
}

bool platform_commit_output()
{
    // One rename that replaces the target, so that there is never a moment
    // without it; it returns once the rename is on the disk. The file stays
    // open through it, so that no other run takes it for a leftover.
    if (FlushFileBuffers(output_handle) == 0 ||
        MoveFileExW(temporary_path, target_path,
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        return false;
    temporary_path[0] = L'\0';
    // The content is on the disk and in its place: a close that fails
    // now loses nothing.
    CloseHandle(output_handle);
    output_handle = INVALID_HANDLE_VALUE;
    return true;
}

bool platform_discard_output()
{
    if (output_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(output_handle);
        output_handle = INVALID_HANDLE_VALUE;
    }
    if (temporary_path[0] != L'\0') {
        DeleteFileW(temporary_path);
        temporary_path[0] = L'\0';
    }
    return true;
}
