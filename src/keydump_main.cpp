// keydump: reads a KEYS.MAC back, checks it, and writes it out as the
// KEYS.TXT that compiles to it, or draws the keyboard with the keys it
// defines.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "key_map.h"
#include "macro_check.h"
#include "macro_dump.h"

#ifndef KEYDUMP_VERSION
#error "KEYDUMP_VERSION is the project's version, given by the build"
#endif

static const char usage_text[] = "usage: keydump [--map] [FILE]\n"
                                 "       keydump --help | --version\n";

static const char help_text[] =
    "\n"
    "Checks the keyboard macro file FILE (KEYS.MAC when none is given, - for\n"
    "standard input) and writes on standard output the KEYS.TXT that keycomp\n"
    "compiles back to the same bytes.\n"
    "\n"
    "  --map      draw the keyboard instead, marking the defined keys\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// One byte more than the longest well-formed file, so that a longer one is
// seen to be too long.
static unsigned char file_bytes[max_macro_file_size + 1];

[[noreturn]] static void usage_error(const char *what, const char *argument)
{
    (void)fprintf(stderr, "keydump: %s%s\n%s", what, argument, usage_text);
    exit(2);
}

[[noreturn]] static void system_error(const char *name)
{
    (void)fprintf(stderr, "keydump: %s: %s\n", name, strerror(errno));
    exit(1);
}

// Reads the file, or as much of it as shows that it is too long. Returns
// the number of bytes read.
static uint32_t read_file(const char *path, const char *name)
{
    int fd = 0;
    if (strcmp(path, "-") != 0) {
        fd = open(path, O_RDONLY);
        if (fd < 0)
            system_error(name);
    }
    size_t used = 0;
    while (used < sizeof file_bytes) {
        ssize_t got = read(fd, file_bytes + used, sizeof file_bytes - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            system_error(name);
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
    }
    if (fd != 0)
        close(fd);
    return static_cast<uint32_t>(used);
}

static void to_file(void *context, const char *bytes, unsigned length)
{
    // A failed write shows in the error state of the stream, which
    // finish_output examines.
    (void)fwrite(bytes, 1, length, static_cast<FILE *>(context));
}

// A message is built whole, so that it goes out in one write.
struct message {
    char text[8192];
    size_t length;
};

static void to_message(void *context, const char *bytes, unsigned length)
{
    message *m = static_cast<message *>(context);
    for (unsigned i = 0; i < length && m->length < sizeof m->text - 1; i++)
        m->text[m->length++] = bytes[i];
}

// The status of a run whose output is all written, or 1 with a message
// when standard output could not take it.
static int finish_output()
{
    if (fflush(stdout) != 0 || ferror(stdout) != 0) {
        (void)fprintf(stderr, "keydump: standard output: %s\n", strerror(errno));
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    bool map = false;
    int i = 1;
    for (; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--") == 0) {
            i++;
            break;
        }
        if (arg[0] != '-' || arg[1] == '\0')
            break;
        if (strcmp(arg, "--help") == 0) {
            (void)fputs(usage_text, stdout);
            (void)fputs(help_text, stdout);
            return finish_output();
        }
        if (strcmp(arg, "--version") == 0) {
            (void)fputs("keydump " KEYDUMP_VERSION "\n", stdout);
            return finish_output();
        }
        if (strcmp(arg, "--map") == 0)
            map = true;
        else
            usage_error("unknown option ", arg);
    }
    if (argc - i > 1)
        usage_error("more than one file: ", argv[i + 1]);
    const char *path = i < argc ? argv[i] : "KEYS.MAC";
    const char *name = strcmp(path, "-") == 0 ? "standard input" : path;

    uint32_t size = read_file(path, name);
    macro_layout layout;
    macro_fault fault;
    bool sound = check_macro_file(file_bytes, size, &layout, &fault);
    if (sound && !map)
        sound = check_keys_text_form(layout, &fault);
    if (!sound) {
        message m = {{0}, 0};
        text_sink to_m = {to_message, &m};
        sink_text(to_m, "keydump: ");
        sink_text(to_m, name);
        sink_text(to_m, ": ");
        sink_fault(to_m, layout, fault);
        m.text[m.length++] = '\n'; // to_message keeps room for it
        (void)fwrite(m.text, 1, m.length, stderr);
        return 1;
    }

    text_sink out = {to_file, stdout};
    if (map)
        sink_key_map(out, layout, isatty(STDOUT_FILENO) != 0 && getenv("NO_COLOR") == nullptr);
    else
        sink_keys_text(out, layout);
    return finish_output();
}
