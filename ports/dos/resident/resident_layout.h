/* The numbers the resident player (resident.S) shares with the C++ code:
   plain #defines, so that the assembler's preprocessor reads them too.
   resident.cpp ties them to the KEYS.MAC layout, the scan code table and
   the resident services' structures with static_asserts. */
#ifndef KEYCOMP_DOS_RESIDENT_LAYOUT_H
#define KEYCOMP_DOS_RESIDENT_LAYOUT_H

/* Where the resident part runs in the program segment, over the end of the
   program segment prefix: com.ld's RESIDENT_BASE. */
#define RESIDENT_BASE 0x60

/* KEYS.MAC's index: the bytes of an entry, and where its text offset lies
   in it (the key code is at 0). */
#define MACRO_ENTRY_SIZE 4
#define MACRO_ENTRY_TEXT 2

/* A resident_description (platform/resident.h), as dos_describe_resident
   fills it in: the name, then two 32-bit numbers. */
#define RESIDENT_NAME_SIZE 80
#define DESCRIPTION_COUNT 80
#define DESCRIPTION_FILE_SIZE 84

/* The bytes below this have a scan code in the resident table, from
   SCAN_CODE_FIRST on: byte 0 ends a text and is never typed. */
#define SCAN_CODE_COUNT 128
#define SCAN_CODE_FIRST 1

/* What dos_find_resident gives: resident_state's values. */
#define RESIDENT_NONE 0
#define RESIDENT_LOADED 1
#define RESIDENT_HOOKED_OVER 2

/* The DOS functions it calls. */
#include "dos/dos_functions.h"

/* The word of the program segment prefix that holds the environment's
   segment. */
#define ENVIRONMENT_FIELD 0x2C

#endif
