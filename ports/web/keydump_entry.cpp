// keydump.wasm: keydump's check, dump and map of a KEYS.MAC that the page
// puts into the module's memory, and the keyboard of the page's picture.
// Output goes to the console import, as keydump prints it; the keyboard is
// left in memory as page_results.h lays it out. One instance serves run
// after run: each run sets all it uses.
#include "core/exit_status.h"
#include "core/keystroke_name.h"
#include "core/macro_check.h"
#include "keydump/key_map.h"
#include "keydump/macro_dump.h"
#include "web/imports.h"
#include "web/page_results.h"

namespace {

// One byte more than the longest well-formed file, so that a longer one is
// seen to be too long.
unsigned char file_bytes[max_macro_file_size + 1];
char file_name[256];

// Standard output and error in large writes.
struct output {
    char bytes[4096];
    unsigned length;
};

output out_stream;
output err_stream;

void flush(output &o)
{
    if (o.length > 0)
        web_print(&o == &out_stream ? 1 : 2, o.bytes, o.length);
    o.length = 0;
}

void to_output(void *context, const char *bytes, unsigned length)
{
    output *o = static_cast<output *>(context);
    for (unsigned i = 0; i < length; i++) {
        if (o->length == sizeof o->bytes)
            flush(*o);
        o->bytes[o->length++] = bytes[i];
    }
}

page_keyboard keyboard;

// One key of the picture into `keyboard`, as page_results.h lays it out.
void keyboard_key(void *context, const key_place &place)
{
    const macro_layout &layout = *static_cast<const macro_layout *>(context);
    const key_name_entry &key = key_name_table[place.row];
    page_key &to = keyboard.keys[keyboard.key_count++];
    to = page_key{};
    for (unsigned i = 0; key.name[i] != '\0' && i + 1 < sizeof to.name; i++)
        to.name[i] = key.name[i];
    to.line = static_cast<uint8_t>(place.line);
    to.x = static_cast<uint8_t>(place.x);
    to.width = static_cast<uint8_t>(place.width);
    key_marks(layout, place.row, to.marks);
    for (int column = 0; column < modifier_count; column++) {
        keystroke_code code = key.codes[column];
        to.codes[column] = code;
        int entry = 0;
        while (entry < layout.count && (code == 0 || entry_code(layout, entry) != code))
            entry++;
        to.entries[column] = static_cast<int8_t>(entry < layout.count ? entry : -1);
    }
}

// The keyboard of a sound file: its keys and where each entry's text lies.
void fill_keyboard(macro_layout &layout)
{
    keyboard.key_count = 0;
    place_keys(keyboard_key, &layout);
    keyboard.entry_count = static_cast<uint32_t>(layout.count);
    for (int entry = 0; entry < layout.count; entry++)
        keyboard.entries[entry] =
            page_entry_text{layout.text_start + entry_offset(layout, entry),
                            layout.text_start + entry_text_end(layout, entry) - 1};
}

} // namespace

// Where the page puts the file's bytes, and its NUL-ended name.
WEB_EXPORT(keydump_file) unsigned char *keydump_file()
{
    return file_bytes;
}

WEB_EXPORT(keydump_name) char *keydump_name()
{
    return file_name;
}

// Where job 2 leaves the keyboard (page_results.h).
WEB_EXPORT(keydump_result) const page_keyboard *keydump_result()
{
    return &keyboard;
}

enum keydump_job { job_text = 0, job_map = 1, job_keyboard = 2 };

// Checks the `size` bytes of the file (at most one more than the longest
// well-formed file: the rest of a longer one is not needed to see it) and writes its KEYS.TXT (job
// 0) or the drawing of keydump --map (1), or lays out the keyboard of the picture at
// keydump_result (2); a damaged file gives keydump's message instead. The exit status.
WEB_EXPORT(keydump_run) int keydump_run(uint32_t size, int job)
{
    macro_layout layout;
    macro_fault fault;
    bool sound = check_macro_file(file_bytes, size, &layout, &fault);
    if (sound && job == job_text)
        sound = check_keys_text_form(layout, &fault);
    if (!sound) {
        text_sink err = {to_output, &err_stream};
        sink_text(err, "keydump: ");
        sink_text(err, file_name);
        sink_text(err, ": ");
        sink_fault(err, layout, fault);
        sink_char(err, '\n');
        flush(err_stream);
        return exit_failure;
    }
    text_sink out = {to_output, &out_stream};
    if (job == job_text)
        sink_keys_text(out, layout);
    else if (job == job_map)
        sink_key_map(out, layout, false);
    else
        fill_keyboard(layout);
    flush(out_stream);
    return exit_success;
}
