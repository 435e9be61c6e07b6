// Types shared by the reader of KEYS.TXT, the key name table and the
// writer of KEYS.MAC.
#ifndef KEYCOMP_KEY_CODES_H
#define KEYCOMP_KEY_CODES_H

#include <stdint.h>

// A keystroke code as the PC BIOS keyboard service reports it: scan code in
// the high byte, character code in the low byte. 0 means "no code".
typedef uint16_t keystroke_code;

// Which code column of the key name table applies to a key definition.
enum modifier : uint8_t {
    modifier_none = 0,
    modifier_ctrl = 1,
    modifier_alt = 2,
    modifier_shift = 3,
};

// One entry of the index at the start of KEYS.MAC. In memory it has the
// layout of the file (two little-endian 16-bit values), so the index goes
// out as it lies.
struct macro_index_entry {
    keystroke_code key_code;
    uint16_t text_offset; // from the first byte of the text area
};

static_assert(sizeof(macro_index_entry) == 4, "an index entry is 4 bytes in KEYS.MAC");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "KEYS.MAC is little-endian and the index is written as it lies in memory");

// Capacities of the format.
constexpr int max_definitions = 50;
constexpr unsigned text_area_size = 16384;
constexpr unsigned max_line_length = 253; // characters before the line feed

#endif
