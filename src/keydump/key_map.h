// The keyboard as text: the keys of the key name table in their rows (the
// function keys on top, Ins and Del beside the space bar, where the keypad
// has them), each with a mark for the key alone and with shift, ctrl and
// alt, then a legend and the number of definitions. At most 80 columns;
// lines end with a line feed.
#ifndef KEYCOMP_KEY_MAP_H
#define KEYCOMP_KEY_MAP_H

#include "core/macro_check.h"
#include "core/text_sink.h"

// Draws the keys defined in a well-formed file. With `colour`, marks of
// defined keystrokes are coloured with ANSI escape sequences.
void sink_key_map(const text_sink &out, const macro_layout &layout, bool colour);

// The drawing's parts for another picture of the same keyboard.

// Where a key's box stands: its top left corner at column `x` of line
// `line`, `width` columns inside its borders.
struct key_place {
    int row; // of the key name table
    int line;
    unsigned x;
    unsigned width;
};

// Each key's place, in the order the drawing draws them.
void place_keys(void (*visit)(void *context, const key_place &place), void *context);

// The marks under a key, as the drawing shows them: for the key alone, with
// shift, with ctrl and with alt.
void key_marks(const macro_layout &layout, int row, char marks[4]);

#endif
