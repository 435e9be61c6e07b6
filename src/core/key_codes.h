// Keystroke codes and modifiers, shared by the key name table, the reader
// of KEYS.TXT and every reader and writer of KEYS.MAC.
#ifndef KEYCOMP_KEY_CODES_H
#define KEYCOMP_KEY_CODES_H

#include <stdint.h>

// A keystroke code as the PC BIOS keyboard service reports it: scan code in
// the high byte, character code in the low byte. 0 means "no code".
typedef uint16_t keystroke_code;

// The modifier of a key definition, which is also the column of the key
// name table that holds its code: the key alone, with shift, with ctrl,
// with alt.
enum modifier : uint8_t {
    modifier_none,
    modifier_shift,
    modifier_ctrl,
    modifier_alt,
};
constexpr int modifier_count = 4;

#endif
