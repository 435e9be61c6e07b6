// Reading KEYS.MAC back: checking that a file holds the layout that the
// compiler writes (see macro_format.h) and finding its entries and texts.
// A file is well formed when:
// - reading 16-bit values at offsets 0, 4, 8, ... meets a 0, the end
//   marker, within the file and after at most 50 entries (N);
// - every key code stands in the key name table;
// - the first text offset is 0 and the offsets strictly increase;
// - the text area, from 4*N + 2 to the end of the file, is at most 16,384
//   bytes long (L), empty when N is 0, and every offset lies inside it;
// - every text ends with a NUL right before the next text (the last one at
//   the end of the file), and before that NUL is either nothing or lines
//   that each end with CR LF.
// Nothing here reads a file or prints; callers hand in the bytes and a
// sink for the message.
#ifndef KEYCOMP_MACRO_CHECK_H
#define KEYCOMP_MACRO_CHECK_H

#include <stdint.h>

#include "macro_format.h"
#include "text_sink.h"

// A well-formed file, found by check_macro_file.
struct macro_layout {
    const unsigned char *bytes;
    uint32_t size;
    int count;            // N, the number of entries
    uint32_t text_start;  // 4*N + 2, the file offset of the text area
    uint32_t text_length; // L
};

keystroke_code entry_code(const macro_layout &layout, int entry);
uint16_t entry_offset(const macro_layout &layout, int entry);
// Where the text of an entry ends in the text area: the offset just past
// its NUL.
uint32_t entry_text_end(const macro_layout &layout, int entry);

// The messages of macro_check.cpp (fault_formats) are in this order.
enum macro_fault_kind {
    // The layout is broken.
    fault_index_cut_short,       // the file ends before the end marker
    fault_too_many_entries,      // no end marker after 50 entries
    fault_unknown_key_code,      // value: the code
    fault_first_offset_not_zero, // value: the offset
    fault_offset_not_increasing, // value: the offset; other: the one before it
    fault_text_area_too_long,    // more than 16,384 bytes after the end marker
    fault_text_without_entries,  // bytes after the end marker of an empty index
    fault_offset_beyond_text,    // value: the offset; other: L
    fault_text_without_nul,      // entry: whose text
    fault_text_without_crlf,     // entry: whose text
    // The layout is sound but KEYS.TXT cannot say it.
    fault_line_begins_with_brace, // entry, line
    fault_line_holds_nul,         // entry, line
    fault_line_holds_line_feed,   // entry, line
    fault_line_holds_ctrl_z,      // entry, line
    fault_line_too_long,          // entry, line; value: its length
};

struct macro_fault {
    macro_fault_kind kind;
    uint32_t offset; // in the file
    uint32_t value;
    uint32_t other;
    int entry;     // counted from 0
    uint32_t line; // text line of the entry, counted from 1
};

// Checks the `size` bytes of a file. True when it is well formed, with its
// layout; false with the first fault found, checking the index entry by
// entry, then the size of the text area, then the texts in order.
bool check_macro_file(const unsigned char *bytes, uint32_t size, macro_layout *layout,
                      macro_fault *fault);

// Finds the first text line that KEYS.TXT cannot hold: one that begins
// with "}" (it would close the definition), holds a NUL, a line feed (it
// would end the line) or a Ctrl-Z (it would end the file), or has more than
// 253 characters. True when there is none. The layout is one that
// check_macro_file accepted.
bool check_keys_text_form(const macro_layout &layout, macro_fault *fault);

// What is wrong, as "offset 8: unknown key code 0x1234". Faults that name
// an entry name its key too, which the layout must have for them.
void sink_fault(const text_sink &out, const macro_layout &layout, const macro_fault &fault);

#endif
