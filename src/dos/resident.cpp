// The resident player on MS-DOS, its C++ side: what a copy found in memory
// holds, what a copy keeps, and the image filled in before it stays. The
// handlers and the loading, finding and unloading of a copy are in
// resident.S.
#include "platform/resident.h"

#include <stddef.h>

#include "core/macro_format.h"
#include "dos.h"
#include "keyplay/scan_codes.h"
#include "resident_layout.h"

static_assert(MACRO_ENTRY_SIZE == sizeof(macro_index_entry), "resident.S reads KEYS.MAC's index");
static_assert(MACRO_ENTRY_TEXT == offsetof(macro_index_entry, text_offset),
              "resident.S reads an entry's text offset");
static_assert(SCAN_CODE_COUNT == scan_code_count, "resident.S holds the scan code table");
static_assert(DOS_KEEP << 8 == dos_keep && DOS_SET_VECTOR << 8 == dos_set_vector_call &&
                  DOS_GET_VECTOR << 8 == dos_get_vector_call && DOS_CLOSE << 8 == dos_close &&
                  DOS_ALLOCATE << 8 == dos_allocate && DOS_FREE << 8 == dos_free &&
                  DOS_EXIT << 8 == dos_exit && DOS_LIST_OF_LISTS << 8 == dos_list_of_lists,
              "resident.S calls the DOS functions of dos.h");
static_assert(resident_none == 0 && resident_loaded == 1 && resident_hooked_over == 2,
              "dos_find_resident gives the states as numbers");

extern "C" {
extern unsigned char resident_start[], resident_end[], resident_image[];
extern unsigned char resident_scan_codes[], resident_file_size[];
extern uint16_t resident_found;
uint32_t dos_find_resident();
void dos_unload_resident();
[[noreturn]] void dos_launch_resident(uint16_t file, uint16_t kept, uint16_t paragraphs);
}

namespace {

uint16_t offset_of(const void *place)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(place));
}

// Where a byte of the resident part lies in this program's image, before
// it moves.
unsigned char *in_image(const unsigned char *place)
{
    return resident_image + (place - resident_start);
}

uint16_t get_word(const unsigned char *place)
{
    return static_cast<uint16_t>(place[0] | place[1] << 8);
}

void put_word(unsigned char *place, uint16_t value)
{
    place[0] = static_cast<unsigned char>(value);
    place[1] = static_cast<unsigned char>(value >> 8);
}

// The file and its name, the NUL included.
uint16_t kept_bytes(uint16_t file_size, const char *name)
{
    uint16_t length = 1;
    while (name[length - 1] != '\0')
        length++;
    return static_cast<uint16_t>(file_size + length);
}

uint16_t paragraphs_for(uint16_t kept)
{
    return static_cast<uint16_t>((offset_of(resident_end) + kept + 15U) >> 4);
}

} // namespace

resident_state find_resident()
{
    return static_cast<resident_state>(dos_find_resident());
}

void unload_resident()
{
    dos_unload_resident();
}

void describe_resident(resident_description *description)
{
    uint16_t file_size = dos_read_far(resident_found, offset_of(resident_file_size));
    uint16_t file = offset_of(resident_end);
    unsigned count = 0;
    while (dos_read_far(resident_found, static_cast<uint16_t>(file + MACRO_ENTRY_SIZE * count)) !=
           0)
        count++;
    uint16_t at = static_cast<uint16_t>(file + file_size);
    for (unsigned i = 0; i < resident_name_size; i++) {
        char c = static_cast<char>(dos_read_far(resident_found, static_cast<uint16_t>(at + i)));
        description->name[i] = i + 1 < resident_name_size ? c : '\0';
        if (c == '\0')
            break;
    }
    uint16_t paragraphs = dos_read_far(static_cast<uint16_t>(resident_found - 1), 3);
    description->macro_count = count;
    description->file_size = file_size;
    description->overhead = 16 + 16U * paragraphs - file_size;
}

uint32_t resident_overhead(uint32_t file_size, const char *name)
{
    // The block's header, then its paragraphs.
    uint16_t size = static_cast<uint16_t>(file_size);
    return 16 + 16U * paragraphs_for(kept_bytes(size, name)) - size;
}

void stay_resident(unsigned char *file, uint32_t size, uint32_t text_start,
                   const uint8_t *scan_codes, const char *name)
{
    uint16_t file_size = static_cast<uint16_t>(size);
    uint16_t kept = kept_bytes(file_size, name);
    for (uint16_t i = file_size; i < kept; i++)
        file[i] = static_cast<unsigned char>(name[i - file_size]);
    put_word(in_image(resident_file_size), file_size);
    // Each entry's text offset becomes the place of its text in the copy,
    // so that the handler goes there at once.
    auto texts = static_cast<uint16_t>(offset_of(resident_end) + text_start);
    for (unsigned char *entry = file; get_word(entry) != 0; entry += MACRO_ENTRY_SIZE)
        put_word(entry + MACRO_ENTRY_TEXT,
                 static_cast<uint16_t>(get_word(entry + MACRO_ENTRY_TEXT) + texts));
    unsigned char *codes = in_image(resident_scan_codes);
    for (unsigned i = SCAN_CODE_FIRST; i < scan_code_count; i++)
        codes[i - SCAN_CODE_FIRST] = scan_codes[i];
    dos_launch_resident(offset_of(file), kept, paragraphs_for(kept));
}
