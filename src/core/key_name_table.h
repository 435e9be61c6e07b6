// The keys a definition in KEYS.TXT can name, and their keystroke codes.
#ifndef KEYCOMP_KEY_NAME_TABLE_H
#define KEYCOMP_KEY_NAME_TABLE_H

#include "key_codes.h"

struct key_name_entry {
    const char *name; // null in the closing row
    keystroke_code plain_code;
    keystroke_code shift_code;
    keystroke_code ctrl_code;
    keystroke_code alt_code;
};

// 64 keys in ascending order of scan code, then a closing row without a name.
// The table's test holds every row against the keys as the keyboard gives
// them, tests/cases/keyboard_codes.py, which the fuzzers and the player's
// DOS tests read instead of this table.
constexpr int key_name_count = 64;
extern const key_name_entry key_name_table[key_name_count + 1];

// Rows where the keyboard's rows of keys begin and end, for the drawing of
// the keyboard; the table checks them against its own rows.
enum key_row : uint8_t {
    row_esc = 0,
    row_backspace = 13,
    row_tab = 14,
    row_enter = 27,
    row_a = 28,
    row_backquote = 39,
    row_backslash = 40,
    row_slash = 50,
    row_space = 51,
    row_f1 = 52,
    row_f10 = 61,
    row_ins = 62,
    row_del = 63,
};

// True when the two words are equal, taking A to Z as a to z (no other byte
// is folded).
bool same_word(const char *a, unsigned a_length, const char *b, unsigned b_length);

// The code of the key named by `word` under `mod`; 0 when no key has that
// name or the key has no code under that modifier.
keystroke_code find_key_code(const char *word, unsigned length, modifier mod);

#endif
