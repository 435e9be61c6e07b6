#include "keyplay/keyplay.h"

#include "core/exit_status.h"
#include "core/macro_check.h"
#include "keyplay/scan_codes.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/resident.h"

namespace {

const char usage_text[] = "usage: KEYPLAY [FILE]\n"
                          "       KEYPLAY /U | /?\n";

const char help_text[] = "\n"
                         "Loads the keyboard macros of FILE (KEYS.MAC when none is given) and\n"
                         "stays resident: each key the file defines then types its text. Loading\n"
                         "again replaces the macros.\n"
                         "\n"
                         "  /U  unload\n"
                         "  /?  show this help\n";

const char hooked_over_text[] = "another program has taken the keyboard after KEYPLAY; "
                                "unload that program first";

// One byte more than the longest well-formed file, so that a longer one is
// seen to be too long.
// After the file, the room for its name that the resident copy keeps.
unsigned char file_bytes[max_macro_file_size + 1 + resident_name_size];
uint8_t scan_codes[scan_code_count];

// A message is built whole, so that it goes out in one write.
struct message {
    char text[512];
    unsigned length;
};
message out;

void to_message(void *context, const char *bytes, unsigned length)
{
    message *m = static_cast<message *>(context);
    for (unsigned i = 0; i < length && m->length < sizeof m->text; i++)
        m->text[m->length++] = bytes[i];
}

const text_sink sink = {to_message, &out};

void print(console_stream stream)
{
    platform_print(stream, out.text, out.length);
    out.length = 0;
}

// "keyplay: " and the text; the rest of the line is the caller's.
void begin_error(const char *text)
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

[[noreturn]] void usage_error(const char *what, const char *word, unsigned length)
{
    begin_error(what);
    sink_bytes(sink, word, length);
    sink_char(sink, '\n');
    sink_text(sink, usage_text);
    print(standard_error);
    platform_exit(exit_usage);
}

[[noreturn]] void file_error(const char *name, const char *what)
{
    begin_error(name);
    sink_text(sink, ": ");
    sink_text(sink, what);
    fail(exit_failure);
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

uint32_t read_file(const char *name)
{
    if (!platform_open_input(name))
        file_error(name, "cannot be opened");
    uint32_t used = 0;
    while (used < max_macro_file_size + 1) {
        uint32_t room = max_macro_file_size + 1 - used;
        int got = platform_read_input(file_bytes + used, room < 0x4000 ? room : 0x4000);
        if (got < 0)
            file_error(name, "cannot be read");
        if (got == 0)
            break;
        used += static_cast<uint32_t>(got);
    }
    platform_close_input();
    return used;
}

int unload()
{
    switch (find_resident()) {
    case resident_none:
        begin_error("KEYPLAY is not loaded");
        fail(exit_failure);
    case resident_hooked_over:
        begin_error(hooked_over_text);
        fail(exit_failure);
    case resident_loaded:
        break;
    }
    unload_resident();
    sink_text(sink, "KEYPLAY unloaded\n");
    print(standard_output);
    return exit_success;
}

[[noreturn]] void load(const char *name)
{
    uint32_t size = read_file(name);
    macro_layout layout;
    macro_fault fault;
    if (!check_macro_file(file_bytes, size, &layout, &fault) ||
        !check_keys_text_form(layout, &fault)) {
        begin_error(name);
        sink_text(sink, ": ");
        sink_fault(sink, layout, fault);
        fail(exit_failure);
    }
    switch (find_resident()) {
    case resident_hooked_over:
        begin_error(hooked_over_text);
        fail(exit_failure);
    case resident_loaded:
        unload_resident();
        break;
    case resident_none:
        break;
    }
    build_scan_codes(scan_codes);
    sink_number(sink, static_cast<uint32_t>(layout.count));
    sink_text(sink, layout.count == 1 ? " macro loaded from " : " macros loaded from ");
    sink_text(sink, name);
    sink_text(sink, ": ");
    sink_number(sink, resident_overhead(size, name));
    sink_text(sink, " bytes resident and the file's ");
    sink_number(sink, size);
    sink_char(sink, '\n');
    print(standard_output);
    stay_resident(file_bytes, size, layout.text_start, scan_codes, name);
}

// A switch: "/?" prints the help and ends the run, "/U" in either case
// asks for the unload; anything else is a usage error.
void take_switch(const char *word, unsigned length, bool *unloading)
{
    char letter = length == 2 ? word[1] : '\0';
    if (letter == '?') {
        sink_text(sink, usage_text);
        sink_text(sink, help_text);
        print(standard_output);
        platform_exit(exit_success);
    }
    if (letter != 'U' && letter != 'u')
        usage_error("unknown switch ", word, length);
    *unloading = true;
}

// The file name, the word as typed.
char name[128] = "KEYS.MAC";

void take_name(const char *word, unsigned length, bool *named)
{
    if (*named)
        usage_error("more than one file: ", word, length);
    if (length >= sizeof name)
        usage_error("file name too long: ", word, length);
    for (unsigned i = 0; i < length; i++)
        name[i] = word[i];
    name[length] = '\0';
    *named = true;
}

} // namespace

int run_keyplay(const char *arguments)
{
    // Words are separated by blanks; a switch begins with "/", and a "/"
    // after the start of a word begins the next one.
    bool unloading = false;
    bool named = false;
    const char *p = arguments;
    for (;;) {
        while (blank(*p))
            p++;
        if (*p == '\0')
            break;
        const char *word = p;
        while (*p != '\0' && !blank(*p) && (p == word || *p != '/'))
            p++;
        unsigned length = static_cast<unsigned>(p - word);
        if (word[0] == '/')
            take_switch(word, length, &unloading);
        else
            take_name(word, length, &named);
    }
    if (unloading && named)
        usage_error("a file with /U: ", name, text_length_of(name));
    if (unloading)
        return unload();
    load(name);
}
