// The keystroke that typing a byte of a macro text gives: the byte as its
// character code, with the scan code of the first key that gives that
// character, alone, then with shift, then with ctrl (the key name table's
// rows in order for each). No key gives a byte from 0x80 up; those, and
// any other byte no key gives, have scan code 0. CR LF is typed as one
// Enter by the player itself, which drops the LF.
#ifndef KEYCOMP_SCAN_CODES_H
#define KEYCOMP_SCAN_CODES_H

#include <stdint.h>

// The table's size, scan_code_count: the bytes a copy that stays resident
// has a scan code for.
#include "platform/resident.h"

void build_scan_codes(uint8_t scan_codes[scan_code_count]);

#endif
