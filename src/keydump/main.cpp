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
#include "core/key_name_table.h"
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
// The description of the help, the same on POSIX and Windows.
#define HELP_INTRO                                                                                 \
    "\n"                                                                                           \
    "Checks the keyboard macro file FILE (KEYS.MAC when none is given, - for\n"                    \
    "standard input) and writes on standard output the KEYS.TXT that keycomp\n"                    \
    "compiles back to the same bytes.\n"                                                           \
    "\n"
#ifdef _WIN32
static const char help_text[] =
    HELP_INTRO "  --map, /M        draw the keyboard instead, marking the defined keys\n"
               "  -h, --help, /?   show this help and exit\n"
               "  --version        show the version and exit\n";
#else
static const char help_text[] =
    HELP_INTRO "  --map       draw the keyboard instead, marking the defined keys\n"
               "  -h, --help  show this help and exit\n"
               "  --version   show the version and exit\n";
#endif
#endif

#if defined(KEYDUMP_DOS) || defined(_WIN32)
// Switches as DOS and Windows users type them. On DOS every word that
// begins with "/" is one; on Windows, where "/" also begins a path, only a
// word of two characters is.
static bool is_switch(const char *word)
{
#ifdef KEYDUMP_DOS
    return word[0] == '/' && word[1] != '\0';
#else
    return word[0] == '/' && word[1] != '\0' && word[2] == '\0';
#endif
}

// The long option that a switch stands for, in either case: /M for --map,
// /? for --help; null for any other.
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

// Prints the message as its line on standard error; on DOS a line longer
// than the screen breaks at its last blank that fits, as KEYPLAY's do.
static void print_message(message &m)
{
#ifdef KEYDUMP_DOS
    message_wrap(m, 79);
#endif
    (void)message_print_line(m, standard_error);
}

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
    print_message(m);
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

#ifndef KEYDUMP_DOS
// A file that the KEYS.MAC check refused but that is plainly a KEYS.TXT:
// text without a NUL up to its Ctrl-Z, if it has one (every KEYS.MAC of 4
// bytes or more holds a NUL: the first text offset is 0), whose first line
// that is not blank is a header line keycomp takes: a key name with a
// code, alone or after a modifier word.
static bool is_keys_text(const unsigned char *bytes, uint32_t size)
{
    static const char *const modifier_words[] = {"shift", "ctrl", "alt"};
    static const modifier modifiers[] = {modifier_shift, modifier_ctrl, modifier_alt};
    for (uint32_t i = 0; i < size && bytes[i] != 0x1A; i++)
        if (bytes[i] == '\0')
            return false;
    uint32_t at = 0;
    // The first word of the first line that is not blank.
    while (at < size &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
        at++;
    const char *words[2];
    unsigned lengths[2];
    int count = 0;
    while (count < 2 && at < size && bytes[at] != '\n' && bytes[at] != 0x1A) {
        uint32_t start = at;
        while (at < size && bytes[at] > ' ' && bytes[at] != 0x1A)
            at++;
        words[count] = reinterpret_cast<const char *>(bytes + start);
        lengths[count++] = at - start;
        while (at < size && (bytes[at] == ' ' || bytes[at] == '\t'))
            at++;
    }
    if (count == 0)
        return false;
    for (int m = 0; m < 3; m++)
        if (count == 2 &&
            same_word(words[0], lengths[0], modifier_words[m], text_length_of(modifier_words[m])))
            return find_key_code(words[1], lengths[1], modifiers[m]) != 0;
    return find_key_code(words[0], lengths[0], modifier_none) != 0;
}
#endif

static int print_text(const char *text, const char *more = "")
{
    static output o;
    text_sink out = {to_output, &o};
    sink_text(out, text);
    sink_text(out, more);
    return finish_output(o);
}

// The options and the file of the command line, in any order; -1 when the
// run goes on, else the status of a run that ends here (the help, the
// version, a wrong command line).
static int read_command_line(int argc, char **argv, bool *map, const char **path)
{
    bool options = true; // until "--"
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (options) {
#if defined(KEYDUMP_DOS) || defined(_WIN32)
            if (is_switch(arg)) {
                const char *option = long_option(arg);
                if (option == nullptr)
                    return usage_error("unknown option ", arg);
                arg = option;
            }
#endif
            if (strcmp(arg, "--") == 0) {
                options = false;
                continue;
            }
            if (arg[0] == '-' && arg[1] != '\0') {
                if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
                    return print_text(usage_text, help_text);
                if (strcmp(arg, "--version") == 0)
                    return print_text("keydump " KEYDUMP_VERSION "\n");
                if (strcmp(arg, "--map") != 0)
                    return usage_error("unknown option ", arg);
                *map = true;
                continue;
            }
        }
        if (*path != nullptr)
            return usage_error("more than one file: ", arg);
        *path = arg;
    }
    return -1;
}

int main(int argc, char **argv)
{
    bool map = false;
    const char *path = nullptr;
    int status = read_command_line(argc, argv, &map, &path);
    if (status >= 0)
        return status;
    if (path == nullptr)
        path = "KEYS.MAC";
    const char *name = strcmp(path, "-") == 0 ? "standard input" : path;

    int32_t read = read_file(path);
    if (read < 0)
        return complain(exit_failure, name, ": ", platform_input_error());
    auto size = static_cast<uint32_t>(read);
    macro_layout layout;
    macro_fault fault;
    bool sound = check_macro_file(file_bytes, size, &layout, &fault);
#ifndef KEYDUMP_DOS
    // KEYDUMP.COM has no room for the key name lookup that this takes.
    if (!sound && is_keys_text(file_bytes, size))
        return complain(exit_failure, name,
                        ": a KEYS.TXT, not a KEYS.MAC: compile it with keycomp");
#endif
    if (sound && !map)
        sound = check_keys_text_form(layout, &fault);
    if (!sound) {
        message m = {message_text, sizeof message_text, 0};
        text_sink to_m = message_sink(m);
        sink_text(to_m, "keydump: ");
        sink_text(to_m, name);
        sink_text(to_m, ": ");
        sink_fault(to_m, layout, fault);
        print_message(m);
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
