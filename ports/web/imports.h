// What the program asks of the JavaScript that runs it: the page, which
// holds the files in memory, or Node, which has a directory. Each import is
// one call with numbers and addresses in the module's memory; file names
// and texts are bytes there.
#ifndef KEYCOMP_WEB_IMPORTS_H
#define KEYCOMP_WEB_IMPORTS_H

#define WEB_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))
#define WEB_EXPORT(name) __attribute__((export_name(#name)))

extern "C" {
// The console: stream 1 standard output, 2 standard error. 1 when all of
// it was taken.
WEB_IMPORT(print) int web_print(int stream, const char *bytes, unsigned length);

// The input file, by its NUL-ended name: 1 when it opened; a read gives
// the bytes it put at `buffer`, 0 at the end, -1 on an error.
WEB_IMPORT(input_open) int web_input_open(const char *name);
WEB_IMPORT(input_read) int web_input_read(unsigned char *buffer, unsigned size);
WEB_IMPORT(input_close) void web_input_close();

// The output file: a new content that takes the place of any file of that
// name only at commit; discard drops it. 1 on success.
WEB_IMPORT(output_create) int web_output_create(const char *name);
WEB_IMPORT(output_write) int web_output_write(const void *bytes, unsigned size);
WEB_IMPORT(output_commit) int web_output_commit();
WEB_IMPORT(output_discard) void web_output_discard();

// Ends the run with `status`: the JavaScript side throws, so this never
// returns and the module is not used again.
WEB_IMPORT(exit) void web_exit(int status);
}

#endif
