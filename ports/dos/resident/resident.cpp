// The resident player on MS-DOS, its C++ side: the calls of
// platform/resident.h, and the bytes a copy keeps. The handlers and the
// loading, describing, finding and unloading of a copy are in resident.S.
#include "platform/resident.h"

#include "dos/dos.h"
#include "resident_offsets.h"

// The copy's room for the name, for the report of the sizes
// (size_report.py): a symbol of the link, which takes no byte of the
// program.
#define NUMBER_TEXT(number) #number
#define VALUE_TEXT(macro) NUMBER_TEXT(macro)
asm(".globl resident_name_room\n.set resident_name_room, " VALUE_TEXT(RESIDENT_NAME_SIZE));

extern "C" {
extern unsigned char resident_end[];
uint32_t dos_find_resident();
void dos_describe_resident(resident_description *description);
void dos_unload_resident();
[[noreturn]] void dos_stay_resident(unsigned char *file, uint32_t size, uint32_t text_start,
                                    const uint8_t *scan_codes, const char *name,
                                    uint32_t paragraphs);
}

namespace {

// The paragraphs of a copy's block, which is all a copy keeps but DOS's
// header of it: the program segment prefix's start and the resident part,
// the file, and its name with the NUL.
uint16_t copy_paragraphs(uint32_t file_size, const char *name)
{
    uint16_t kept = static_cast<uint16_t>(file_size + 1);
    while (*name++ != '\0')
        kept++;
    return static_cast<uint16_t>(
        (static_cast<uint16_t>(reinterpret_cast<uintptr_t>(resident_end)) + kept + 15U) >> 4);
}

} // namespace

resident_state find_resident()
{
    return static_cast<resident_state>(dos_find_resident());
}

void describe_resident(resident_description *description)
{
    dos_describe_resident(description);
    description->overhead = resident_overhead(description->file_size, description->name);
}

void unload_resident()
{
    dos_unload_resident();
}

uint32_t resident_overhead(uint32_t file_size, const char *name)
{
    // The block's header, then its paragraphs, less the file.
    return 16 + 16U * copy_paragraphs(file_size, name) - file_size;
}

void stay_resident(unsigned char *file, uint32_t size, uint32_t text_start,
                   const uint8_t *scan_codes, const char *name)
{
    dos_stay_resident(file, size, text_start, scan_codes, name, copy_paragraphs(size, name));
}
