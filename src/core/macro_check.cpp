#include "macro_check.h"

#include "decimal.h"
#include "keys_text_format.h"
#include "keystroke_name.h"

static uint16_t value_at(const unsigned char *bytes, uint32_t offset)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The file's own order: one load.
    uint16_t value;
    __builtin_memcpy(&value, bytes + offset, sizeof value);
    return value;
#else
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
#endif
}

// CR LF as value_at reads it.
constexpr uint16_t cr_lf = '\r' | '\n' << 8;

keystroke_code entry_code(const macro_layout &layout, int entry)
{
    return value_at(layout.bytes, 4 * static_cast<uint32_t>(entry));
}

uint16_t entry_offset(const macro_layout &layout, int entry)
{
    return value_at(layout.bytes, 4 * static_cast<uint32_t>(entry) + 2);
}

// Out of line: called from every reader of the file, it would otherwise be
// copied into each, which the DOS programs cannot spare.
__attribute__((noinline)) uint32_t entry_text_end(const macro_layout &layout, int entry)
{
    return entry + 1 < layout.count ? entry_offset(layout, entry + 1) : layout.text_length;
}

// Out of line, as every check ends in it.
__attribute__((noinline)) static bool fail(macro_fault *fault, macro_fault_kind kind,
                                           uint32_t offset, uint32_t value = 0, uint32_t other = 0,
                                           int entry = 0)
{
    fault->kind = kind;
    fault->offset = offset;
    fault->value = value;
    fault->other = other;
    fault->entry = entry;
    fault->line = 0;
    return false;
}

static bool code_in_table(keystroke_code code)
{
    const key_name_entry *key;
    modifier mod;
    return find_keystroke(code, &key, &mod);
}

// Every rule of the layout, in the order a reader meets them.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
bool check_macro_file(const unsigned char *bytes, uint32_t size, macro_layout *layout,
                      macro_fault *fault)
{
    layout->bytes = bytes;
    layout->size = size;

    // The index, entry by entry, up to its end marker.
    int count = 0;
    uint32_t previous_offset = 0;
    for (;;) {
        uint32_t at = 4 * static_cast<uint32_t>(count);
        if (size < at + 2)
            return fail(fault, fault_index_cut_short, size);
        keystroke_code code = value_at(bytes, at);
        if (code == 0)
            break;
        if (count == max_definitions)
            return fail(fault, fault_too_many_entries, at);
        if (size < at + 4)
            return fail(fault, fault_index_cut_short, size);
        if (!code_in_table(code))
            return fail(fault, fault_unknown_key_code, at, code);
        uint32_t offset = value_at(bytes, at + 2);
        if (count == 0 && offset != 0)
            return fail(fault, fault_first_offset_not_zero, at + 2, offset);
        if (count > 0 && offset <= previous_offset)
            return fail(fault, fault_offset_not_increasing, at + 2, offset, previous_offset);
        previous_offset = offset;
        count++;
    }
    layout->count = count;
    layout->text_start = 4 * static_cast<uint32_t>(count) + 2;
    layout->text_length = size - layout->text_start;

    // The text area as a whole.
    if (layout->text_length > text_area_size)
        return fail(fault, fault_text_area_too_long, layout->text_start + text_area_size);
    if (count == 0 && layout->text_length > 0)
        return fail(fault, fault_text_without_entries, layout->text_start);
    for (int i = 0; i < count; i++) {
        uint32_t offset = entry_offset(*layout, i);
        if (offset >= layout->text_length)
            return fail(fault, fault_offset_beyond_text, 4 * static_cast<uint32_t>(i) + 2, offset,
                        layout->text_length);
    }

    // Each text: lines ended by CR LF, then its NUL.
    for (int i = 0; i < count; i++) {
        uint32_t start = layout->text_start + entry_offset(*layout, i);
        uint32_t nul = layout->text_start + entry_text_end(*layout, i) - 1;
        if (bytes[nul] != 0)
            return fail(fault, fault_text_without_nul, nul, 0, 0, i);
        if (nul > start && (nul - start < 2 || value_at(bytes, nul - 2) != cr_lf))
            return fail(fault, fault_text_without_crlf, nul, 0, 0, i);
    }
    return true;
}

static void sink_entry(const text_sink &out, const macro_layout &layout, int entry)
{
    sink_text(out, "entry ");
    sink_number(out, static_cast<uint32_t>(entry + 1));
    const key_name_entry *key;
    modifier mod;
    if (find_keystroke(entry_code(layout, entry), &key, &mod)) {
        sink_text(out, " (");
        sink_keystroke(out, *key, mod);
        sink_text(out, ")");
    }
}

