#include "macro_dump.h"

#include "core/keystroke_name.h"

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
