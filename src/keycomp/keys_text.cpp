#include "keys_text.h"

#include "platform/files.h"

// Raw bytes of KEYS.TXT in large reads: the largest file that compiles
// takes only a few.
static unsigned char input_buffer[16384];
static const unsigned char *input_next; // the first byte not yet taken
static unsigned input_left;             // bytes at hand from there
static bool input_ended;                // the platform reported the end, or a Ctrl-Z was met
static uint32_t line_number;            // of the line last read or being read

void begin_reading()
{
    input_left = 0;
    input_ended = false;
    line_number = 0;
}

// Refills the buffer once all of it has been taken: line_read after a read
// (none of its bytes are at hand when it begins with a Ctrl-Z; the next
// call then gives the end), line_end_of_file at the end of the input,
// line_read_error after a failed read. After either of these nothing more
// is read.
static line_status refill()
{
    if (input_ended)
        return line_end_of_file;
    int got = platform_read_input(input_buffer, sizeof input_buffer);
    if (got <= 0) {
        input_ended = true;
        return got < 0 ? line_read_error : line_end_of_file;
    }
    input_next = input_buffer;
    input_left = static_cast<unsigned>(got);
    // A Ctrl-Z ends the file: neither it nor anything after it is read.
    const void *ctrl_z_at = __builtin_memchr(input_buffer, ctrl_z, input_left);
    if (ctrl_z_at != nullptr) {
        input_left =
            static_cast<unsigned>(static_cast<const unsigned char *>(ctrl_z_at) - input_buffer);
        input_ended = true;
    }
    return line_read;
}

line_status read_line(char *line, unsigned *length)
{
    line_number++;
    // The characters of the line while they fit in `line`; once more have
    // come, line_buffer_size: the line is too long whatever it ends with.
    unsigned kept = 0;
    for (;;) {
        // When the input ends before a line feed, what was read of this
        // line is no line. Once ended, it stays so.
        while (input_left == 0) {
            line_status refilled = refill();
            if (refilled != line_read)
                return refilled;
        }
        // The bytes at hand up to the line feed, or all of them when it
        // comes only with a later read.
        const unsigned char *start = input_next;
        unsigned span = input_left;
        const void *line_feed = __builtin_memchr(start, '\n', span);
        if (line_feed != nullptr)
            span = static_cast<unsigned>(static_cast<const unsigned char *>(line_feed) - start);
        if (kept + span < line_buffer_size) {
            __builtin_memcpy(line + kept, start, span);
            kept += span;
        } else {
            kept = line_buffer_size;
        }
        input_next += span;
        input_left -= span;
        if (line_feed != nullptr) {
            input_next++;
            input_left--;
            break;
        }
    }
    if (kept == line_buffer_size)
        return line_too_long;
    // CR LF is one line feed; its CR may have come with the read before.
    // Every other CR is an ordinary character.
    if (kept > 0 && line[kept - 1] == '\r')
        kept--;
    if (kept > max_line_length)
        return line_too_long;
    // Only a line within the limit is looked at for a NUL.
    if (__builtin_memchr(line, '\0', kept) != nullptr)
        return line_nul_byte;
    line[kept] = '\0';
    *length = kept;
    return line_read;
}

uint32_t current_line_number()
{
    return line_number;
}