// The message of each fault, in the order of macro_fault_kind. Bytes below
// 8 stand for the figures of the fault, which sink_fault puts in their
// place.
enum : char {
    put_value = 1,  // the value, in decimal
    put_other,      // the other value, in decimal
    put_hex_value,  // the value as 0xNNNN
    put_entry,      // "entry N (key)"
    put_bytes_unit, // " byte" or " bytes", as the other value asks
    put_text_line,  // "cannot be written as KEYS.TXT: entry N (key), text line M"
};

// The same marks inside the strings.
#define VALUE "\001"
#define OTHER "\002"
#define HEX_VALUE "\003"
#define ENTRY "\004"
#define BYTES_UNIT "\005"
#define TEXT_LINE "\006"
static constexpr const char *fault_formats[] = {
    "the file ends inside the index, before its end marker",
    "no end marker after 50 index entries",
    "unknown key code " HEX_VALUE,
    "the first text offset is " VALUE ", not 0",
    "text offset " VALUE " is not greater than the one before it, " OTHER,
    "more than 16384 bytes of text",
    "text after an index without entries",
    "text offset " VALUE " lies beyond the text area of " OTHER BYTES_UNIT,
    "the text of " ENTRY " does not end with a NUL",
    "the text of " ENTRY " does not end with CR LF before its NUL",
    TEXT_LINE " begins with \"}\"",
    TEXT_LINE " holds a NUL",
    TEXT_LINE " holds a line feed without a carriage return before it",
    TEXT_LINE " holds a Ctrl-Z",
    TEXT_LINE " has " VALUE " characters (at most 253)",
};
#undef VALUE
#undef OTHER
#undef HEX_VALUE
#undef ENTRY
#undef BYTES_UNIT
#undef TEXT_LINE
static_assert(sizeof fault_formats / sizeof fault_formats[0] == fault_line_too_long + 1);

// The limits as the messages give them.
static_assert(spells_number(fault_formats[fault_too_many_entries], max_definitions));
static_assert(spells_number(fault_formats[fault_text_area_too_long], text_area_size));
static_assert(spells_number(fault_formats[fault_line_too_long], max_line_length));

void sink_fault(const text_sink &out, const macro_layout &layout, const macro_fault &fault)
{
    sink_text(out, "offset ");
    sink_number(out, fault.offset);
    sink_text(out, ": ");
    for (const char *p = fault_formats[fault.kind]; *p != '\0'; p++) {
        switch (*p) {
        case put_value:
            sink_number(out, fault.value);
            break;
        case put_other:
            sink_number(out, fault.other);
            break;
        case put_hex_value:
            sink_hex16(out, static_cast<uint16_t>(fault.value));
            break;
        case put_entry:
            sink_entry(out, layout, fault.entry);
            break;
        case put_bytes_unit:
            sink_text(out, fault.other == 1 ? " byte" : " bytes");
            break;
        case put_text_line:
            sink_text(out, "cannot be written as KEYS.TXT: ");
            sink_entry(out, layout, fault.entry);
            sink_text(out, ", text line ");
            sink_number(out, fault.line);
            break;
        default:
            sink_char(out, *p);
        }
    }
}

// The line of a text that begins at `start` (a file offset): its length up
// to the CR LF that ends it. Every text holds CR LF before its NUL, so the
// search ends inside the text.
static uint32_t line_length_at(const macro_layout &layout, uint32_t start)
{
    uint32_t end = start;
    while (value_at(layout.bytes, end) != cr_lf)
        end++;
    return end - start;
}

static bool line_fault(macro_fault *fault, macro_fault_kind kind, uint32_t offset, int entry,
                       uint32_t line, uint32_t value = 0)
{
    fail(fault, kind, offset, value, 0, entry);
    fault->line = line;
    return false;
}

bool check_keys_text_form(const macro_layout &layout, macro_fault *fault)
{
    for (int i = 0; i < layout.count; i++) {
        uint32_t at = layout.text_start + entry_offset(layout, i);
        uint32_t nul = layout.text_start + entry_text_end(layout, i) - 1;
        for (uint32_t line = 1; at < nul; line++) {
            uint32_t length = line_length_at(layout, at);
            // The first fault of the line, if any, and where it is.
            macro_fault_kind kind = fault_line_too_long;
            uint32_t where = at;
            if (is_closing_line(reinterpret_cast<const char *>(layout.bytes + at)))
                kind = fault_line_begins_with_brace;
            for (uint32_t k = 0; k < length && kind == fault_line_too_long; k++) {
                unsigned char c = layout.bytes[at + k];
                where = at + k;
                if (c == 0)
                    kind = fault_line_holds_nul;
                else if (c == '\n')
                    kind = fault_line_holds_line_feed;
                else if (c == ctrl_z)
                    kind = fault_line_holds_ctrl_z;
            }
            if (kind == fault_line_too_long && length > max_line_length)
                return line_fault(fault, kind, at, i, line, length);
            if (kind != fault_line_too_long)
                return line_fault(fault, kind, where, i, line);
            at += length + 2;
        }
    }
    return true;
}
