// keydump: reads a KEYS.MAC back, checks it, and writes it out as the
// KEYS.TXT that compiles to it, or draws the keyboard with the keys it
// defines.
#ifdef KEYDUMP_DOS
// KEYDUMP.COM: no C library, its own strcmp (src/dos/strcmp.cpp).
extern "C" int strcmp(const char *a, const char *b);
#else
#include <string.h>
#endif

#include "core/exit_status.h"
#include "core/macro_check.h"
#include "key_map.h"
#include "macro_dump.h"
#include "platform/console.h"
#include "platform/files.h"
#include "program/message.h"
#include "program/whole_file.h"

#ifndef KEYDUMP_VERSION
#error "KEYDUMP_VERSION is the project's version, given by the build"
#endif

static const char usage_text[] = "usage: keydump [--map] [FILE]\n"
                                 "       keydump --help | --version\n";

#ifdef KEYDUMP_DOS
// KEYDUMP.COM's, shorter for want of room, with the switches as DOS users
// type them.
static const char help_text[] = "\n"
                                "Checks FILE (KEYS.MAC when none is given, - for standard input)\n"
                                "and writes the KEYS.TXT that compiles back to it.\n"
                                "\n"
                                "  --map, /M   draw the keyboard instead\n"
                                "  --help, /?  show this help\n"
                                "  --version   show the version\n";
#else
static const char help_text[] =
    "\n"
    "Checks the keyboard macro file FILE (KEYS.MAC when none is given, - for\n"
    "standard input) and writes on standard output the KEYS.TXT that keycomp\n"
    "compiles back to the same bytes.\n"
    "\n"
    "  --map      draw the keyboard instead, marking the defined keys\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";
#endif

#ifdef KEYDUMP_DOS
// The long option that a DOS switch stands for, in either case: /M for
// --map, /? for --help; null for any other.
static const char *long_option(const char *dos_switch)
{
    if (dos_switch[2] != '\0')
        return nullptr;
    if (dos_switch[1] == 'M' || dos_switch[1] == 'm')
        return "--map";
    if (dos_switch[1] == '?')
        return "--help";
    return nullptr;
}
#endif

// One byte more than the longest well-formed file, so that a longer one is
// seen to be too long.
static unsigned char file_bytes[max_macro_file_size + 1];

// The one message of a run, a line on standard error.
#ifdef KEYDUMP_DOS
static char message_text[512]; // a DOS file name has at most 127 characters
#else
static char message_text[8192];
#endif

// Prints "keydump: " and the pieces as one line on standard error; returns
// `status`.
static int complain(int status, const char *first, const char *second = "", const char *third = "")
{
    message m = {message_text, sizeof message_text, 0};
    text_sink to_m = message_sink(m);
    sink_text(to_m, "keydump: ");
    sink_text(to_m, first);
    sink_text(to_m, second);
    sink_text(to_m, third);
    (void)message_print_line(m, standard_error);
    return status;
}

static int usage_error(const char *what, const char *argument)
{
    complain(exit_usage, what, argument);
    (void)platform_print(standard_error, usage_text, sizeof usage_text - 1);
    return exit_usage;
}

// Reads the file, or as much of it as shows that it is too long, into
// file_bytes; the number of bytes read, or -1 when the file cannot be
// opened or read.
static int32_t read_file(const char *path)
{
    if (strcmp(path, "-") == 0)
        platform_use_standard_input();
    else if (!platform_open_input(path))
        return -1;
    return read_whole_input(file_bytes, sizeof file_bytes);
}

// Standard output in large writes; the first failure is kept and reported
// at the end.
struct output {
    char bytes[8192];
    unsigned length;
    bool raw; // a file's bytes, not console text
    bool failed;
};

static void flush(output &o)
{
    if (o.length > 0 && !o.failed)
        o.failed = !(o.raw ? platform_write_raw(standard_output, o.bytes, o.length)
                           : platform_print(standard_output, o.bytes, o.length));
    o.length = 0;
}

static void to_output(void *context, const char *bytes, unsigned length)
{
    output *o = static_cast<output *>(context);
    for (unsigned i = 0; i < length; i++) {
        if (o->length == sizeof o->bytes)
            flush(*o);
        o->bytes[o->length++] = bytes[i];
    }
}

// The status of a run whose output is all written, or 1 with a message
// when standard output could not take it.
static int finish_output(output &o)
{
    flush(o);
    if (o.failed)
        return complain(exit_failure, "standard output: ", platform_console_error());
    return exit_success;
}

static int print_text(const char *text, const char *more = "")
{
    static output o;
    text_sink out = {to_output, &o};
    sink_text(out, text);
    sink_text(out, more);
    return finish_output(o);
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
#ifdef KEYDUMP_DOS
        // On DOS a word that begins with "/" is a switch, never a file.
        if (arg[0] == '/' && arg[1] != '\0') {
            const char *option = long_option(arg);
            if (option == nullptr)
                return usage_error("unknown option ", arg);
            arg = option;
        }
#endif
        if (arg[0] != '-' || arg[1] == '\0')
            break;
        if (strcmp(arg, "--help") == 0)
            return print_text(usage_text, help_text);
        if (strcmp(arg, "--version") == 0)
            return print_text("keydump " KEYDUMP_VERSION "\n");
        if (strcmp(arg, "--map") == 0)
            map = true;
        else
            return usage_error("unknown option ", arg);
    }
    if (argc - i > 1)
        return usage_error("more than one file: ", argv[i + 1]);
    const char *path = i < argc ? argv[i] : "KEYS.MAC";
    const char *name = strcmp(path, "-") == 0 ? "standard input" : path;

    int32_t read = read_file(path);
    if (read < 0)
        return complain(exit_failure, name, ": ", platform_input_error());
    auto size = static_cast<uint32_t>(read);
    macro_layout layout;
    macro_fault fault;
    bool sound = check_macro_file(file_bytes, size, &layout, &fault);
    if (sound && !map)
        sound = check_keys_text_form(layout, &fault);
    if (!sound) {
        message m = {message_text, sizeof message_text, 0};
        text_sink to_m = message_sink(m);
        sink_text(to_m, "keydump: ");
        sink_text(to_m, name);
        sink_text(to_m, ": ");
        sink_fault(to_m, layout, fault);
        (void)message_print_line(m, standard_error);
        return exit_failure;
    }

    static output o;
    text_sink out = {to_output, &o};
    if (map) {
        sink_key_map(out, layout, platform_colour_wanted(standard_output));
    } else {
        // The KEYS.TXT goes out byte for byte, with the CR LF of its lines.
        o.raw = true;
        sink_keys_text(out, layout);
    }
    return finish_output(o);
}
