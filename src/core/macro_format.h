// KEYS.MAC, for its writer and all its readers (the checker, the dump, the
// map, the player). Every number is an unsigned 16-bit little-endian value.
// With N definitions and L bytes of text:
//   4*i      key code of entry i      (i = 0 to N-1)
//   4*i + 2  text offset of entry i, from the start of the text area
//   4*N      end marker 00 00
//   4*N + 2  the text area: each text is its lines, each followed by CR LF,
//            then one NUL; the texts lie in the order of the entries,
//            without gaps
// The file is 4*N + 2 + L bytes long. No entry has the key code 0, so a
// reader finds N at the first 16-bit 0 in the index.
#ifndef KEYCOMP_MACRO_FORMAT_H
#define KEYCOMP_MACRO_FORMAT_H

#include <stdint.h>

#include "key_codes.h"

// One entry of the index. In memory it has the layout of the file, so the
// index goes out as it lies.
struct macro_index_entry {
    keystroke_code key_code;
    uint16_t text_offset; // from the first byte of the text area
};

static_assert(sizeof(macro_index_entry) == 4, "an index entry is 4 bytes in KEYS.MAC");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "KEYS.MAC is little-endian and the index is written as it lies in memory");

// Capacities.
constexpr int max_definitions = 50;
constexpr unsigned text_area_size = 16384;

constexpr unsigned end_marker_size = 2;
// The longest file: 50 entries, the end marker, a full text area.
constexpr uint32_t max_macro_file_size =
    sizeof(macro_index_entry) * max_definitions + end_marker_size + text_area_size;

#endif
