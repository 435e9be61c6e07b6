// Reading KEYS.TXT line by line under its text rules (core/keys_text_format.h),
// over raw byte reads of the platform: a line lies whole among the bytes
// read once its line feed is found, and is handed out where it lies.
#ifndef KEYCOMP_KEYS_TEXT_H
#define KEYCOMP_KEYS_TEXT_H

#include <stdint.h>

#include "core/keys_text_format.h"
#include "platform/byte_search.h"

// The most that the reader keeps of a line's start while it reads on: the
// longest line, one character more and a CR, so that what is kept of a
// line too long stays too long whatever ends it.
constexpr unsigned line_buffer_size = max_line_length + 2;

// Starts reading the input that the platform has open.
void begin_reading();

// Reads the next line: `line` points at it, NUL-terminated in place of its
// line feed, and `length` is its length; they hold a line only when the
// status is line_read, and the line stays only until the next call.
inline line_status read_line(const char **line, unsigned *length);

// The number of the line last read or being read, counted from 1.
uint32_t current_line_number();

// What follows is the reader's own: a line that lies whole among the bytes
// at hand is given where it lies, without a call; the rest is in
// keys_text.cpp.

struct keys_text_input {
    unsigned char *next; // the first byte not yet taken
    unsigned char *end;  // after the last byte at hand, where a line feed always stands
    bool nul_read;       // a NUL has been read: each line is looked at for one
    bool ended;          // the platform reported the end, or a Ctrl-Z was met
    uint32_t line_number;
};
extern keys_text_input keys_text;

// Reads more after the bytes at hand, which hold no line feed; see
// keys_text.cpp.
line_status read_more();

inline line_status read_line(const char **line, unsigned *length)
{
    keys_text.line_number++;
    for (;;) {
        unsigned char *start = keys_text.next;
        auto *line_feed = static_cast<unsigned char *>(find_byte_unbounded(start, '\n'));
        if (line_feed != keys_text.end) {
            keys_text.next = line_feed + 1;
            // The byte before a line is never a CR (see keys_text.cpp).
            unsigned kept = line_length_after_line_end(start, line_feed);
            if (kept > max_line_length || keys_text.nul_read) {
                line_status status = check_line(start, kept);
                if (status != line_read)
                    return status;
            }
            // The line ends where its CR or line feed stood.
            start[kept] = '\0';
            *line = reinterpret_cast<const char *>(start);
            *length = kept;
            return line_read;
        }
        // When the input ends before a line feed, what was read of this
        // line is no line. Once ended, it stays so.
        line_status status = read_more();
        if (status != line_read)
            return status;
    }
}

#endif
