// Keystroke codes and modifiers, shared by the key name table, the reader
// of KEYS.TXT and every reader and writer of KEYS.MAC.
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

#endif
