// The process: its one block of storage and its end.
#ifndef KEYCOMP_PLATFORM_PROCESS_H
#define KEYCOMP_PLATFORM_PROCESS_H

#include "core/macro_format.h"

// The largest block a run asks for: the compiler's text area. A system
// that keeps the block among the program's own data keeps this many bytes.
constexpr unsigned platform_block_size = text_area_size;

// The one block of storage for the whole run; null when it cannot be had.
unsigned char *platform_reserve_block(unsigned size);

// Ends the process with `status` (see exit_status.h).
[[noreturn]] void platform_exit(int status);

#endif
