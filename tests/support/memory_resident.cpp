/*
 * Stands in for the resident services: answers come from a resident_setup, and requests are logged
 * in order in a resident_record. Both are reached through pointers that use_memory_resident must
 * set first.
 */
#include "memory_resident.h"

#include <cstring>

#include "core/exit_status.h"
#include "platform/process.h"

static const resident_setup *setup;
static resident_record *record;

void use_memory_resident(const resident_setup &s, resident_record &r)
{
    setup = &s;
    record = &r;
}

static void called(const char *what)
{
    if (!record->calls.empty())
        record->calls += ' ';
    record->calls += what;
}

resident_state find_resident()
{
    called("find");
    return setup->state;
}

void describe_resident(resident_description *description)
{
    called("describe");
    std::memset(description, 0, sizeof *description);
    // The copy adds no terminator; the cleared last byte provides it, even for a cut name.
    setup->name.copy(description->name, resident_name_size - 1);
    description->macro_count = setup->macro_count;
    description->file_size = setup->file_size;
    description->overhead = setup->overhead;
}

void unload_resident()
{
    called("unload");
}

uint32_t resident_overhead(uint32_t /*file_size*/, const char *name)
{
    // A name of three characters gives 703.
    return memory_resident_base + static_cast<uint32_t>(std::strlen(name));
}

void stay_resident(unsigned char *file, uint32_t size, uint32_t text_start,
                   const uint8_t *scan_codes, const char *name)
{
    called("stay");
    record->file.assign(reinterpret_cast<const char *>(file), size);
    record->text_start = text_start;
    record->name = name;
    record->scan_codes_built = scan_codes[static_cast<unsigned char>('a')] == 0x1E;
    // Comes last because it does not return; it needs an active run_in_memory to land in.
    platform_exit(exit_success);
}
