// From a keystroke code back to the key and modifier that give it.
#ifndef KEYCOMP_KEYSTROKE_NAME_H
#define KEYCOMP_KEYSTROKE_NAME_H

#include "key_codes.h"
#include "key_name_table.h"
#include "text_sink.h"

// The key whose row holds `code`, and the plainest column that holds it
// (a row may hold one code in several columns: Esc, BackSpace, Enter,
// Space). False when no row holds it; 0 is held by none.
bool find_keystroke(keystroke_code code, const key_name_entry **key, modifier *mod);

// The words of a header line for the key and modifier: the modifier word
// if any, then the key name as the table spells it ("shift F1", "Esc").
void sink_keystroke(const text_sink &out, const key_name_entry &key, modifier mod);

#endif
