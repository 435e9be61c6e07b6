#include "keys_text.h"

#include "platform/files.h"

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

// Refills the buffer once all of it has been taken: false at the end of
// the input or on a failed read.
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

// The text rules in one place, as they read: one loop over the characters.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
line_status read_line(char *line, unsigned *length)
{
    unsigned used = 0;
    bool nul_seen = false;
    *length = 0;
    line[0] = '\0';
    if (end_of_file)
        return line_end_of_file;
    line_number++;
    // The read position and the end of the bytes at hand stay in locals
    // while characters are taken; a refill starts both anew.
    unsigned position = input_position;
    unsigned filled = input_filled;
    for (;;) {
        if (position == filled) {
            if (!refill()) {
                if (read_failed)
                    return line_read_error;
                end_of_file = true;
                return line_end_of_file;
            }
            position = 0;
            filled = input_filled;
        }
        unsigned char c = input_buffer[position++];
        // Only a few characters below the blank are about the text rules;
        // every other one is part of the line.
        if (c < ' ') {
            if (c == '\n')
                break;
            if (c == ctrl_z) {
                // The end of the file: nothing after it is read.
                input_ended = true;
                end_of_file = true;
                return line_end_of_file;
            }
            if (c == '\r') {
                // CR LF is one line feed; its LF may come only with the
                // next read.
                if (position == filled) {
                    if (refill()) {
                        position = 0;
                        filled = input_filled;
                    } else if (read_failed) {
                        return line_read_error;
                    }
                }
                if (position < filled && input_buffer[position] == '\n') {
                    position++;
                    break;
                }
            }
            if (c == 0)
                nul_seen = true;
        }
        if (used == max_line_length) {
            input_position = position;
            return line_too_long;
        }
        line[used++] = static_cast<char>(c);
    }
    input_position = position;
    line[used] = '\0';
    *length = used;
    return nul_seen ? line_nul_byte : line_read;
}

uint32_t current_line_number()
{
    return line_number;
}
