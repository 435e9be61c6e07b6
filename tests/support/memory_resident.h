// The resident services in memory, for tests of the player: a copy that is
// there or not as the test says, and a record of what the player asked.
#ifndef KEYCOMP_MEMORY_RESIDENT_H
#define KEYCOMP_MEMORY_RESIDENT_H

#include <string>

#include "platform/resident.h"

struct resident_setup {
    resident_state state = resident_none;
    std::string name; // of the copy found
    unsigned macro_count = 0;
    uint32_t file_size = 0;
    uint32_t overhead = 0;
};

// The bytes a copy keeps besides its file here: a round figure and the
// name's length, so that a test sees the name counted.
constexpr uint32_t memory_resident_base = 700;

struct resident_record {
    std::string calls; // "find", "describe", "unload", "stay", in order, blank-separated
    std::string file;  // what stay_resident kept: the file's bytes
    uint32_t text_start = 0;
    std::string name;              // and the name
    bool scan_codes_built = false; // the scan code of 'a' was there
};

// Makes the resident services serve `setup` and record into `record`; both
// must outlive the calls. stay_resident ends the run with status 0.
void use_memory_resident(const resident_setup &setup, resident_record &record);

#endif
