// Writing a well-formed KEYS.MAC back out as KEYS.TXT, which compiles to
// the same bytes: for each entry in file order its header line (the
// modifier word if any, then the key name), its text lines and the closing
// line "}", with an empty line between definitions. Every line ends with
// CR LF, so a text line that ends in a carriage return keeps it.
#ifndef KEYCOMP_MACRO_DUMP_H
#define KEYCOMP_MACRO_DUMP_H

#include "macro_check.h"
#include "text_sink.h"

// Finds the first text line that KEYS.TXT cannot hold: one that begins
// with "}" (it would close the definition), holds a NUL, a line feed (it
// would end the line) or a Ctrl-Z (it would end the file), or has more than
// 253 characters. True when there is none. The layout is one that
// check_macro_file accepted.
bool check_keys_text_form(const macro_layout &layout, macro_fault *fault);

// Writes the KEYS.TXT of a layout that passed both checks.
void sink_keys_text(const text_sink &out, const macro_layout &layout);

#endif
