// The services of a program that stays resident: a copy of the player that
// stays in memory after its loader ends and plays the macros of one
// KEYS.MAC through the keyboard service.
#ifndef KEYCOMP_PLATFORM_RESIDENT_H
#define KEYCOMP_PLATFORM_RESIDENT_H

#include <stdint.h>

enum resident_state {
    resident_none,        // no copy is loaded
    resident_loaded,      // a copy is loaded, and the keyboard service goes to it first
    resident_hooked_over, // a copy is loaded, but another program took the service after it
};

// The room a copy keeps for the name of its file, the NUL included: the
// longest name of a file on a local DOS drive (the drive, a directory path
// of 64 characters, a backslash and an 8.3 name) fits whole.
constexpr unsigned resident_name_size = 80;

// What a copy in memory holds.
struct resident_description {
    char name[resident_name_size]; // the file it was loaded from, as the loader named it
    unsigned macro_count;
    uint32_t file_size;
    uint32_t overhead; // the bytes it keeps besides the file's, as resident_overhead counts them
};

// The bytes below this, the characters a macro text may hold, each have a
// scan code in the table that stay_resident takes.
constexpr unsigned scan_code_count = 128;

// Looks for a copy, wherever it is in memory; remembers the one it finds.
resident_state find_resident();

// What the copy that find_resident found (loaded or hooked over) holds.
void describe_resident(resident_description *description);

// Unloads the copy that find_resident found loaded: the macro it plays ends
// there (nothing more of it is typed, and its keystroke waiting in the
// keyboard buffer goes; what was typed after it stays), the keyboard service
// is again what it was before that copy, and its memory is given back.
void unload_resident();

// The bytes that stay resident, besides the file's own, for a file of
// `file_size` bytes loaded under `name`: the handler, its tables and stack,
// the name, and the system's bookkeeping of the memory.
uint32_t resident_overhead(uint32_t file_size, const char *name);

// Stays resident with a file that the checker accepted, whose texts begin
// at `text_start`, and the scan code of each byte below 0x80 a text may
// hold (`scan_codes`, scan_code_count of them). `name` (NUL-ended, shorter
// than resident_name_size) is what describe_resident gives back; `file`
// has room for resident_name_size bytes after its `size`, where the name
// goes.
// The loader ends with status 0; it closes its standard handles first, so
// it prints nothing after.
[[noreturn]] void stay_resident(unsigned char *file, uint32_t size, uint32_t text_start,
                                const uint8_t *scan_codes, const char *name);

#endif
