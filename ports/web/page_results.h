// The results a module leaves in its memory for the page to read, laid out
// here and nowhere else: programs.mjs reads them at these offsets, little
// endian as WebAssembly's memory is. keycomp.wasm gives its results through
// its imports (imports.h and keycomp_entry.cpp); keydump.wasm leaves
// the keyboard of the page's picture here.
#ifndef KEYCOMP_WEB_PAGE_RESULTS_H
#define KEYCOMP_WEB_PAGE_RESULTS_H

#include <stddef.h>
#include <stdint.h>

#include "core/key_name_table.h"
#include "core/macro_format.h"

// One key of the picture, 32 bytes.
struct page_key {
    char name[12];     //  0: the key's name, NUL after it
    uint8_t line;      // 12: the line of keydump's drawing the key begins on
    uint8_t x;         // 13: the column it begins at
    uint8_t width;     // 14: its width within the frame
    uint8_t unused;    // 15: 0
    char marks[4];     // 16: the marks of the drawing, alone, with shift, ctrl, alt
    uint16_t codes[4]; // 20: the code the key gives in each of those, 0 for none
    int8_t entries[4]; // 28: the entry that plays it (the first of the code), -1 for none
};
static_assert(sizeof(page_key) == 32 && offsetof(page_key, codes) == 20 &&
              offsetof(page_key, entries) == 28);

// Where the text of an entry lies in the file, 8 bytes.
struct page_entry_text {
    uint32_t start; // 0: the file offset of its first byte
    uint32_t end;   // 4: the file offset of the NUL that ends it
};

// The keyboard, at keydump_result() after keydump_run's job 2.
struct page_keyboard {
    uint32_t key_count;                       //  0
    uint32_t entry_count;                     //  4
    page_entry_text entries[max_definitions]; //   8: entry_count of them
    page_key keys[key_name_count];            // 408: key_count of them, in the picture's order
};
static_assert(offsetof(page_keyboard, keys) == 8 + 8 * 50);

#endif
