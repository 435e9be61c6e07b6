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

// The next byte without taking it, end_of_input or input_failed.
static int peek_byte()
{
    if (input_position == input_filled) {
        if (input_ended)
            return end_of_input;
        if (read_failed)
            return input_failed;
        int got = platform_read_input(input_buffer, sizeof input_buffer);
        if (got < 0) {
            read_failed = true;
            return input_failed;
        }
        input_position = 0;
        input_filled = static_cast<unsigned>(got);
        if (got == 0) {
            input_ended = true;
            return end_of_input;
        }
    }
    if (input_buffer[input_position] == ctrl_z) {
        input_ended = true;
        input_filled = input_position;
        return end_of_input;
    }
    return input_buffer[input_position];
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
