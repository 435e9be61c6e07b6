// The byte searches and the move that the programs' code asks for, where
// the system's C library lacks them (ports/<platform>/byte_search.cpp):
// memchr, strchr and memmove, which the compiler's builtins
// (__builtin_memchr, __builtin_strchr, __builtin_memmove) may call, and the
// search without a bound below. A system whose C library has them all
// (POSIX) brings none.
#ifndef KEYCOMP_PLATFORM_BYTE_SEARCH_H
#define KEYCOMP_PLATFORM_BYTE_SEARCH_H

// The first byte `value` at or after `bytes`, which must come to one: the C
// library's search without a bound where it has one, the platform's own
// where it has not.
extern "C" void *find_byte_unbounded(const void *bytes, int value) __asm__("rawmemchr");

#endif
