// Writing KEYS.MAC. Layout, every number an unsigned 16-bit little-endian
// value, N definitions and L bytes of text:
//   4*i      key code of entry i      (i = 0 to N-1)
//   4*i + 2  text offset of entry i, from the start of the text area
//   4*N      end marker 00 00
//   4*N + 2  the text area: each text is its lines, each followed by CR LF,
//            then one NUL
// The file is 4*N + 2 + L bytes long. No entry has the key code 0, so a
// reader finds N at the first 16-bit 0 in the index.
#ifndef KEYCOMP_MACRO_FILE_H
#define KEYCOMP_MACRO_FILE_H

#include <stdint.h>

#include "key_codes.h"

// Writes `count` entries of `index`, the end marker and the first `length`
// bytes of `text` to KEYS.MAC, then prints the completion message. The
// entry at index[count] must hold zero: it is the end marker, written with
// the entries. Returns the number of characters of that message. On a
// failure the run stops with "Write error on KEYS.MAC" and any existing
// KEYS.MAC stays as it was.
int write_macro_file(const macro_index_entry *index, int16_t count, const unsigned char *text,
                     uint16_t length);

#endif
