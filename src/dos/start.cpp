// The start of a .COM program and its one way into DOS.
//
// DOS loads the image at offset 0x100 of a segment that it gives the whole
// of the largest free block, points all segment registers at it and jumps
// to 0x100. The image holds code and initialised data only; the zeroed
// data and the stack follow it (see com.ld). Before any C++ runs, the
// start checks that the block reaches the end of the stack, moves the
// stack there, clears the zeroed data and the direction flag, and then
// calls main; what main returns is the exit status. When the block is too
// small, it calls dos_too_little_memory instead.
#include "dos.h"

int main();

asm(R"(
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    # The word at offset 2 of the program segment prefix is the segment
    # just past the memory DOS gave the program.
    movw    2, %ax
    movw    %cs, %bx
    subw    %bx, %ax
    cmpw    $dos_program_paragraphs, %ax
    jb      1f
    movl    $dos_stack_top, %esp
    cld
    xorl    %eax, %eax
    movl    $dos_zeroed_start, %edi
    movl    $dos_zeroed_end, %ecx
    subl    %edi, %ecx
    rep stosb
    calll   main
    movb    $0x4c, %ah
    int     $0x21
    # Too little memory for the program itself: the program says so on the
    # stack DOS set up, at the top of what it gave.
1:  movzwl  %sp, %esp
    cld
    calll   dos_too_little_memory
    .text
)");

int32_t dos_call(uint16_t ax, uint16_t bx, uint16_t cx, const void *dx)
{
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "+b"(bx), "+c"(cx) : "d"(dx) : "memory");
    return failed ? -1 : ax;
}

uint16_t dos_program_segment()
{
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}
