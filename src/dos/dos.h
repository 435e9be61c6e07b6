// Calls of the DOS function interrupt (INT 21h) for programs built as a
// flat .COM image: code, data and stack in one 64 KB segment, with CS, DS,
// ES and SS all the segment of the program segment prefix.
#ifndef KEYCOMP_DOS_H
#define KEYCOMP_DOS_H

#include <stdint.h>

// The DOS functions the programs use, as the value of AX (function in AH,
// subfunction in AL).
enum : uint16_t {
    dos_set_vector_call = 0x2500,
    dos_keep = 0x3100,
    dos_get_vector_call = 0x3500,
    dos_create = 0x3C00,
    dos_open_read = 0x3D00,
    dos_close = 0x3E00,
    dos_read = 0x3F00,
    dos_write = 0x4000,
    dos_delete = 0x4100,
    dos_get_attributes = 0x4300,
    dos_set_attributes = 0x4301,
    dos_device_information = 0x4400,
    dos_duplicate = 0x4500,
    dos_force_duplicate = 0x4600,
    dos_allocate = 0x4800,
    dos_free = 0x4900,
    dos_resize = 0x4A00,
    dos_execute = 0x4B00,
    dos_exit = 0x4C00,
    dos_exit_status = 0x4D00,
    dos_list_of_lists = 0x5200,
    dos_rename = 0x5600,
    dos_full_name = 0x6000, // DOS 3 and later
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

// The words of the command tail as a hosted program's main gets them:
// argv[0] is `name`, argv[argc] is null; at most `most` entries with the
// null (src/dos/arguments.cpp).
int dos_arguments(const char *name, char **argv, int most);

// The paragraphs from the program segment prefix to the end of the stack:
// the memory the program itself needs.
extern const char dos_program_paragraphs[];

// In far_memory.cpp, for the programs that stay resident or look at what
// stays: words and bytes in another segment, interrupt vectors, blocks.
uint16_t dos_read_far(uint16_t segment, uint16_t offset);
void dos_write_far(uint16_t segment, uint16_t offset, uint16_t value);
// Copies `count` bytes from the program's own segment to another one.
void dos_copy_far(uint16_t segment, uint16_t to, const void *from, uint16_t count);
constexpr uint8_t dos_keyboard_vector = 0x16;
void dos_get_vector(uint8_t vector, uint16_t *segment, uint16_t *offset);
void dos_set_vector(uint8_t vector, uint16_t segment, uint16_t offset);
void dos_free_block(uint16_t segment);
// The largest block DOS could give now, in paragraphs.
uint16_t dos_largest_free();

// Each program's own: the message the start prints, with CR LF, on standard
// error when the memory DOS gave the program does not reach the end of its
// stack; the program then ends with exit status 1. Nothing beyond the
// image is touched before. A string ended by a NUL, in the section of
// string constants, so that it is one with a literal of the same text.
extern "C" const char dos_too_little_memory_message[];

// Defines the message above, in a source file of the program.
#define DOS_TOO_LITTLE_MEMORY_MESSAGE(text)                                                        \
    asm(".section .rodata.str1.1, \"aMS\", @progbits, 1\n\t"                                       \
        ".globl dos_too_little_memory_message\n"                                                   \
        "dos_too_little_memory_message:\n\t"                                                       \
        ".asciz \"" text "\"\n\t"                                                                  \
        ".text")

// Gives the program a stack of `bytes` instead of com.ld's 2,048, in a
// source file of the program.
#define DOS_STACK_SIZE(bytes)                                                                      \
    asm(".globl dos_stack_size\n\t"                                                                \
        ".set dos_stack_size, " #bytes)

#endif
