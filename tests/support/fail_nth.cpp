// Loaded into keycomp with LD_PRELOAD: counts the system calls the program
// makes through the C library (open, openat, read, close, write, pwrite,
// fstat, fstatat, stat, lstat, faccessat, readlink, mkstemp, fchmod, fsync,
// ftruncate, flock, fcntl's duplication of a descriptor, getdents64,
// rename, unlink, unlinkat) and can make the k-th of them fail, or kill the
// process right after it.
//
//   KEYCOMP_OP_LOG=path     one line per call: number, call, file it concerns,
//                           and "failed" for the one made to fail
//   KEYCOMP_FAIL_AT=k       call k (from 1) fails with errno KEYCOMP_FAIL_ERRNO
//                           (a number; EIO by default) and does nothing
//   KEYCOMP_FAIL_ALSO=m     call m fails the same way too (a second fault)
//   KEYCOMP_KILL_AT=k       the process gets SIGKILL right after call k
//
// Counting begins when the library is loaded, before main.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long operation_count;
long fail_at;
long fail_also;
long kill_at;
int fail_errno = EIO;
int log_fd = -1;
bool ready;

// The file each descriptor refers to, for the log.
constexpr int max_fds = 64;
char fd_names[max_fds][256];

long number_from(const char *name)
{
    const char *value = getenv(name);
    return value == nullptr ? 0 : strtol(value, nullptr, 10);
}

__attribute__((constructor)) void start()
{
    fail_at = number_from("KEYCOMP_FAIL_AT");
    fail_also = number_from("KEYCOMP_FAIL_ALSO");
    kill_at = number_from("KEYCOMP_KILL_AT");
    if (getenv("KEYCOMP_FAIL_ERRNO") != nullptr)
        fail_errno = static_cast<int>(number_from("KEYCOMP_FAIL_ERRNO"));
    const char *log = getenv("KEYCOMP_OP_LOG");
    if (log != nullptr)
        log_fd = static_cast<int>(
            syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    strcpy(fd_names[0], "<stdin>");
    strcpy(fd_names[1], "<stdout>");
    strcpy(fd_names[2], "<stderr>");
    ready = true;
}

void name_fd(int fd, const char *name)
{
    if (fd >= 0 && fd < max_fds)
        (void)snprintf(fd_names[fd], sizeof fd_names[fd], "%s", name);
}

const char *fd_name(int fd)
{
    return fd >= 0 && fd < max_fds && fd_names[fd][0] != '\0' ? fd_names[fd] : "?";
}

// Counts one call; true when it is to fail.
bool begin(const char *call, const char *what)
{
    if (!ready)
        return false;
    operation_count++;
    bool fail = operation_count == fail_at || operation_count == fail_also;
    if (log_fd >= 0) {
        char line[600];
        int length = snprintf(line, sizeof line, "%ld %s %s%s\n", operation_count, call, what,
                              fail ? " failed" : "");
        if (length > 0)
            syscall(SYS_write, log_fd, line, static_cast<size_t>(length));
    }
    return fail;
}

void end()
{
    if (ready && operation_count == kill_at)
        syscall(SYS_kill, syscall(SYS_getpid), SIGKILL);
}

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// One call counted: it fails when its turn has come, else the C library's
// own call is made, and the process is killed after it when that is asked.
template <typename Real, typename... Args>
auto counted(const char *call, const char *what, Real real, Args... args) -> decltype(real(args...))
{
    if (begin(call, what)) {
        errno = fail_errno;
        return -1;
    }
    auto result = real(args...);
    end();
    return result;
}

} // namespace

// The definitions replace the C library's, whose declarations name the
// parameters differently.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (begin("open", path)) {
        errno = fail_errno;
        return -1;
    }
    static auto real = next<int (*)(const char *, int, ...)>("open");
    int fd = real(path, flags, mode);
    name_fd(fd, path);
    end();
    return fd;
}

// A name given beside a directory's descriptor, as "directory/name" where
// the directory is known.
void name_at(int directory, const char *name, char *full, size_t size)
{
    if (directory == AT_FDCWD || name[0] == '/')
        (void)snprintf(full, size, "%s", name);
    else
        (void)snprintf(full, size, "%s/%s", fd_name(directory), name);
}

int openat(int directory, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    char full[600];
    name_at(directory, path, full, sizeof full);
    if (begin("openat", full)) {
        errno = fail_errno;
        return -1;
    }
    static auto real = next<int (*)(int, const char *, int, ...)>("openat");
    int fd = real(directory, path, flags, mode);
    name_fd(fd, full);
    end();
    return fd;
}

