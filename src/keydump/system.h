// What of keydump differs from one system to another, each system's in a
// file of its own that the build chooses: the help's words and the
// switches of the command line (posix_syntax.cpp, windows_syntax.cpp,
// dos_syntax.cpp), and what a small DOS program has no room for (hosted.cpp
// on POSIX and Windows, dos_syntax.cpp on DOS).
#ifndef KEYCOMP_KEYDUMP_SYSTEM_H
#define KEYCOMP_KEYDUMP_SYSTEM_H

#include <stdint.h>

#include "program/message.h"

// The help after the usage lines: what keydump does, then its options.
extern const char keydump_help_intro[];
extern const char keydump_help_options[];

// The word of the command line that keydump reads: the long option of a
// switch as the system's users type it ("/M" for "--map" on DOS and
// Windows), the word itself when it is no switch, and null for a switch
// that keydump lacks.
const char *keydump_option(const char *word);

// An empty message, in the room the system gives the one message of a
// run, and its print as a line on standard error.
message keydump_message();
void keydump_print_message(message &m);

// Whether a file that the KEYS.MAC check refused is plainly a KEYS.TXT,
// for the message that says to compile it; never, where there is no room
// for the key name lookup that this takes.
bool looks_like_keys_text(const unsigned char *bytes, uint32_t size);

#endif
