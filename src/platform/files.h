// Files: the one input that a program reads and the one output that it
// writes. Each system has its own implementation of these services; every
// program above them is the same on every system.
#ifndef KEYCOMP_PLATFORM_FILES_H
#define KEYCOMP_PLATFORM_FILES_H

// The input file, read as raw bytes (any text rules are the reader's). A
// name that leads to a directory does not open.
bool platform_open_input(const char *name);
// Only the player (src/keyplay) calls the next two, so only a system it
// runs on defines them: DOS, and the tests' platform in memory.
// Whether the input that platform_open_input opened is a device (the
// console, a printer, the clock; a terminal or a pipe) rather than a file:
// reading it may wait for ever for an end that never comes.
bool platform_input_is_device();
// The name of the file that `name` leads to in full, from the root (and the
// drive, where the system has drives), NUL-ended in `full`, which holds
// `size` bytes; `name` itself (cut to fit) where that cannot be said.
void platform_full_name(const char *name, char *full, unsigned size);
// Standard input in its place, read the same way.
void platform_use_standard_input();
// Bytes read (at most `size`), 0 at the end of the file, -1 on an error.
int platform_read_input(unsigned char *buffer, unsigned size);
void platform_close_input();
// Why the last open or read of the input failed, in the system's words
// ("No such file or directory").
const char *platform_input_error();

// The output file. Creating it begins a new content beside any existing
// file of that name; the existing file keeps its content until commit puts
// the new one in its place. After a failed write or commit, discard removes
// what create began and leaves any existing file as it was: true when it
// is. Only where the system had to write over the existing file can it be
// false: even putting the old content back failed.
bool platform_create_output(const char *name);
bool platform_write_output(const void *bytes, unsigned size);
bool platform_commit_output();
bool platform_discard_output();

#endif
