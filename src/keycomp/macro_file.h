// Writing KEYS.MAC (its layout is in macro_format.h).
#ifndef KEYCOMP_MACRO_FILE_H
#define KEYCOMP_MACRO_FILE_H

#include <stdint.h>

#include "core/macro_format.h"

// Writes `count` entries of `index`, the end marker and the first `length`
// bytes of `text` to KEYS.MAC. The entry at index[count] must hold zero: it
// is the end marker, written with the entries. On a failure the run stops
// with "Write error on KEYS.MAC" and any existing KEYS.MAC stays as it was;
// where the system could only write over it and could not put it back, a
// second line says "The old KEYS.MAC could not be kept".
void write_macro_file(const macro_index_entry *index, int16_t count, const unsigned char *text,
                      uint16_t length);

#endif
