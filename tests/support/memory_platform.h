// A platform for tests of the compiler in this process: KEYS.TXT comes
// from memory, KEYS.MAC and the console go to memory, and the end of the
// run returns to the caller.
#ifndef KEYCOMP_MEMORY_PLATFORM_H
#define KEYCOMP_MEMORY_PLATFORM_H

#include <functional>
#include <string>

struct memory_setup {
    bool input_exists = true;
    bool input_is_device = false;
    std::string input;      // the bytes of KEYS.TXT
    std::string directory;  // what a name in full begins with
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
    std::string opened;     // the name of the input last opened
    bool input_open_at_end = false;
    bool output_open_at_end = false; // created, neither committed nor discarded
};

// Runs `program` over `setup` until it returns or ends the run with
// platform_exit, and reports what it did.
memory_result run_in_memory(const memory_setup &setup, const std::function<int()> &program);

// Runs compile_keys over `setup` and reports what it did.
memory_result run_compiler(const memory_setup &setup);

// Makes the platform serve `setup` and record into `result` for a test that
// calls parts of the core itself. Both must outlive the calls.
void use_memory_platform(const memory_setup &setup, memory_result &result);

#endif
