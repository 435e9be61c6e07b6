// Calls of the DOS function interrupt (INT 21h) for programs built as a
// flat .COM image: code, data and stack in one 64 KB segment, with CS, DS,
// ES and SS all the segment of the program segment prefix.
#ifndef KEYCOMP_DOS_H
#define KEYCOMP_DOS_H

#include <stdint.h>

#include "bios.h"
#include "dos_functions.h"

// The DOS functions the programs use, as the value of AX (function in AH,
// subfunction in AL).
enum : uint16_t {
    dos_set_vector_call = DOS_SET_VECTOR << 8,
    dos_keep = DOS_KEEP << 8,
    dos_get_vector_call = DOS_GET_VECTOR << 8,
    dos_create = DOS_CREATE << 8,
    dos_open_read = DOS_OPEN << 8,
    dos_close = DOS_CLOSE << 8,
    dos_read = DOS_READ << 8,
    dos_write = DOS_WRITE << 8,
    dos_delete = DOS_DELETE << 8,
    dos_get_attributes = DOS_ATTRIBUTES << 8,
    dos_set_attributes = DOS_ATTRIBUTES << 8 | 1,
    dos_device_information = DOS_DEVICE_CONTROL << 8,
    dos_duplicate = DOS_DUPLICATE << 8,
    dos_force_duplicate = DOS_FORCE_DUPLICATE << 8,
    dos_allocate = DOS_ALLOCATE << 8,
    dos_free = DOS_FREE << 8,
    dos_resize = DOS_RESIZE << 8,
    dos_execute = DOS_EXECUTE << 8,
    dos_exit = DOS_EXIT << 8,
    dos_exit_status = DOS_EXIT_STATUS << 8,
    dos_rename = DOS_RENAME << 8,
    dos_full_name = DOS_FULL_NAME << 8,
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

#endif
