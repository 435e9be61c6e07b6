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
#include "platform/byte_search.h"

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

// line_too_long or line_nul_byte for a line of `length` characters at
// `start` that breaks a limit, line_read for one that does not.
line_status check_line(const unsigned char *start, unsigned length);

inline line_status read_line(const char **line, unsigned *length)
{
    keys_text.line_number++;
    for (;;) {
        unsigned char *start = keys_text.next;
        auto *line_feed = static_cast<unsigned char *>(find_byte_unbounded(start, '\n'));
        if (line_feed != keys_text.end) {
            keys_text.next = line_feed + 1;
            // CR LF is one line feed; every other CR is an ordinary
            // character. The byte before a line is never a CR (see
            // keys_text.cpp): the CR is looked for without asking whether
            // the line is empty.
            unsigned char *end = line_feed;
            if (end[-1] == '\r')
                end--;
            unsigned kept = static_cast<unsigned>(end - start);
            if (kept > max_line_length || keys_text.nul_read) {
                line_status status = check_line(start, kept);
                if (status != line_read)
                    return status;
            }
            // The line ends where its CR or line feed stood.
            *end = '\0';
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
