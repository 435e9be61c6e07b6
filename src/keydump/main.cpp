// keydump: reads a KEYS.MAC back, checks it, and writes it out as the
// KEYS.TXT that compiles to it, or draws the keyboard with the keys it
// defines.
#include "core/exit_status.h"
#include "core/macro_check.h"
#include "key_map.h"
#include "macro_dump.h"
#include "platform/console.h"
#include "platform/files.h"
#include "program/message.h"
#include "program/whole_file.h"
#include "system.h"

#ifndef KEYDUMP_VERSION
#error "KEYDUMP_VERSION is the project's version, given by the build"
#endif

static const char usage_text[] = "usage: keydump [--map] [FILE]\n"
                                 "       keydump --help | --version\n";

// One byte more than the longest well-formed file, so that a longer one is
// seen to be too long.
static unsigned char file_bytes[max_macro_file_size + 1];

// Prints "keydump: " and the pieces as one line on standard error; returns
// `status`.
static int complain(int status, const char *first, const char *second = "", const char *third = "")
{
    message m = keydump_message();
    text_sink to_m = message_sink(m);
    sink_text(to_m, "keydump: ");
    sink_text(to_m, first);
    sink_text(to_m, second);
    sink_text(to_m, third);
    keydump_print_message(m);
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
    if (same_text(path, "-"))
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

static int print_text(const char *text, const char *more = "", const char *last = "")
{
    static output o;
    text_sink out = {to_output, &o};
    sink_text(out, text);
    sink_text(out, more);
    sink_text(out, last);
    return finish_output(o);
}

// An option as keydump reads it: -1 when the run goes on, else the status
// of a run that ends here (the help, the version, an unknown option).
static int take_option(const char *option, bool *map)
{
    if (same_text(option, "--help") || same_text(option, "-h"))
        return print_text(usage_text, keydump_help_intro, keydump_help_options);
    if (same_text(option, "--version"))
        return print_text("keydump " KEYDUMP_VERSION "\n");
    if (!same_text(option, "--map"))
        return usage_error("unknown option ", option);
    *map = true;
    return -1;
}

// The options and the file of the command line, in any order; -1 when the
// run goes on, else the status of a run that ends here.
static int read_command_line(int argc, char **argv, bool *map, const char **path)
{
    bool options = true; // until "--"
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (options) {
            const char *option = keydump_option(arg);
            if (option == nullptr)
                return usage_error("unknown option ", arg);
            if (same_text(option, "--")) {
                options = false;
                continue;
            }
            if (option[0] == '-' && option[1] != '\0') {
                int status = take_option(option, map);
                if (status >= 0)
                    return status;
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
    const char *name = same_text(path, "-") ? "standard input" : path;

    int32_t read = read_file(path);
    if (read < 0)
        return complain(exit_failure, name, ": ", platform_input_error());
    auto size = static_cast<uint32_t>(read);
    macro_layout layout;
    macro_fault fault;
    bool sound = check_macro_file(file_bytes, size, &layout, &fault);
    if (!sound && looks_like_keys_text(file_bytes, size))
        return complain(exit_failure, name,
                        ": a KEYS.TXT, not a KEYS.MAC: compile it with keycomp");
    if (sound && !map)
        sound = check_keys_text_form(layout, &fault);
    if (!sound) {
        message m = keydump_message();
        text_sink to_m = message_sink(m);
        sink_text(to_m, "keydump: ");
        sink_text(to_m, name);
        sink_text(to_m, ": ");
        sink_fault(to_m, layout, fault);
        keydump_print_message(m);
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
