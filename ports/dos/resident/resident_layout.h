// The resident player's layout, described once for the assembly
// (resident.S) and the C++ side (resident.cpp) alike. resident_offsets.cpp
// compiles these structures and constants to assembly with markers, and
// resident_offsets.py turns the markers into the build's
// resident_offsets.h, plain #defines that the assembler's preprocessor reads
// too. Nothing here is written again by hand elsewhere.
//
// A copy of the player in memory is recognised by its signature, and its
// variables are read there, by a later run of the loader, perhaps of
// another version. So whenever the layout of a copy changes (where it runs,
// its variables, its signature, the index of its file), the layout's
// number must be raised, so that no copy of one layout is taken for one of
// another; the build fails when the layout changed and the fingerprint
// recorded beside the number is not that of the new layout and number.
#ifndef KEYCOMP_DOS_RESIDENT_LAYOUT_H
#define KEYCOMP_DOS_RESIDENT_LAYOUT_H

#include <stdint.h>

// The layout's number, the last byte of a copy's signature, and the
// fingerprint of the layout that it stands for (resident_offsets.py says
// the new one when they no longer agree).
constexpr uint8_t resident_layout_number = 5;
constexpr uint32_t resident_layout_fingerprint = 0x3AA22AA1;

// Where the resident part runs in the program segment, over the end of the
// program segment prefix, which DOS no longer needs once the program
// stays: the first bytes of the prefix stay before it. The link places the
// resident part here (com.ld).
constexpr uint16_t resident_base = 0x60;

// A far pointer as an interrupt vector holds it.
struct resident_far_pointer {
    uint16_t offset;
    uint16_t segment;
};

// The variables at the start of the resident part, before its handlers.
struct resident_variables {
    resident_far_pointer old16; // the handlers before these
    resident_far_pointer old1c;
    uint16_t playing;   // the text's next byte not yet delivered; 0: none
    uint16_t last_head; // the buffer's head at the last look
    uint16_t waiting;   // the player's keystroke at that head; 0: none
    uint8_t taken;      // counts the player's entries taken
    // resident_not_busy: no INT 16h call runs here; 0 from the first look
    // of the outermost on, more when nested.
    uint8_t busy;
    uint16_t file_size; // the bytes of KEYS.MAC; its name follows them
    // Beside the handler, so that a copy is known from its vector alone:
    // the program's name (seven letters, resident.S), then the layout's
    // number.
    char signature[8];
};

// busy while no INT 16h call runs in the handler.
constexpr uint8_t resident_not_busy = 0xFF;

// The bytes of a text from this on have a scan code in the resident table
// (scan_code_count of platform/resident.h ends it): byte 0 ends a text
// and is never typed.
constexpr unsigned scan_code_first = 1;

#endif
