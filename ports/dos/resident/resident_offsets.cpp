// The numbers resident.S shares with C++, from the structures and
// constants themselves. The build compiles this file to assembly only
// (-S) and resident_offsets.py turns its markers into resident_offsets.h:
//   ->copy NAME VALUE   a number of a copy's layout in memory, which the
//                       layout's fingerprint covers
//   ->call NAME VALUE   a number of the calls between C++ and resident.S
//   ->layout NAME VALUE the layout's number and fingerprint
// Nothing of it is linked into a program.
#include <stddef.h>

#include "core/macro_format.h"
#include "platform/resident.h"
#include "resident_layout.h"

// Each value as a 32-bit number, which the assembly may give signed.
#define MARKER(kind, name, value)                                                                  \
    asm volatile("\n->" kind " " #name " %c0" : : "i"(static_cast<uint32_t>(value)))

#define COPY(name, value) MARKER("copy", name, value)
#define CALL(name, value) MARKER("call", name, value)
#define FIELD(name, member) COPY(name, offsetof(resident_variables, member))

void resident_offsets()
{
    MARKER("layout", RESIDENT_LAYOUT_NUMBER, resident_layout_number);
    MARKER("layout", RESIDENT_LAYOUT_FINGERPRINT, resident_layout_fingerprint);

    COPY(RESIDENT_BASE, resident_base);
    FIELD(RESIDENT_OLD16, old16);
    FIELD(RESIDENT_OLD1C, old1c);
    FIELD(RESIDENT_PLAYING, playing);
    FIELD(RESIDENT_LAST_HEAD, last_head);
    FIELD(RESIDENT_WAITING, waiting);
    FIELD(RESIDENT_TAKEN, taken);
    FIELD(RESIDENT_BUSY, busy);
    FIELD(RESIDENT_FILE_SIZE, file_size);
    FIELD(RESIDENT_SIGNATURE, signature);
    COPY(SIGNATURE_SIZE, sizeof(resident_variables::signature));
    COPY(RESIDENT_VARIABLES_SIZE, sizeof(resident_variables));
    COPY(RESIDENT_NOT_BUSY, resident_not_busy);

    // KEYS.MAC's index, which a copy keeps: the bytes of an entry, and where
    // its text offset lies in it (the key code is at 0).
    COPY(MACRO_ENTRY_SIZE, sizeof(macro_index_entry));
    COPY(MACRO_ENTRY_TEXT, offsetof(macro_index_entry, text_offset));

    // The scan code table: the bytes from SCAN_CODE_FIRST below
    // SCAN_CODE_COUNT.
    CALL(SCAN_CODE_COUNT, scan_code_count);
    CALL(SCAN_CODE_FIRST, scan_code_first);

    // A resident_description, as dos_describe_resident fills it in: the
    // name, then two 32-bit numbers.
    static_assert(sizeof(resident_description::macro_count) == 4 &&
                      sizeof(resident_description::file_size) == 4,
                  "dos_describe_resident writes 32-bit numbers");
    CALL(RESIDENT_NAME_SIZE, resident_name_size);
    CALL(DESCRIPTION_COUNT, offsetof(resident_description, macro_count));
    CALL(DESCRIPTION_FILE_SIZE, offsetof(resident_description, file_size));

    // What dos_find_resident gives: resident_state's values.
    CALL(RESIDENT_NONE, resident_none);
    CALL(RESIDENT_LOADED, resident_loaded);
    CALL(RESIDENT_HOOKED_OVER, resident_hooked_over);
}
