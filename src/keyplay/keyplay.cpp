#include "keyplay/keyplay.h"

#include "core/exit_status.h"
#include "core/macro_check.h"
#include "keyplay/scan_codes.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/resident.h"
#include "program/message.h"
#include "program/whole_file.h"

namespace {

const char usage_text[] = "usage: keyplay [FILE]\n"
                          "       keyplay /S | /U | /?\n";

const char help_text[] = "\n"
                         "Loads the keyboard macros of FILE (KEYS.MAC when none is given) and\n"
                         "stays resident: each key the file defines then types its text. Loading\n"
                         "again replaces the macros.\n"
                         "\n"
                         "  /S  say what is loaded; exit status 1 when nothing is\n"
                         "  /U  unload\n"
                         "  /?  show this help\n";

const char hooked_over_text[] = "another program took the keyboard after keyplay";

// The widest line of an 80-column screen that does not wrap by itself.
constexpr unsigned screen_width = 79;

// One byte more than the longest well-formed file, so that a longer one is
// seen to be too long; after it, the room for its name that the resident
// copy keeps.
unsigned char file_bytes[max_macro_file_size + 1 + resident_name_size];
uint8_t scan_codes[scan_code_count];
// The file's name in full, as the system gives it (DOS: up to 127
// characters), then as the resident copy keeps it and /S shows it.
constexpr unsigned full_name_size = 128;
char full_name[full_name_size];
// What ends a name cut to fit the copy's room.
const char cut_mark[] = "...";
resident_description found;

char out_text[512];
message out = {out_text, sizeof out_text, 0};
const text_sink sink = {message_write, &out};

void print(console_stream stream)
{
    message_wrap(out, screen_width);
    message_print(out, stream);
}

// "keyplay: " and the text; the rest of the line is the caller's.
void begin(const char *text)
{
    sink_text(sink, "keyplay: ");
    sink_text(sink, text);
}

[[noreturn]] void fail(int status)
{
    sink_char(sink, '\n');
    print(standard_error);
    platform_exit(status);
}

[[noreturn]] void usage_error(const char *what, const char *word)
{
    begin(what);
    sink_text(sink, word);
    sink_char(sink, '\n');
    sink_text(sink, usage_text);
    print(standard_error);
    platform_exit(exit_usage);
}

[[noreturn]] void file_error(const char *name, const char *what)
{
    begin(name);
    sink_text(sink, ": ");
    sink_text(sink, what);
    fail(exit_failure);
}

// Another program hooked the keyboard after the copy: it can be neither
// unloaded nor replaced without cutting that program off.
[[noreturn]] void refuse_hooked_over()
{
    begin(hooked_over_text);
    sink_text(sink, "; unload it first");
    fail(exit_failure);
}

// The lines of a load and of /S: the file, its macros, the bytes.
void sink_loaded(const char *name, unsigned count, uint32_t resident, uint32_t size)
{
    begin("loaded ");
    sink_text(sink, name);
    sink_text(sink, ": ");
    sink_number(sink, count);
    sink_text(sink, count == 1 ? " macro\n" : " macros\n");
    sink_number(sink, resident);
    sink_text(sink, " bytes resident and the file's ");
    sink_number(sink, size);
    sink_text(sink, " bytes\n");
}

// A name longer than the resident copy keeps (every name of a file on a
// local DOS drive fits; a network path, or a name typed on DOS 2, may not)
// keeps its start, up to the room, and ends in "..." to say that it was
// cut.
void cut_to_kept(char *name)
{
    if (text_length_of(name) < resident_name_size)
        return;
    char *end = name + resident_name_size - sizeof cut_mark;
    for (unsigned i = 0; i < sizeof cut_mark; i++)
        end[i] = cut_mark[i];
}

int show_status()
{
    resident_state state = find_resident();
    if (state == resident_none) {
        begin("not loaded\n");
        print(standard_output);
        return exit_failure;
    }
    describe_resident(&found);
    sink_loaded(found.name, found.macro_count, found.overhead, found.file_size);
    if (state == resident_hooked_over) {
        sink_text(sink, hooked_over_text);
        sink_char(sink, '\n');
    }
    print(standard_output);
    return exit_success;
}

int unload()
{
    switch (find_resident()) {
    case resident_none:
        begin("not loaded");
        fail(exit_failure);
    case resident_hooked_over:
        refuse_hooked_over();
    case resident_loaded:
        break;
    }
    unload_resident();
    begin("unloaded\n");
    print(standard_output);
    return exit_success;
}

[[noreturn]] void load(const char *name)
{
    if (!platform_open_input(name))
        file_error(name, "cannot be opened");
    // A device (CON, AUX, NUL, CLOCK$) is no file: reading the console
    // would wait for an end that never comes.
    if (platform_input_is_device()) {
        platform_close_input();
        file_error(name, "a device, not a file");
    }
    int32_t read = read_whole_input(file_bytes, max_macro_file_size + 1);
    if (read < 0)
        file_error(name, "cannot be read");
    auto size = static_cast<uint32_t>(read);
    macro_layout layout;
    macro_fault fault;
    // The checker's verdict, and its fault as keydump, which reads the
    // same file, words it.
    if (!check_macro_file(file_bytes, size, &layout, &fault) ||
        !check_keys_text_form(layout, &fault)) {
        begin(name);
        sink_text(sink, ": ");
        sink_fault(sink, layout, fault);
        fail(exit_failure);
    }
    switch (find_resident()) {
    case resident_hooked_over:
        refuse_hooked_over();
    case resident_loaded:
        describe_resident(&found);
        unload_resident();
        begin("replaced the copy loaded from ");
        sink_text(sink, found.name);
        sink_char(sink, '\n');
        break;
    case resident_none:
        break;
    }
    build_scan_codes(scan_codes);
    platform_full_name(name, full_name, sizeof full_name);
    cut_to_kept(full_name);
    sink_loaded(full_name, layout.count, resident_overhead(size, full_name), size);
    print(standard_output);
    stay_resident(file_bytes, size, layout.text_start, scan_codes, full_name);
}

// A switch: "/?" prints the help and ends the run; "/S" and "/U" in either
// case ask for the status and the unload (`mode` 's' and 'u'); anything
// else is a usage error.
void take_switch(const char *word, char *mode)
{
    char letter =
        word[1] != '\0' && word[2] == '\0' ? static_cast<char>(word[1] | ('a' - 'A')) : '\0';
    if (letter == '?') {
        sink_text(sink, usage_text);
        sink_text(sink, help_text);
        print(standard_output);
        platform_exit(exit_success);
    }
    if (letter != 's' && letter != 'u')
        usage_error("unknown switch ", word);
    if (*mode != '\0' && *mode != letter)
        usage_error("more than one switch: ", word);
    *mode = letter;
}

} // namespace

int run_keyplay(int argc, char **argv)
{
    char mode = '\0'; // a load
    const char *name = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        if (word[0] == '/') {
            take_switch(word, &mode);
            continue;
        }
        if (name != nullptr)
            usage_error("more than one file: ", word);
        if (text_length_of(word) >= full_name_size)
            usage_error("file name too long: ", word);
        name = word;
    }
    if (mode != '\0' && name != nullptr)
        usage_error("no file goes with /S or /U: ", name);
    if (mode == 's')
        return show_status();
    if (mode == 'u')
        return unload();
    load(name != nullptr ? name : "KEYS.MAC");
}
