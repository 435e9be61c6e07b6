// The console: standard output and standard error.
#ifndef KEYCOMP_PLATFORM_CONSOLE_H
#define KEYCOMP_PLATFORM_CONSOLE_H

enum console_stream { standard_output, standard_error };

// Writes text; each line feed goes out in the console's own form. False
// when not all of it could be written.
bool platform_print(console_stream stream, const char *text, unsigned length);

// Writes bytes exactly as they are, for output that is itself a file (a
// KEYS.TXT on standard output). False when not all of it could be written.
bool platform_write_raw(console_stream stream, const char *bytes, unsigned length);

// Why the last print or raw write failed, in the system's words.
const char *platform_console_error();

// Whether text in colour can go to the stream: it is a terminal that takes
// colour escape sequences, and the user has not asked for no colour.
bool platform_colour_wanted(console_stream stream);

#endif
