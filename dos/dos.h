// Calls of the DOS function interrupt (INT 21h) for programs built as a
// flat .COM image: code, data and stack in one 64 KB segment, with CS, DS,
// ES and SS all the segment of the program segment prefix.
#ifndef KEYCOMP_DOS_H
#define KEYCOMP_DOS_H

#include <stdint.h>

// Calls DOS function AH with AL, BX, CX and DX: AX on return, or -1 when
// DOS reports a failure (carry set).
int32_t dos_call(uint16_t ax, uint16_t bx, uint16_t cx, const void *dx);

// The segment of the program segment prefix, which is also the segment
// of everything the program addresses.
uint16_t dos_program_segment();

// The paragraphs from the program segment prefix to the end of the stack:
// the memory the program itself needs.
extern const char dos_program_paragraphs[];

// Each program's own: called by the start when the memory DOS gave the
// program does not reach the end of its stack. It runs on the stack DOS set
// up, before the zeroed data is cleared, and ends the program.
extern "C" [[noreturn]] void dos_too_little_memory();

#endif
