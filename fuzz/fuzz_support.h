// What the fuzz targets share: how a finding is reported, an account of
// KEYS.MAC written from the file format itself rather than from keydump's
// checker, and the round trip of a well-formed file through its dump and
// the compiler.
#ifndef KEYCOMP_FUZZ_SUPPORT_H
#define KEYCOMP_FUZZ_SUPPORT_H

#include <stddef.h>

#include <string>

#include "core/macro_check.h"

// Prints what is wrong and the first bytes of `detail`, then aborts: the
// fuzzer keeps the input that led here.
[[noreturn]] void finding(const char *what, const std::string &detail);

// The 16-bit little-endian value at `at`.
unsigned read16(const std::string &bytes, size_t at);

// True when some key gives `code` alone or with a modifier, as the
// keyboard's codes have it (tests/cases/keyboard_codes.py), not the
// compiler's table.
bool is_key_code(unsigned code);

// The first rule of the layout that `mac` breaks, or null: N entries of
// key codes that some key gives, the 16-bit 0 at 4*N, N <= 50, a
// text area of at most 16384 bytes that is empty only when N is 0, text
// offsets that begin at 0, strictly increase and lie inside the text area,
// and every text ending in CR LF and its NUL (or its NUL alone).
const char *macro_layout_fault(const std::string &mac);

// Of a file that holds to the layout: the first text line that KEYS.TXT
// cannot say (one that begins with "}", holds a NUL, a line feed or a
// Ctrl-Z, or has more than 253 characters), or null.
const char *keys_text_form_fault(const std::string &mac);

// Either of the two: what keycomp can never write.
const char *macro_file_fault(const std::string &mac);

// The KEYS.TXT that keydump writes for `layout`, which passed both of its
// checks; compiled again in memory it must give the same bytes.
void check_dump_compiles_back(const macro_layout &layout);

#endif
