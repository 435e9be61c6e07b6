// The services the compiler needs from the system beneath it. Everything
// above this header is the same on every system; each system has its own
// implementation of it.
#ifndef KEYCOMP_PLATFORM_H
#define KEYCOMP_PLATFORM_H

// The one block of storage for the whole run; null when it cannot be had.
unsigned char *platform_reserve_block(unsigned size);

// The input file, read as raw bytes (the text rules are the reader's).
bool platform_open_input(const char *name);
// Bytes read (at most `size`), 0 at the end of the file, -1 on an error.
int platform_read_input(unsigned char *buffer, unsigned size);
void platform_close_input();

// The output file. Creating it begins a new content beside any existing
// file of that name; the existing file keeps its content until commit puts
// the new one in its place. After a failed write or commit, discard removes
// what create began and leaves any existing file as it was.
bool platform_create_output(const char *name);
bool platform_write_output(const void *bytes, unsigned size);
bool platform_commit_output();
void platform_discard_output();

// Text on the console. Each line feed goes out in the console's own form.
enum console_stream { standard_output, standard_error };
void platform_print(console_stream stream, const char *text, unsigned length);

[[noreturn]] void platform_exit(int status);

#endif
