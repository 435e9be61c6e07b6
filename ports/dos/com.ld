/* A flat .COM image: loaded at offset 0x100 of its segment, entered at its
   first byte. Code, constants and initialised data are in the file; the
   zeroed data and the stack follow it in memory only.

   A program that stays resident carries its resident part (.resident) in
   the file after the data, addressed where it runs once moved down to
   RESIDENT_BASE, over the end of the program segment prefix that DOS no
   longer needs. Its loader moves it there from resident_image with code in
   .launch, which lies beyond the place the resident part moves to. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* A program whose stack must be larger says so to dos_program (its
   STACK, ports/dos/CMakeLists.txt). */
STACK_SIZE = DEFINED(dos_stack_size) ? dos_stack_size : 2048;
/* The bytes of the program segment prefix that stay resident before the
   resident part: resident_base of resident_layout.h, which resident.S
   gives as resident_layout_base; none in a program without one. */
RESIDENT_BASE = DEFINED(resident_layout_base) ? resident_layout_base : 0;

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.start)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .launch : { KEEP(*(.launch)) }
    resident_image = .;
    .resident RESIDENT_BASE : AT(resident_image) {
        resident_start = .;
        KEEP(*(.resident))
        resident_end = .;
    }
    resident_size = resident_end - resident_start;
    . = resident_image + resident_size;
    .bss (NOLOAD) : {
        dos_zeroed_start = .;
        *(.bss .bss.* COMMON)
        dos_zeroed_end = .;
    }
    . = ALIGN(16);
    . += STACK_SIZE;
    dos_stack_top = .;
    dos_program_paragraphs = dos_stack_top / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(resident_size == 0 || resident_end <= ADDR(.launch),
       "the resident part, moved down, would cover the code that moves it")
ASSERT(dos_stack_top <= 0x10000, "the program does not fit in one 64 KB segment")
