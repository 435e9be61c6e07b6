#include "keys_text.h"

#include "platform/files.h"

// Raw bytes of KEYS.TXT in large reads: the largest file that compiles
// takes only a few. A line is handed out where it lies in the buffer: the
// start of a line that a read ends inside moves to the front of the buffer
// before the next read, so that every line is whole once its line feed is
// found. The byte before the buffer is never a CR, nor is the byte before
// any later line (the line feed of the line before, or the NUL that ended
// it): the CR before a line feed is looked for without asking whether the
// line is empty.
static unsigned char input_storage[1 + 16384];
static unsigned char *const input_buffer = input_storage + 1;
static constexpr unsigned input_buffer_size = sizeof input_storage - 1;
static unsigned char *input_next; // the first byte not yet taken
static unsigned char *input_end;  // after the last byte at hand
static bool input_ended;          // the platform reported the end, or a Ctrl-Z was met
static bool nul_read;             // a NUL has been read
static uint32_t line_number;      // of the line last read or being read

void begin_reading()
{
    input_next = input_buffer;
    input_end = input_buffer;
    input_ended = false;
    nul_read = false;
    line_number = 0;
}

// Reads more after the bytes at hand, which hold no line feed. They begin
// the line being read and move to the front, front to back; of a start
// longer than a line can hold only as much is kept as still makes the line
// too long, whatever it ends with. Gives line_read after a read (none of
// its bytes are at hand when it begins with a Ctrl-Z), line_end_of_file at
// the end of the input, line_read_error after a failed read. After either
// of these nothing more is read. Called once a read at most: out of the
// way of the lines.
[[gnu::cold]] static line_status read_more()
{
    if (input_ended)
        return line_end_of_file;
    unsigned kept = static_cast<unsigned>(input_end - input_next);
    if (kept > line_buffer_size)
        kept = line_buffer_size;
    for (unsigned i = 0; i < kept; i++)
        input_buffer[i] = input_next[i];
    input_next = input_buffer;
    unsigned char *fresh = input_buffer + kept;
    input_end = fresh;
    int got = platform_read_input(fresh, input_buffer_size - kept);
    if (got <= 0) {
        input_ended = true;
        return got < 0 ? line_read_error : line_end_of_file;
    }
    // A Ctrl-Z ends the file: neither it nor anything after it is read.
    const void *ctrl_z_at = __builtin_memchr(fresh, ctrl_z, static_cast<unsigned>(got));
    if (ctrl_z_at != nullptr) {
        got = static_cast<int>(static_cast<const unsigned char *>(ctrl_z_at) - fresh);
        input_ended = true;
    }
    // One search of each read spares one in every line.
    if (__builtin_memchr(fresh, '\0', static_cast<unsigned>(got)) != nullptr)
        nul_read = true;
    input_end += got;
    return line_read;
}

// The line feed that ends the line being read, or null when the input ends
// before it (with the status in `status`).
static unsigned char *find_line_feed(line_status *status)
{
    for (;;) {
        void *line_feed =
            __builtin_memchr(input_next, '\n', static_cast<unsigned>(input_end - input_next));
        if (line_feed != nullptr)
            return static_cast<unsigned char *>(line_feed);
        // When the input ends before a line feed, what was read of this
        // line is no line. Once ended, it stays so.
        *status = read_more();
        if (*status != line_read)
            return nullptr;
    }
}

line_status read_line(const char **line, unsigned *length)
{
    line_number++;
    line_status status = line_read;
    unsigned char *line_feed = find_line_feed(&status);
    if (line_feed == nullptr)
        return status;
    unsigned char *start = input_next;
    input_next = line_feed + 1;
    // CR LF is one line feed; every other CR is an ordinary character.
    unsigned char *end = line_feed;
    if (end[-1] == '\r')
        end--;
    unsigned kept = static_cast<unsigned>(end - start);
    if (kept > max_line_length)
        return line_too_long;
    // Only a line within the limit is looked at for a NUL.
    if (nul_read && __builtin_memchr(start, '\0', kept) != nullptr)
        return line_nul_byte;
    // The line ends where its CR or line feed stood.
    *end = '\0';
    *line = reinterpret_cast<const char *>(start);
    *length = kept;
    return line_read;
}

uint32_t current_line_number()
{
    return line_number;
}