int fstatat(int directory, const char *path, struct stat *st, int flags)
{
    char full[600];
    name_at(directory, path, full, sizeof full);
    static auto real = next<int (*)(int, const char *, struct stat *, int)>("fstatat");
    return counted("fstatat", full, real, directory, path, st, flags);
}

int unlinkat(int directory, const char *path, int flags)
{
    char full[600];
    name_at(directory, path, full, sizeof full);
    static auto real = next<int (*)(int, const char *, int)>("unlinkat");
    return counted("unlinkat", full, real, directory, path, flags);
}

ssize_t getdents64(int fd, void *buffer, size_t size)
{
    static auto real = next<ssize_t (*)(int, void *, size_t)>("getdents64");
    return counted("getdents64", fd_name(fd), real, fd, buffer, size);
}

int flock(int fd, int operation)
{
    static auto real = next<int (*)(int, int)>("flock");
    return counted("flock", fd_name(fd), real, fd, operation);
}

// Only the duplication of a descriptor is counted; it is named "lock:" and
// the file's name, as keycomp holds its temporary file's lock with it.
int fcntl(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    long argument = va_arg(args, long);
    va_end(args);
    static auto real = next<int (*)(int, int, ...)>("fcntl");
    if (command != F_DUPFD && command != F_DUPFD_CLOEXEC)
        return real(fd, command, argument);
    if (begin("fcntl", fd_name(fd))) {
        errno = fail_errno;
        return -1;
    }
    int copy = real(fd, command, argument);
    char name[300];
    (void)snprintf(name, sizeof name, "lock:%s", fd_name(fd));
    name_fd(copy, name);
    end();
    return copy;
}

ssize_t pwrite(int fd, const void *bytes, size_t size, off_t offset)
{
    static auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return counted("pwrite", fd_name(fd), real, fd, bytes, size, offset);
}

int ftruncate(int fd, off_t length)
{
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    return counted("ftruncate", fd_name(fd), real, fd, length);
}

ssize_t read(int fd, void *buffer, size_t size)
{
    static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    return counted("read", fd_name(fd), real, fd, buffer, size);
}

ssize_t write(int fd, const void *bytes, size_t size)
{
    static auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    return counted("write", fd_name(fd), real, fd, bytes, size);
}

int close(int fd)
{
    char name[256];
    (void)snprintf(name, sizeof name, "%s", fd_name(fd));
    if (fd >= 0 && fd < max_fds)
        fd_names[fd][0] = '\0';
    static auto real = next<int (*)(int)>("close");
    if (begin("close", name)) {
        // The descriptor is gone whatever close reports, as on Linux.
        real(fd);
        errno = fail_errno;
        return -1;
    }
    int result = real(fd);
    end();
    return result;
}

int fstat(int fd, struct stat *st)
{
    static auto real = next<int (*)(int, struct stat *)>("fstat");
    return counted("fstat", fd_name(fd), real, fd, st);
}

int stat(const char *path, struct stat *st)
{
    static auto real = next<int (*)(const char *, struct stat *)>("stat");
    return counted("stat", path, real, path, st);
}

int lstat(const char *path, struct stat *st)
{
    static auto real = next<int (*)(const char *, struct stat *)>("lstat");
    return counted("lstat", path, real, path, st);
}

int faccessat(int directory, const char *path, int mode, int flags)
{
    static auto real = next<int (*)(int, const char *, int, int)>("faccessat");
    return counted("faccessat", path, real, directory, path, mode, flags);
}

ssize_t readlink(const char *path, char *buffer, size_t size)
{
    static auto real = next<ssize_t (*)(const char *, char *, size_t)>("readlink");
    return counted("readlink", path, real, path, buffer, size);
}

int mkstemp(char *pattern)
{
    if (begin("mkstemp", pattern)) {
        errno = fail_errno;
        return -1;
    }
    static auto real = next<int (*)(char *)>("mkstemp");
    int fd = real(pattern);
    name_fd(fd, pattern);
    end();
    return fd;
}

int fchmod(int fd, mode_t mode)
{
    static auto real = next<int (*)(int, mode_t)>("fchmod");
    return counted("fchmod", fd_name(fd), real, fd, mode);
}

int fsync(int fd)
{
    static auto real = next<int (*)(int)>("fsync");
    return counted("fsync", fd_name(fd), real, fd);
}

int rename(const char *from, const char *to)
{
    char what[600];
    (void)snprintf(what, sizeof what, "%s %s", from, to);
    static auto real = next<int (*)(const char *, const char *)>("rename");
    return counted("rename", what, real, from, to);
}

int unlink(const char *path)
{
    static auto real = next<int (*)(const char *)>("unlink");
    return counted("unlink", path, real, path);
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
