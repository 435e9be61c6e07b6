/* A flat .COM image: loaded at offset 0x100 of its segment, entered at its
   first byte. Code, constants and initialised data are in the file; the
   zeroed data and the stack follow it in memory only. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 2048;

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.start)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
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

ASSERT(dos_stack_top <= 0x10000, "the program does not fit in one 64 KB segment")
