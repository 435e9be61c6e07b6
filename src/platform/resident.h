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

resident_state find_resident();

// Unloads the copy that find_resident found loaded: the keyboard service is
// again what it was before that copy, and its memory is given back.
void unload_resident();

// The bytes that stay resident, besides the file's own, for a file of
// `file_size` bytes: the handler, its tables and stack, and the system's
// bookkeeping of the memory.
uint32_t resident_overhead(uint32_t file_size);

// Stays resident with a file that the checker accepted, whose texts begin
// at `text_start`, and the scan code of each byte below 0x80 a text may
// hold (`scan_codes`, 128 of them). The loader ends with status 0; it
// closes its standard handles first, so it prints nothing after.
[[noreturn]] void stay_resident(const unsigned char *file, uint32_t size, uint32_t text_start,
                                const uint8_t *scan_codes);

#endif
