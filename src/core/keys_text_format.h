// The rules of KEYS.TXT's lines and header lines, the one account that the
// compiler, the hints of the page and keydump's recognition of a KEYS.TXT
// read the file by, and that the dump, which writes KEYS.TXT back, keeps:
// - CR LF is read as one line feed; a CR not followed by LF is an ordinary
//   character; a bare LF ends a line as CR LF does.
// - Ctrl-Z (byte 26) ends the file: neither it nor anything after it is read.
// - A line is the characters up to its line feed. Characters after the last
//   line feed form no line, however many there are.
// - A line holds at most max_line_length characters and no NUL byte.
// - The words of a line are split at blanks and tabs only. A header line is
//   an optional modifier word and the key name; the rest of it is a remark.
//   A line of blanks only (or none) is no header but a blank line.
// - Inside a definition, a line that begins with a } closes it.
#ifndef KEYCOMP_KEYS_TEXT_FORMAT_H
#define KEYCOMP_KEYS_TEXT_FORMAT_H

#include <stdint.h>

#include "key_codes.h"

// A line holds at most this many characters before its line feed.
constexpr unsigned max_line_length = 253;

// Ctrl-Z ends the file: neither it nor anything after it is read.
constexpr unsigned char ctrl_z = 26;

// A line that begins with it closes a definition.
constexpr char closing_brace = '}';

// The characters that stand between the words of a line.
constexpr bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// The number of characters of the line that begins at `start` and ends
// with the line feed at `line_feed`: the CR of a CR LF is not counted.
inline unsigned line_length(const unsigned char *start, const unsigned char *line_feed)
{
    if (line_feed != start && line_feed[-1] == '\r')
        line_feed--;
    return static_cast<unsigned>(line_feed - start);
}

// What a reader gives for a line.
enum line_status {
    line_read,        // a whole line, without its line feed
    line_end_of_file, // the input ended before a line feed; stays so
    line_too_long,    // more than max_line_length characters before the line feed
    line_nul_byte,    // the line holds a NUL byte
    line_read_error,  // the platform could not read the input
};

// line_too_long or line_nul_byte for a line of `length` characters at
// `start` that breaks a limit, line_read for one that keeps them. A line
// too long is not looked at for a NUL.
line_status check_line(const unsigned char *start, unsigned length);

// A file of KEYS.TXT whole in memory, read line by line.
struct keys_text_lines {
    const unsigned char *next; // the start of the next line
    const unsigned char *end;  // the end of the file: its first Ctrl-Z, or after its last byte
};

// The lines of the `size` bytes at `bytes`.
keys_text_lines lines_of(const unsigned char *bytes, uint32_t size);

// A line of the file, without its line end.
struct text_line {
    const char *start;
    unsigned length;
};

// Takes the next line, true when there is one; false when no line feed
// stands before the end of the file: the characters from lines->next to
// lines->end then form no line.
bool take_line(keys_text_lines *lines, text_line *line);

// A line that closes the definition it stands in.
inline bool is_closing_line(const char *line, unsigned length)
{
    return length != 0 && line[0] == closing_brace;
}

struct text_word {
    const char *start;
    unsigned length; // 0: the line holds no more words
};

// The word at or after `*at` in a line that ends at `end`, which it moves
// `*at` past; where the line has no more words, one of length 0 at its end.
text_word next_word(const char **at, const char *end);

// A header line taken apart into the words keycomp reads of it.
struct header_words {
    text_word first;    // length 0: a blank line
    modifier mod;       // the modifier the first word names, modifier_none if none
    text_word key_name; // the first word, or the word after the modifier word;
                        // length 0 when no word follows the modifier word.
                        // What follows it is a remark.
};

// Takes apart the header line of `length` characters at `line`.
void split_header(const char *line, unsigned length, header_words *words);

#endif
