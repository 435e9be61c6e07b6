// Files on a POSIX system.
//
// The output never leaves a broken file: the new content goes to a
// temporary file beside the target, which is synced, given the target's
// permission bits and renamed over it; then the directory is synced, so
// that the rename too survives a power cut. A symbolic link named KEYS.MAC
// stays a link; the file it leads to is replaced.
//
// A temporary file is locked (flock) from before its first byte until it
// has taken the target's place or been removed. One of this naming found
// unlocked was left by a run that was killed, and the next run removes it;
// that of a run at work in the same directory is locked and stays.
//
// Only where the directory takes no new file is an existing, writable
// target written in place. Its old content (no more than the largest
// KEYS.MAC) is read first, the new goes out in one write at the commit, and
// on any failure the old is written back. What a kill can still do there:
// in that write, which the system may stop at a page when the process is
// to die, or between it and the truncation after it, it leaves the start
// of the new content over the rest of the old.
//
// bench/bench.py counts this layer's calls in a trace by name (openat with
// AT_FDCWD, read, write, close): calls of other kinds must be taught to it.
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "core/macro_format.h"

static int input_fd = -1;
static int input_errno; // of the last failed open or read

enum class output_kind { temporary, device, in_place };

static int output_fd = -1;
static output_kind output;
// A second descriptor of the temporary file: its lock lasts until the file
// has the target's name, beyond the checked close of the first.
static int lock_fd = -1;
// The directory that holds the target: searched for files that killed runs
// left, synced after the rename. -1 where it cannot be read.
static int directory_fd = -1;
static char target_path[PATH_MAX];
static char temporary_path[PATH_MAX + 16];

// Written in place: the old content, the new until the commit, and how much
// of the old the writes have reached.
static unsigned char old_content[max_macro_file_size];
static unsigned old_size;
static unsigned char new_content[max_macro_file_size];
static unsigned new_size;
static unsigned changed_end; // the old bytes from here on are still in the file
static bool size_changed;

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
static const char temporary_mark[] = ".new-";
constexpr size_t temporary_mark_size = sizeof temporary_mark - 1;
constexpr int temporary_letters = 6;

static void name_temporary(uint64_t seed)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    size_t length = strlen(target_path);
    memcpy(temporary_path, target_path, length);
    memcpy(temporary_path + length, temporary_mark, temporary_mark_size);
    length += temporary_mark_size;
    for (int i = 0; i < temporary_letters; i++) {
        temporary_path[length++] = letters[seed % 62];
        seed /= 62;
    }
    temporary_path[length] = '\0';
}

// The last part of the target's path: the name its temporary files begin
// with, in its directory.
static const char *target_base()
{
    const char *slash = strrchr(target_path, '/');
    return slash == nullptr ? target_path : slash + 1;
}

