#include "keys_text.h"

#include "core/macro_format.h"
#include "platform/files.h"

// Raw bytes of KEYS.TXT in large reads: a read as large as the text area
// of KEYS.MAC, so that the largest file that compiles, its text and the
// headers and line ends around it, takes only a few. A line is handed out
// where it lies in the buffer: the start of a line that a read ends inside
// moves to the front of the buffer before the next read, so that every
// line is whole once its line feed is found. A line feed always stands
// after the bytes at hand, so that the search for the next one needs no
// bound: finding that one means reading more. The byte before the buffer
// is never a CR, nor is the byte before any later line (the line feed of
// the line before, or the NUL that ended it). One byte more at the end
// holds the stop of a search of a read.
static constexpr unsigned input_buffer_size = text_area_size;
static unsigned char input_storage[1 + input_buffer_size + 1];
static unsigned char *const input_buffer = input_storage + 1;

keys_text_input keys_text;

void begin_reading()
{
    keys_text.next = input_buffer;
    keys_text.end = input_buffer;
    *keys_text.end = '\n';
    keys_text.nul_read = false;
    keys_text.ended = false;
    keys_text.line_number = 0;
}

// Reads more after the bytes at hand, which hold no line feed. They begin
// the line being read and move to the front; of a start longer than a line
// can hold only as much is kept as still makes the line too long, whatever
// it ends with. Gives line_read after a read (none of its bytes are at hand
// when it begins with a Ctrl-Z), line_end_of_file at the end of the input,
// line_read_error after a failed read. After either of these nothing more
// is read. Called once a read at most: out of the way of the lines.
[[gnu::cold]] line_status read_more()
{
    if (keys_text.ended)
        return line_end_of_file;
    unsigned kept = static_cast<unsigned>(keys_text.end - keys_text.next);
    if (kept > line_buffer_size)
        kept = line_buffer_size;
    // The start moves towards the front: the two may overlap.
    __builtin_memmove(input_buffer, keys_text.next, kept);
    keys_text.next = input_buffer;
    unsigned char *fresh = input_buffer + kept;
    keys_text.end = fresh;
    *fresh = '\n';
    int got = platform_read_input(fresh, input_buffer_size - kept);
    if (got <= 0) {
        keys_text.ended = true;
        return got < 0 ? line_read_error : line_end_of_file;
    }
    // A Ctrl-Z ends the file: neither it nor anything after it is read. One
    // search of the read stops at the first Ctrl-Z or NUL, whichever comes
    // first, or at the Ctrl-Z put after the read; only a NUL before any
    // Ctrl-Z takes a second search.
    unsigned char *after = fresh + got;
    *after = ctrl_z;
    auto *stop = reinterpret_cast<unsigned char *>(
        __builtin_strchr(reinterpret_cast<char *>(fresh), ctrl_z));
    if (stop == nullptr) {
        keys_text.nul_read = true;
        stop = static_cast<unsigned char *>(
            __builtin_memchr(fresh, ctrl_z, static_cast<unsigned>(got)));
        if (stop == nullptr)
            stop = after;
    }
    if (stop != after)
        keys_text.ended = true;
    keys_text.end = stop;
    *stop = '\n';
    return line_read;
}

uint32_t current_line_number()
{
    return keys_text.line_number;
}
