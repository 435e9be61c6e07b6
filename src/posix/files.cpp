// Files on a POSIX system.
//
// The output never leaves a broken file: the new content goes to a
// temporary file beside the target, which is synced, given the target's
// permission bits and renamed over it. A symbolic link named KEYS.MAC stays
// a link; the file it leads to is replaced. Only where the directory takes
// no new file is an existing, writable target written in place.
//
// bench/bench.py counts this layer's calls in a trace by name (openat with
// AT_FDCWD, read, write, close): calls of other kinds must be taught to it.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int input_fd = -1;
static int input_errno; // of the last failed open or read

static int output_fd = -1;
static bool output_in_place;
static char target_path[PATH_MAX];
static char temporary_path[PATH_MAX + 16];

bool platform_open_input(const char *name)
{
    int fd;
    do
        fd = open(name, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        input_errno = errno;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        input_errno = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(fd);
        return false;
    }
    input_fd = fd;
    return true;
}

bool platform_input_is_device()
{
    struct stat st;
    return fstat(input_fd, &st) == 0 && !S_ISREG(st.st_mode);
}

void platform_full_name(const char *name, char *full, unsigned size)
{
    char resolved[PATH_MAX];
    const char *given = realpath(name, resolved) != nullptr ? resolved : name;
    size_t length = strlen(given);
    if (given == resolved && length >= size) {
        given = name;
        length = strlen(name);
    }
    if (length >= size)
        length = size - 1;
    memcpy(full, given, length);
    full[length] = '\0';
}

void platform_use_standard_input()
{
    input_fd = STDIN_FILENO;
}

int platform_read_input(unsigned char *buffer, unsigned size)
{
    for (;;) {
        ssize_t got = read(input_fd, buffer, size);
        if (got >= 0)
            return static_cast<int>(got);
        if (errno != EINTR) {
            input_errno = errno;
            return -1;
        }
    }
}

void platform_close_input()
{
    if (input_fd != STDIN_FILENO)
        close(input_fd);
    input_fd = -1;
}

const char *platform_input_error()
{
    return strerror(input_errno);
}

// Finds the file that `name` leads to through any symbolic links, which
// need not exist yet, and its status: one lstat for a plain file or no file
// at all. False when the chain is too long, a path does not fit, or the
// status cannot be had.
static bool find_target(const char *name, struct stat *st, bool *exists)
{
    if (strlen(name) >= sizeof target_path)
        return false;
    strcpy(target_path, name);
    for (int hops = 0; hops < 40; hops++) {
        if (lstat(target_path, st) != 0) {
            *exists = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(st->st_mode)) {
            *exists = true;
            return true;
        }
        char link[PATH_MAX];
        ssize_t got = readlink(target_path, link, sizeof link);
        if (got < 0 || static_cast<size_t>(got) >= sizeof link)
            return false;
        link[got] = '\0';
        if (link[0] == '/') {
            strcpy(target_path, link);
            continue;
        }
        // A relative link is taken from the directory that holds it.
        char *slash = strrchr(target_path, '/');
        size_t directory_length =
            slash == nullptr ? 0 : static_cast<size_t>(slash - target_path) + 1;
        if (directory_length + static_cast<size_t>(got) >= sizeof target_path)
            return false;
        memcpy(target_path + directory_length, link, static_cast<size_t>(got) + 1);
    }
    return false;
}

// A fresh name beside the target: its name, ".new-" and six letters that
// differ from run to run. Creation with O_EXCL makes it safe whatever the
// letters are; they only keep runs from meeting each other's files.
static void name_temporary(uint64_t seed)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    size_t length = strlen(target_path);
    memcpy(temporary_path, target_path, length);
    memcpy(temporary_path + length, ".new-", 5);
    length += 5;
    for (int i = 0; i < 6; i++) {
        temporary_path[length++] = letters[seed % 62];
        seed /= 62;
    }
    temporary_path[length] = '\0';
}

// Creates the temporary file. A new KEYS.MAC gets what creating a file
// normally gives (0666 less the umask, applied by the system); a replaced
// one gets the permission bits of the old. It is created with no more
// permission than the old file has, so that nobody the old file kept out can
// open the new one before those bits are set.
static bool create_temporary(const struct stat *old)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t seed = static_cast<uint64_t>(now.tv_sec) * 1000000007u +
                    static_cast<uint64_t>(now.tv_nsec) +
                    reinterpret_cast<uintptr_t>(&now); // differs between processes too
    for (int tries = 0; tries < 100; tries++) {
        name_temporary(seed);
        mode_t mode = old != nullptr ? (old->st_mode & 0777) : 0666;
        int fd = open(temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // On file systems without Unix permissions this may fail; the
            // content matters more than the bits.
            if (old != nullptr)
                (void)fchmod(fd, old->st_mode & 07777);
            output_fd = fd;
            output_in_place = false;
            return true;
        }
        if (errno != EEXIST)
            break;
        seed = seed * 6364136223846793005u + 1442695040888963407u;
    }
    temporary_path[0] = '\0';
    return false;
}

bool platform_create_output(const char *name)
{
    temporary_path[0] = '\0';
    // A write beyond the file-size limit must fail and be reported, not end
    // the process with the temporary file left behind.
    (void)signal(SIGXFSZ, SIG_IGN);
    struct stat st;
    bool exists;
    if (!find_target(name, &st, &exists))
        return false;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return false;
        if (!S_ISREG(st.st_mode)) {
            // A device or pipe is written as it is, when it can be written
            // at all (a pipe with no reader cannot).
            int probe = open(target_path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (probe < 0)
                return false;
            close(probe);
            output_fd = open(target_path, O_WRONLY | O_CLOEXEC);
            output_in_place = true;
            return output_fd >= 0;
        }
        // An existing file that cannot be written is not replaced either.
        if (faccessat(AT_FDCWD, target_path, W_OK, AT_EACCESS) != 0)
            return false;
    }
    if (create_temporary(exists ? &st : nullptr))
        return true;
    // Only a directory whose permissions refuse a new file is written
    // around. On a full disk or a failing device, emptying the old file
    // first would lose it.
    if (!exists || (errno != EACCES && errno != EPERM))
        return false;
    // The directory takes no new file, but the file itself can be written.
    output_fd = open(target_path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    output_in_place = true;
    return output_fd >= 0;
}

bool platform_write_output(const void *bytes, unsigned size)
{
    const char *next = static_cast<const char *>(bytes);
    while (size > 0) {
        ssize_t put = write(output_fd, next, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        next += put;
        size -= static_cast<unsigned>(put);
    }
    return true;
}

bool platform_commit_output()
{
    // Only a device or pipe written in place has nothing to sync (EINVAL).
    bool ok = fsync(output_fd) == 0 || errno == EINVAL;
    if (close(output_fd) != 0)
        ok = false;
    output_fd = -1;
    if (!ok || output_in_place)
        return ok;
    if (rename(temporary_path, target_path) != 0)
        return false;
    temporary_path[0] = '\0';
    return true;
}

void platform_discard_output()
{
    if (output_fd >= 0) {
        close(output_fd);
        output_fd = -1;
    }
    if (temporary_path[0] != '\0') {
        unlink(temporary_path);
        temporary_path[0] = '\0';
    }
}
