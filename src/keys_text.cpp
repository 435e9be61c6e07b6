#include "keys_text.h"

#include "platform.h"

constexpr int end_of_input = -1; // end of the file, or a Ctrl-Z
constexpr int input_failed = -2;
constexpr unsigned char ctrl_z = 26;

// Raw bytes of KEYS.TXT in large reads: the largest file that compiles
// takes only a few.
static unsigned char input_buffer[16384];
static unsigned input_position;
static unsigned input_filled;
static bool input_ended; // the platform reported the end, or a Ctrl-Z was met
static bool end_of_file; // the condition a read raises; once raised it stays
static bool read_failed;
static uint32_t line_number; // of the line last read or being read

void begin_reading()
{
    input_position = 0;
    input_filled = 0;
    input_ended = false;
    end_of_file = false;
    read_failed = false;
    line_number = 0;
}

// Refills the empty buffer: false at the end of the input or on a failed
// read.
static bool refill()
{
    if (input_ended || read_failed)
        return false;
    int got = platform_read_input(input_buffer, sizeof input_buffer);
    if (got < 0) {
        read_failed = true;
        return false;
    }
    input_position = 0;
    input_filled = static_cast<unsigned>(got);
    if (got == 0)
        input_ended = true;
    return got > 0;
}

// The next byte without taking it, end_of_input or input_failed.
static inline int peek_byte()
{
    if (input_position == input_filled && !refill())
        return read_failed ? input_failed : end_of_input;
    if (input_buffer[input_position] == ctrl_z) {
        input_ended = true;
        input_filled = input_position;
        return end_of_input;
    }
    return input_buffer[input_position];
}

// Ordinary characters are copied a machine word at a time; single bytes are
// looked at only around the control characters (below a blank: line feed,
// carriage return, Ctrl-Z, NUL, tab and the rest), which the text rules are
// about. Words are loaded as they lie in memory, least significant byte
// first, so the lowest marked byte is the first in the text.
typedef unsigned long input_word;
constexpr input_word low_bytes = ~input_word{0} / 255; // 0x01 in every byte
constexpr input_word high_bits = low_bytes * 0x80;

// Marks the high bit of bytes below a blank (0x20). A byte above a marked
// one may be marked falsely; the lowest mark is always right, and no byte
// is marked when there is none below a blank.
static input_word control_bytes(input_word w)
{
    return (w - low_bytes * 0x20) & ~w & high_bits;
}

// Copies the run of ordinary characters at the read position into `line`
// from `used` on, stopping before the first control character, at the end
// of the bytes at hand, or where the line would outgrow max_line_length.
// Returns the number copied; all else is left to next_char.
static unsigned copy_ordinary(char *line, unsigned used)
{
    unsigned limit = input_filled - input_position;
    if (limit > max_line_length - used)
        limit = max_line_length - used;
    const unsigned char *from = input_buffer + input_position;
    char *to = line + used;
    unsigned copied = 0;
    for (; limit - copied >= sizeof(input_word); copied += sizeof(input_word)) {
        input_word w;
        __builtin_memcpy(&w, from + copied, sizeof w);
        // The line has room for the whole word; bytes past the first
        // control character are overwritten later or lie past its end.
        __builtin_memcpy(to + copied, &w, sizeof w);
        input_word marks = control_bytes(w);
        if (marks != 0) {
            copied += static_cast<unsigned>(__builtin_ctzl(marks)) / 8;
            break;
        }
    }
    // The last few before the limit, one by one.
    while (copied < limit && from[copied] >= 0x20) {
        to[copied] = static_cast<char>(from[copied]);
        copied++;
    }
    input_position += copied;
    return copied;
}

// The next character of the text: CR LF comes out as LF.
static int next_char()
{
    int c = peek_byte();
    if (c < 0)
        return c;
    input_position++;
    if (c == '\r') {
        int after = peek_byte();
        if (after == input_failed)
            return input_failed;
        if (after == '\n') {
            input_position++;
            return '\n';
        }
    }
    return c;
}

line_status read_line(char *line, unsigned *length)
{
    unsigned used = 0;
    bool nul_seen = false;
    *length = 0;
    line[0] = '\0';
    if (end_of_file)
        return line_end_of_file;
    line_number++;
    for (;;) {
        used += copy_ordinary(line, used);
        int c = next_char();
        if (c == input_failed)
            return line_read_error;
        if (c == end_of_input) {
            end_of_file = true;
            return line_end_of_file;
        }
        if (c == '\n')
            break;
        if (used == max_line_length)
            return line_too_long;
        if (c == 0)
            nul_seen = true;
        line[used++] = static_cast<char>(c);
    }
    line[used] = '\0';
    *length = used;
    return nul_seen ? line_nul_byte : line_read;
}

uint32_t current_line_number()
{
    return line_number;
}
