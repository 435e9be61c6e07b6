// Reading KEYS.TXT line by line under its text rules, over raw byte reads
// of the platform:
// - CR LF is read as one line feed; a CR not followed by LF is an ordinary
//   character; a bare LF ends a line as CR LF does.
// - Ctrl-Z (byte 26) ends the file: neither it nor anything after it is read.
// - A line is the characters up to its line feed. Characters after the last
//   line feed form no line and are dropped, however many there are.
// - A line holds at most max_line_length characters and no NUL byte; only
//   a line that has its line feed can break these limits.
#ifndef KEYCOMP_KEYS_TEXT_H
#define KEYCOMP_KEYS_TEXT_H

#include <stdint.h>

#include "core/keys_text_format.h"

// The longest line and its terminating NUL (the line feed not counted):
// the most that the reader keeps of a line's start while it reads on.
constexpr unsigned line_buffer_size = 255;

enum line_status {
    line_read,        // a whole line, without its line feed
    line_end_of_file, // the input ended before a line feed; stays so
    line_too_long,    // more than max_line_length characters before the line feed
    line_nul_byte,    // the line holds a NUL byte
    line_read_error,  // the platform could not read the input
};

// Starts reading the input that the platform has open.
void begin_reading();

// Reads the next line: `line` points at it, NUL-terminated in place of its
// line feed, and `length` is its length; they hold a line only when the
// status is line_read, and the line stays only until the next call.
line_status read_line(const char **line, unsigned *length);

// The number of the line last read or being read, counted from 1.
uint32_t current_line_number();

#endif
