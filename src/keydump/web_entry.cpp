// keydump.wasm: keydump's check, dump and map of a KEYS.MAC that the page
// puts into the module's memory, and the keyboard of the page's picture.
// Output goes to the console import, as keydump prints it.
#include "core/exit_status.h"
#include "core/keystroke_name.h"
#include "core/macro_check.h"
#include "key_map.h"
#include "macro_dump.h"
#include "web/imports.h"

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

// One key of the picture: its name, its place, its marks, and for the key
// alone, with shift, ctrl and alt the code and the entry that plays (the
// first whose code it is; - for none), a tab between fields.
void sink_keyboard_key(void *context, const key_place &place)
{
    const macro_layout &layout = *static_cast<const macro_layout *>(context);
    text_sink out = {to_output, &out_stream};
    const key_name_entry &key = key_name_table[place.row];
    sink_text(out, key.name);
    sink_char(out, '\t');
    sink_number(out, static_cast<uint32_t>(place.line));
    sink_char(out, '\t');
    sink_number(out, place.x);
    sink_char(out, '\t');
    sink_number(out, place.width);
    sink_char(out, '\t');
    char marks[modifier_count];
    key_marks(layout, place.row, marks);
    sink_bytes(out, marks, modifier_count);
    for (int column = 0; column < modifier_count; column++) {
        keystroke_code code = key.codes[column];
        sink_char(out, '\t');
        sink_number(out, code);
        sink_char(out, ' ');
        int entry = 0;
        while (entry < layout.count && (code == 0 || entry_code(layout, entry) != code))
            entry++;
        if (entry < layout.count)
            sink_number(out, static_cast<uint32_t>(entry));
        else
            sink_char(out, '-');
    }
    sink_char(out, '\n');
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

enum keydump_job { job_text = 0, job_map = 1, job_keyboard = 2 };

// Checks the `size` bytes of the file (at most one more than the longest
// well-formed file: the rest of a longer one is not needed to see it) and writes its KEYS.TXT (job
// 0), the drawing of keydump --map (1) or the keys of the picture (2); a damaged file gives
// keydump's message instead. The exit status.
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
        place_keys(sink_keyboard_key, &layout);
    flush(out_stream);
    return exit_success;
}
