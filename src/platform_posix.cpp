// The platform services on a POSIX system.
//
// The output never leaves a broken file: the new content goes to a
// temporary file beside the target, which is synced, given the target's
// permission bits and renamed over it. A symbolic link named KEYS.MAC stays
// a link; the file it leads to is replaced. Only where the directory takes
// no new file is an existing, writable target written in place.
#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int input_fd = -1;

static int output_fd = -1;
static bool output_in_place;
static char target_path[PATH_MAX];
static char temporary_path[PATH_MAX + 16];

unsigned char *platform_reserve_block(unsigned size)
{
    static unsigned char block[16384];
    return size <= sizeof block ? block : nullptr;
}

bool platform_open_input(const char *name)
{
    int fd;
    do
        fd = open(name, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    input_fd = fd;
    return true;
}

int platform_read_input(unsigned char *buffer, unsigned size)
{
    for (;;) {
        ssize_t got = read(input_fd, buffer, size);
        if (got >= 0)
            return static_cast<int>(got);
        if (errno != EINTR)
            return -1;
    }
}

void platform_close_input()
{
    close(input_fd);
    input_fd = -1;
}

// Follows symbolic links from `name` to the file they lead to, which need
// not exist yet. False when the chain is too long or a path does not fit.
static bool resolve_target(const char *name)
{
    if (strlen(name) >= sizeof target_path)
        return false;
    strcpy(target_path, name);
    for (int hops = 0; hops < 40; hops++) {
        char link[PATH_MAX];
        ssize_t got = readlink(target_path, link, sizeof link);
        if (got < 0)
            return errno == EINVAL || errno == ENOENT;
        if (static_cast<size_t>(got) >= sizeof link)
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

static mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

static bool create_temporary(mode_t mode)
{
    (void)snprintf(temporary_path, sizeof temporary_path, "%s.new-XXXXXX", target_path);
    int fd = mkstemp(temporary_path);
    if (fd < 0) {
        temporary_path[0] = '\0';
        return false;
    }
    // On file systems without Unix permissions this may fail; the content
    // matters more than the bits.
    (void)fchmod(fd, mode);
    output_fd = fd;
    output_in_place = false;
    return true;
}

bool platform_create_output(const char *name)
{
    temporary_path[0] = '\0';
    // A write beyond the file-size limit must fail and be reported, not end
    // the process with the temporary file left behind.
    (void)signal(SIGXFSZ, SIG_IGN);
    if (!resolve_target(name))
        return false;
    struct stat st;
    bool exists = stat(target_path, &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return false;
        // An existing file that cannot be written is not replaced either.
        int probe = open(target_path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0)
            return false;
        close(probe);
        if (!S_ISREG(st.st_mode)) {
            // A device or pipe is written as it is.
            output_fd = open(target_path, O_WRONLY | O_CLOEXEC);
            output_in_place = true;
            return output_fd >= 0;
        }
    } else if (errno != ENOENT) {
        return false;
    }
    if (create_temporary(exists ? (st.st_mode & 07777) : new_file_mode()))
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

// Makes the rename itself durable; a directory that cannot be synced
// changes nothing about the outcome.
static void sync_directory_of(const char *path)
{
    char directory[PATH_MAX];
    const char *slash = strrchr(path, '/');
    if (slash == nullptr) {
        strcpy(directory, ".");
    } else {
        size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
        memcpy(directory, path, length);
        directory[length] = '\0';
    }
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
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
    sync_directory_of(target_path);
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

void platform_print(console_stream stream, const char *text, unsigned length)
{
    int fd = stream == standard_output ? STDOUT_FILENO : STDERR_FILENO;
    while (length > 0) {
        ssize_t put = write(fd, text, length);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        text += put;
        length -= static_cast<unsigned>(put);
    }
}

void platform_exit(int status)
{
    exit(status);
}
