// The start of a .COM program and its one way into DOS.
//
// The programs are 386 code. The first instructions find out, in
// instructions every 8086 runs, whether the processor is a 386 or later:
// only there can the flags' I/O privilege and nested-task bits (12 to 14)
// be set in real mode; an 8086 or 80186 always reads bits 12 to 15 as set,
// a 286 as clear. On an older processor the program says that it needs a
// 386 and ends with exit status 1. The build disassembles everything from
// _start to dos_cpu_checked and refuses any instruction an 8086 lacks.
//
// DOS loads the image at offset 0x100 of a segment that it gives the whole
// of the largest free block, points all segment registers at it and jumps
// to 0x100. The image holds code and initialised data only; the zeroed
// data and the stack follow it (see com.ld). Before any C++ runs, the
// start checks that the block reaches the end of the stack, moves the
// stack there, clears the zeroed data and the direction flag, and then
// calls main(argc, argv) (registers EAX and EDX), with the words of the
// command tail for a program that reads its command line (arguments.cpp)
// and with none for one that does not; what main returns is the exit
// status. When the block is too small, it prints the program's message
// (DOS_MEMORY_MESSAGE, given by dos_program) instead and ends with exit
// status 1.
#include "dos.h"

#ifndef DOS_MEMORY_MESSAGE
#error "DOS_MEMORY_MESSAGE is the program's, given by dos_program"
#endif

// A string ended by a NUL, in the section of string constants, so that it
// is one with a literal of the same text.
asm(".section .rodata.str1.1, \"aMS\", @progbits, 1\n"
    "dos_too_little_memory_message:\n\t"
    ".asciz \"" DOS_MEMORY_MESSAGE "\"\n\t"
    ".text");

// A number of dos_functions.h as a symbol of the assembly below.
#define NUMBER_TEXT(number) #number
#define VALUE_TEXT(macro) NUMBER_TEXT(macro)
#define ASM_NUMBER(name) "\t.set " #name ", " VALUE_TEXT(name) "\n"

#ifdef DOS_COMMAND_LINE
// main's arguments: dos_arguments gives argc and fills dos_argv.
#define DOS_MAIN_ARGUMENTS "calll dos_arguments\n\tmovl $dos_argv, %edx\n\t"
#else
// No words: argc 0, and argv holds only the null that ends it.
char *dos_no_arguments[1] __asm__("dos_no_arguments");
#define DOS_MAIN_ARGUMENTS "xorl %eax, %eax\n\tmovl $dos_no_arguments, %edx\n\t"
#endif

asm(ASM_NUMBER(DOS_INTERRUPT) ASM_NUMBER(DOS_EXIT) ASM_NUMBER(DOS_WRITE)
        ASM_NUMBER(DOS_EXIT_FAILURE) ASM_NUMBER(STANDARD_ERROR) ASM_NUMBER(MEMORY_END_FIELD)
    // The flags' I/O privilege and nested-task bits, and bits 12 to 15,
    // as they lie in AH; the line end of a message.
    "\t.set FLAGS_386, 0x70\n"
    "\t.set FLAGS_HIGH, 0xF0\n"
    "\t.set CR_LF_SIZE, 2\n");

asm(R"(
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    .code16
    pushfw
    movb    $FLAGS_386, %ah
    pushw   %ax
    popfw
    pushfw
    popw    %ax
    popfw
    # 386: 0x70 (0x40 in virtual 8086 mode, where the privilege level
    # stays); 286: 0; 8086: 0xf0.
    andb    $FLAGS_HIGH, %ah
    jg      dos_cpu_checked
    movw    $dos_cpu_message, %dx
    movw    $dos_cpu_message_end - dos_cpu_message, %cx
    # The message at DX, CX bytes long, on standard error; exit status 1.
dos_fail:
    call    dos_write_error
    movw    $(DOS_EXIT << 8 | DOS_EXIT_FAILURE), %ax
    int     $DOS_INTERRUPT
dos_write_error:
    movb    $DOS_WRITE, %ah
    movw    $STANDARD_ERROR, %bx
    int     $DOS_INTERRUPT
    ret
    .globl dos_cpu_checked
dos_cpu_checked:
    .code16gcc
    # The word of the program segment prefix that is the segment just
    # past the memory DOS gave the program.
    movw    MEMORY_END_FIELD, %ax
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
)" DOS_MAIN_ARGUMENTS R"(
    calll   main
    movb    $DOS_EXIT, %ah
    int     $DOS_INTERRUPT
    # Too little memory for the program itself: nothing beyond the image
    # is touched.
    # The message is a string of the program's, ended by a NUL; CR LF
    # follows it.
    .code16
1:  movw    $dos_too_little_memory_message, %dx
    movw    %dx, %di
    movw    $-1, %cx
    xorb    %al, %al
    cld
    repne scasb
    notw    %cx
    decw    %cx
    call    dos_write_error
    movw    $dos_cpu_message_end - CR_LF_SIZE, %dx
    movw    $CR_LF_SIZE, %cx
    jmp     dos_fail
dos_cpu_message:
    .ascii  "Needs a 386 or later\r\n"
dos_cpu_message_end:
    .code16gcc
    .text
)");

int32_t dos_call(uint16_t ax, uint16_t bx, uint16_t cx, const void *dx)
{
    bool failed;
    asm volatile("int $" VALUE_TEXT(DOS_INTERRUPT)
                 : "+a"(ax), "=@ccc"(failed), "+b"(bx), "+c"(cx)
                 : "d"(dx)
                 : "memory");
    return failed ? -1 : ax;
}

uint16_t dos_program_segment()
{
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}
