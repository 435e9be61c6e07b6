// Writing a well-formed KEYS.MAC back out as KEYS.TXT, which compiles to
// the same bytes: for each entry in file order its header line (the
// modifier word if any, then the key name), its text lines and the closing
// line "}", with an empty line between definitions. Every line ends with
// CR LF, so a text line that ends in a carriage return keeps it.
#ifndef KEYCOMP_MACRO_DUMP_H
#define KEYCOMP_MACRO_DUMP_H

#include "core/macro_check.h"
#include "core/text_sink.h"

// Writes the KEYS.TXT of a layout that passed both checks.
void sink_keys_text(const text_sink &out, const macro_layout &layout);

#endif
