// An account of KEYS.TXT written from the format itself rather than from
// the compiler: for any bytes, whether they compile and to which KEYS.MAC,
// or which message the compiler must stop with.
#ifndef KEYCOMP_KEYS_TXT_MODEL_H
#define KEYCOMP_KEYS_TXT_MODEL_H

#include <string>

struct keys_txt_outcome {
    bool compiles = false;
    std::string mac;     // the whole of KEYS.MAC, when the file compiles
    std::string message; // otherwise the one message, without its line break
};

// What compiling `keys_txt` must give, as the rules of the format have it:
//   - The file ends at its first Ctrl-Z. CR LF reads as one line feed; a
//     CR not before a line feed is an ordinary character. Every line ends
//     with a line feed; what follows the last one forms no line, however
//     long it is and whatever it holds.
//   - Each line read, whatever it is, holds at most 253 characters before
//     its line feed ("Line too long"), and then no NUL ("NUL byte"); both
//     are told before what the line means.
//   - Between definitions a line of blanks and tabs only is skipped; any
//     other line is a header line: an optional modifier word (shift, alt,
//     ctrl, A to Z in either case) and then the key name, which must have
//     a code under the modifier ("Premature end of file" when no word
//     follows the modifier, else "Key not found <first> <key>"). A header
//     line that resolves but would open a 51st definition is "Too many
//     definitions".
//   - Inside a definition a line beginning with "}" closes it and adds the
//     text's NUL; any other line is text and adds itself and CR LF. Text
//     beyond 16384 bytes in all is "Keystroke buffer full" at the line
//     whose bytes do not fit (the closing line, for a NUL that does not).
//   - The input ending inside a definition is "Premature end of file".
// The limits' messages name the line, counted from 1.
keys_txt_outcome expected_outcome(const std::string &keys_txt);

#endif
