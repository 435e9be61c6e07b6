// A platform for tests of the compiler in this process: KEYS.TXT comes
// from memory, KEYS.MAC and the console go to memory, and the end of the
// run returns to the caller.
#ifndef KEYCOMP_MEMORY_PLATFORM_H
#define KEYCOMP_MEMORY_PLATFORM_H

#include <string>

struct memory_setup {
    bool input_exists = true;
    std::string input;      // the bytes of KEYS.TXT
    unsigned read_size = 0; // most bytes one read gives; 0 for no limit
    long fail_read_at = -1; // the read that starts at this offset fails
    bool reserve_fails = false;
    bool create_fails = false;
    int fail_write = -1; // the write with this number (from 0) fails
    bool commit_fails = false;
};

struct memory_result {
    int status = -1;
    std::string out;
    std::string err;
    bool committed = false; // the new KEYS.MAC was put in place
    std::string output;     // its bytes
    int writes = 0;         // write operations on KEYS.MAC
    int reads = 0;          // read operations on KEYS.TXT
    bool input_open_at_end = false;
    bool output_open_at_end = false; // created, neither committed nor discarded
};

// Runs compile_keys over `setup` and reports what it did.
memory_result run_compiler(const memory_setup &setup);

// Makes the platform serve `setup` and record into `result` for a test that
// calls parts of the core itself. Both must outlive the calls.
void use_memory_platform(const memory_setup &setup, memory_result &result);

#endif
