// A program's one input, read whole.
#ifndef KEYCOMP_WHOLE_FILE_H
#define KEYCOMP_WHOLE_FILE_H

#include <stdint.h>

// Reads the input that platform_open_input or platform_use_standard_input
// opened into `buffer`, up to its end or until `size` bytes fill the buffer
// (give one byte more than the longest file wanted, so that a longer one is
// seen to be longer), and closes it. The bytes read, or -1 when a read
// failed (platform_input_error says why).
int32_t read_whole_input(unsigned char *buffer, uint32_t size);

#endif
