#include "macro_dump.h"

#include "keystroke_name.h"

constexpr unsigned char ctrl_z = 26;

// The line of a text that begins at `start` (a file offset): its length up
// to the CR LF that ends it. Every text holds CR LF before its NUL, so the
// search ends inside the text.
static uint32_t line_length_at(const macro_layout &layout, uint32_t start)
{
    uint32_t end = start;
    while (!(layout.bytes[end] == '\r' && layout.bytes[end + 1] == '\n'))
        end++;
    return end - start;
}

static bool line_fault(macro_fault *fault, macro_fault_kind kind, uint32_t offset, int entry,
                       uint32_t line, uint32_t value = 0)
{
    fault->kind = kind;
    fault->offset = offset;
    fault->value = value;
    fault->other = 0;
    fault->entry = entry;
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
            if (length > 0 && layout.bytes[at] == '}')
                return line_fault(fault, fault_line_begins_with_brace, at, i, line);
            for (uint32_t k = 0; k < length; k++) {
                unsigned char c = layout.bytes[at + k];
                if (c == 0)
                    return line_fault(fault, fault_line_holds_nul, at + k, i, line);
                if (c == '\n')
                    return line_fault(fault, fault_line_holds_line_feed, at + k, i, line);
                if (c == ctrl_z)
                    return line_fault(fault, fault_line_holds_ctrl_z, at + k, i, line);
            }
            if (length > max_line_length)
                return line_fault(fault, fault_line_too_long, at, i, line, length);
            at += length + 2;
        }
    }
    return true;
}

void sink_keys_text(const text_sink &out, const macro_layout &layout)
{
    for (int i = 0; i < layout.count; i++) {
        if (i > 0)
            sink_text(out, "\r\n");
        const key_name_entry *key = nullptr;
        modifier mod = modifier_none;
        find_keystroke(entry_code(layout, i), &key, &mod);
        sink_keystroke(out, *key, mod);
        sink_text(out, "\r\n");
        // The text lines go out as they stand, each with its CR LF; the NUL
        // becomes the closing line.
        uint32_t start = layout.text_start + entry_offset(layout, i);
        uint32_t nul = layout.text_start + entry_text_end(layout, i) - 1;
        sink_bytes(out, reinterpret_cast<const char *>(layout.bytes + start), nul - start);
        sink_text(out, "}\r\n");
    }
}
