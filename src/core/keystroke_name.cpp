/*
 * Turns a keystroke code back into its key and modifier by scanning the key name table, and spells
 * such a pair as header words.
 */
#include "keystroke_name.h"

bool find_keystroke(keystroke_code code, const key_name_entry **key, modifier *mod)
{
    // A 0 in the table means no code, so it must not match.
    if (code == 0)
        return false;
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
        for (int column = 0; column < modifier_count; column++) {
            if (row->codes[column] == code) {
                *key = row;
                *mod = static_cast<modifier>(column);
                return true;
            }
        }
    }
    return false;
}

void sink_keystroke(const text_sink &out, const key_name_entry &key, modifier mod)
{
    if (mod != modifier_none) {
        sink_text(out, modifier_words[mod]);
        sink_char(out, ' ');
    }
    sink_text(out, key.name);
}
