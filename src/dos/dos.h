// Calls of the DOS function interrupt (INT 21h) for programs built as a
// flat .COM image: code, data and stack in one 64 KB segment, with CS, DS,
// ES and SS all the segment of the program segment prefix.
#ifndef KEYCOMP_DOS_H
#define KEYCOMP_DOS_H

#include <stdint.h>

// The DOS functions the programs use, as the value of AX (function in AH,
// subfunction in AL).
enum : uint16_t {
    dos_create = 0x3C00,
    dos_open_read = 0x3D00,
    dos_close = 0x3E00,
    dos_read = 0x3F00,
    dos_write = 0x4000,
    dos_delete = 0x4100,
    dos_get_attributes = 0x4300,
    dos_set_attributes = 0x4301,
    dos_duplicate = 0x4500,
    dos_force_duplicate = 0x4600,
    dos_allocate = 0x4800,
    dos_free = 0x4900,
    dos_resize = 0x4A00,
    dos_execute = 0x4B00,
    dos_exit = 0x4C00,
    dos_exit_status = 0x4D00,
    dos_rename = 0x5600,
};

// Calls DOS function AH with AL, BX, CX and DX: AX on return, or -1 when
// DOS reports a failure (carry set).
int32_t dos_call(uint16_t ax, uint16_t bx, uint16_t cx, const void *dx);

// Writes all `size` bytes to a handle. A write of 0 bytes would cut a file
// short at its position, so none is made.
inline bool dos_write_all(uint16_t handle, const void *bytes, unsigned size)
{
    return size == 0 || dos_call(dos_write, handle, static_cast<uint16_t>(size), bytes) ==
                            static_cast<int32_t>(size);
}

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
