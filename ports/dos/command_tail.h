// The words of a DOS command tail, as a hosted program's main gets its
// arguments.
//
// DOS hands a program the command tail alone, in its program segment
// prefix: its length at offset 0x80 and its text after it, ended by a CR.
// Words are separated by blanks and tabs, and a "/" after the start of a
// word begins the next one, as DOS users type switches ("KEYDUMP/M",
// "KEYS.MAC/U").
#ifndef KEYCOMP_DOS_COMMAND_TAIL_H
#define KEYCOMP_DOS_COMMAND_TAIL_H

// Splits the `length` bytes at `tail`, up to a CR if one comes first, into
// at most `most` words: each is copied to `words`, ended by a NUL, and
// `word[i]` points at the i-th. `words` needs room for twice `length`
// bytes. The number of words.
int split_command_tail(const char *tail, unsigned length, char *words, char **word, int most);

#endif
