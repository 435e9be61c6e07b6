// The characters of KEYS.TXT that its reader and the dump, which writes
// KEYS.TXT back, must agree on.
#ifndef KEYCOMP_KEYS_TEXT_FORMAT_H
#define KEYCOMP_KEYS_TEXT_FORMAT_H

// A line holds at most this many characters before its line feed.
constexpr unsigned max_line_length = 253;

// Ctrl-Z ends the file: neither it nor anything after it is read.
constexpr unsigned char ctrl_z = 26;

// A line that begins with it closes a definition.
constexpr char closing_brace = '}';

#endif
