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
#include "key_name_table.h"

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
// with the line feed at `line_feed`: the CR of a CR LF is not counted. The
// byte before `start` must be readable and no CR, as the line feed of the
// line before is: a reader that keeps such a byte before its buffer reads
// each line with no more than this.
inline unsigned line_length_after_line_end(const unsigned char *start,
                                           const unsigned char *line_feed)
{
    return static_cast<unsigned>(line_feed - start) - (line_feed[-1] == '\r' ? 1 : 0);
}

// The same for a line that may begin where the bytes do.
inline unsigned line_length(const unsigned char *start, const unsigned char *line_feed)
{
    return line_feed == start ? 0 : line_length_after_line_end(start, line_feed);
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

// A line that closes the definition it stands in. `line` points at its
// first character or, for an empty line, at what ends it (its CR or line
// feed, or the NUL that a reader put in their place): never a }.
inline bool is_closing_line(const char *line)
{
    return line[0] == closing_brace;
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

// The first character at or after `c` that is not blank, or `end`.
inline const char *skip_blanks(const char *c, const char *end)
{
    while (c != end && is_blank(*c))
        c++;
    return c;
}

// The end of the word that begins at `c`: the first blank after it, or `end`.
inline const char *skip_word(const char *c, const char *end)
{
    while (c != end && !is_blank(*c))
        c++;
    return c;
}

// Takes apart the header line of `length` characters at `line`: the key
// name is read after the first word only when that names a modifier.
// Inline: the compiler takes apart every line between its definitions.
inline void split_header(const char *line, unsigned length, header_words *words)
{
    const char *end = line + length;
    const char *start = skip_blanks(line, end);
    const char *after = skip_word(start, end);
    auto first_length = static_cast<unsigned>(after - start);
    words->first = text_word{start, first_length};
    words->mod = first_length != 0 ? find_modifier(start, first_length) : modifier_none;
    if (words->mod != modifier_none) {
        start = skip_blanks(after, end);
        after = skip_word(start, end);
    }
    words->key_name = text_word{start, static_cast<unsigned>(after - start)};
}

#endif