static bool is_temporary_name(const char *name)
{
    const char *base = target_base();
    size_t length = strlen(base);
    if (strncmp(name, base, length) != 0 ||
        strncmp(name + length, temporary_mark, temporary_mark_size) != 0)
        return false;
    const char *letters = name + length + temporary_mark_size;
    for (int i = 0; i < temporary_letters; i++) {
        char c = letters[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return letters[temporary_letters] == '\0';
}

// Opens the directory that holds the target. One that cannot be read is
// neither searched nor synced; any other failure is a failure to write.
static bool open_directory()
{
    char directory[PATH_MAX];
    const char *slash = strrchr(target_path, '/');
    if (slash == nullptr) {
        strcpy(directory, ".");
    } else {
        size_t length = slash == target_path ? 1 : static_cast<size_t>(slash - target_path);
        memcpy(directory, target_path, length);
        directory[length] = '\0';
    }
    directory_fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return directory_fd >= 0 || errno == EACCES;
}

static void close_directory()
{
    if (directory_fd >= 0)
        close(directory_fd);
    directory_fd = -1;
}

static bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name in the directory still leads to the file `held`.
static bool still_named(const char *name, const struct stat &held)
{
    struct stat named;
    return fstatat(directory_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(named, held);
}

// Removes the temporary file `name` if a killed run left it: a regular file
// (nothing else of that name is even opened) that nobody holds locked and
// that still has that name. A run at work holds its lock from before its
// file has any content.
static void remove_if_left(const char *name)
{
    struct stat named;
    if (fstatat(directory_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return;
    int fd = openat(directory_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held;
    if (fstat(fd, &held) == 0 && same_file(held, named) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        still_named(name, held))
        (void)unlinkat(directory_fd, name, 0);
    close(fd);
}

// Removes what killed runs left beside the target. Whatever fails here
// only leaves such a file where it was.
static void remove_leftovers()
{
    if (directory_fd < 0)
        return;
    alignas(dirent64) char entries[4096];
    for (;;) {
        ssize_t got = getdents64(directory_fd, entries, sizeof entries);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
            if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) &&
                is_temporary_name(entry->d_name))
                remove_if_left(entry->d_name);
            at += entry->d_reclen;
        }
    }
}

enum class lock_outcome { locked, lost, failed };

// Takes the lock of the temporary file just created. Locked: the file is
// ours and locked, or the file system has no such locks (and nobody else
// can take one either). Lost: another run, finding it unlocked for that
// moment, has it, to remove it; it is given up for another name. Failed:
// whether the name still leads to it cannot be told; it is removed.
static lock_outcome lock_temporary(int fd)
{
    int got;
    do
        got = flock(fd, LOCK_EX | LOCK_NB);
    while (got != 0 && errno == EINTR);
    if (got != 0 && errno != EWOULDBLOCK)
        return lock_outcome::locked;
    struct stat held;
    struct stat named;
    bool named_at_all = fstat(fd, &held) == 0 && lstat(temporary_path, &named) == 0;
    if (!named_at_all && errno != ENOENT) {
        (void)unlink(temporary_path);
        return lock_outcome::failed;
    }
    bool ours = named_at_all && same_file(named, held);
    if (got == 0 && ours)
        return lock_outcome::locked;
    if (ours)
        (void)unlink(temporary_path);
    return lock_outcome::lost;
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
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        mode_t mode = old != nullptr ? (old->st_mode & 0777) : 0666;
        int fd = open(temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST)
                break;
            continue;
        }
        lock_outcome lock = lock_temporary(fd);
        if (lock != lock_outcome::locked) {
            close(fd);
            if (lock == lock_outcome::lost)
                continue;
            break;
        }
        lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (lock_fd < 0) {
            (void)unlink(temporary_path);
            close(fd);
            break;
        }
        // On file systems without Unix permissions this may fail; the
        // content matters more than the bits.
        if (old != nullptr)
            (void)fchmod(fd, old->st_mode & 07777);
        output_fd = fd;
        output = output_kind::temporary;
        return true;
    }
    temporary_path[0] = '\0';
    return false;
}

// Opens the existing target to be written in place, once its old content,
// which a failure puts back, is read. A file larger than any KEYS.MAC, or
// one that cannot be read, is not written this way: it could not be kept.
static bool open_in_place()
{
    int fd = open(target_path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    old_size = 0;
    for (;;) {
        ssize_t got = read(fd, old_content + old_size, sizeof old_content - old_size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        old_size += static_cast<unsigned>(got);
        if (old_size == sizeof old_content) {
            unsigned char more;
            ssize_t beyond;
            do
                beyond = read(fd, &more, 1);
            while (beyond < 0 && errno == EINTR);
            if (beyond != 0) {
                close(fd);
                return false;
            }
            break;
        }
    }
    output_fd = fd;
    output = output_kind::in_place;
    new_size = 0;
    changed_end = 0;
    size_changed = false;
    return true;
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
            output = output_kind::device;
            return output_fd >= 0;
        }
        // An existing file that cannot be written is not replaced either.
        if (faccessat(AT_FDCWD, target_path, W_OK, AT_EACCESS) != 0)
            return false;
    }
    if (!open_directory())
        return false;
    remove_leftovers();
    if (create_temporary(exists ? &st : nullptr))
        return true;
    // Only a directory whose permissions refuse a new file is written
    // around. On a full disk or a failing device, writing over the old file
    // would risk it for nothing.
    if (exists && (errno == EACCES || errno == EPERM) && open_in_place())
        return true;
    close_directory();
    return false;
}

// Writes all of `bytes` at `offset` of the file written in place, moving
// changed_end past every byte that reached the file.
static bool write_in_place(const unsigned char *bytes, unsigned size, unsigned offset)
{
    while (size > 0) {
        ssize_t put = pwrite(output_fd, bytes, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<unsigned>(put);
        offset += static_cast<unsigned>(put);
        if (offset > changed_end)
            changed_end = offset;
    }
    return true;
}

bool platform_write_output(const void *bytes, unsigned size)
{
    if (output == output_kind::in_place) {
        // Held until the commit writes it all at once.
        if (size > sizeof new_content - new_size)
            return false;
        memcpy(new_content + new_size, bytes, size);
        new_size += size;
        return true;
    }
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

// Only a device or pipe has nothing to sync (EINVAL), and a file system
// that cannot sync a directory says so the same way.
static bool sync(int fd)
{
    return fsync(fd) == 0 || errno == EINVAL;
}

static bool commit_in_place()
{
    if (!write_in_place(new_content, new_size, 0))
        return false;
    if (new_size < old_size) {
        size_changed = true;
        changed_end = old_size;
        if (ftruncate(output_fd, new_size) != 0)
            return false;
    } else if (new_size > old_size) {
        size_changed = true;
    }
    if (!sync(output_fd))
        return false;
    int fd = output_fd;
    output_fd = -1;
    return close(fd) == 0;
}

bool platform_commit_output()
{
    if (output == output_kind::in_place) {
        // On a failure, discard puts the old content back first.
        if (!commit_in_place())
            return false;
        close_directory();
        return true;
    }
    bool ok = sync(output_fd);
    if (close(output_fd) != 0)
        ok = false;
    output_fd = -1;
    if (!ok || output == output_kind::device)
        return ok;
    if (rename(temporary_path, target_path) != 0)
        return false;
    temporary_path[0] = '\0';
    close(lock_fd);
    lock_fd = -1;
    // The rename is on the disk only once the directory is.
    ok = directory_fd < 0 || sync(directory_fd);
    close_directory();
    return ok;
}

// Writes the old content back over what the writes reached of it.
static bool put_back_old_content()
{
    if (changed_end == 0 && !size_changed)
        return true;
    if (output_fd < 0)
        output_fd = open(target_path, O_WRONLY | O_CLOEXEC);
    if (output_fd < 0)
        return false;
    // Writes that went beyond the old end made the file longer.
    bool longer = changed_end > old_size;
    unsigned end = longer ? old_size : changed_end;
    changed_end = 0;
    if (!write_in_place(old_content, end, 0))
        return false;
    if ((size_changed || longer) && ftruncate(output_fd, old_size) != 0)
        return false;
    return sync(output_fd);
}

bool platform_discard_output()
{
    bool kept = output != output_kind::in_place || put_back_old_content();
    if (output_fd >= 0) {
        close(output_fd);
        output_fd = -1;
    }
    if (temporary_path[0] != '\0') {
        unlink(temporary_path);
        temporary_path[0] = '\0';
    }
    if (lock_fd >= 0) {
        close(lock_fd);
        lock_fd = -1;
    }
    close_directory();
    output = output_kind::temporary;
    return kept;
}
