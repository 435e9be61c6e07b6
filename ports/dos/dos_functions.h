/* The DOS functions (INT 21h, the number in AH) that the DOS programs and
   the resident player call, and the parts of DOS's own structures that
   they read: plain #defines, so that the assembler's preprocessor reads
   them too. dos.h gives the functions to C++ as values of AX. */
#ifndef KEYCOMP_DOS_FUNCTIONS_H
#define KEYCOMP_DOS_FUNCTIONS_H

/* The DOS function interrupt. */
#define DOS_INTERRUPT 0x21

#define DOS_SET_VECTOR 0x25
#define DOS_KEEP 0x31
#define DOS_GET_VECTOR 0x35
#define DOS_CREATE 0x3C
#define DOS_OPEN 0x3D
#define DOS_CLOSE 0x3E
#define DOS_READ 0x3F
#define DOS_WRITE 0x40
#define DOS_DELETE 0x41
#define DOS_ATTRIBUTES 0x43 /* AL 0: get, 1: set */
#define DOS_DEVICE_CONTROL 0x44
#define DOS_DUPLICATE 0x45
#define DOS_FORCE_DUPLICATE 0x46
#define DOS_ALLOCATE 0x48
#define DOS_FREE 0x49
#define DOS_RESIZE 0x4A
#define DOS_EXECUTE 0x4B
#define DOS_EXIT 0x4C
#define DOS_EXIT_STATUS 0x4D
#define DOS_LIST_OF_LISTS 0x52
#define DOS_RENAME 0x56
#define DOS_MEMORY_STRATEGY 0x58 /* and the upper memory link, DOS 5 */
#define DOS_FULL_NAME 0x60       /* DOS 3 and later */

/* The exit status of a program that fails (DOS_EXIT's AL). */
#define DOS_EXIT_FAILURE 1

/* The standard handles, open in every program: input, output, error,
   auxiliary and printer; STANDARD_HANDLES of them. */
#define STANDARD_ERROR 2
#define STANDARD_HANDLES 5

/* Words of the program segment prefix: the segment just past the memory
   DOS gave the program, and the segment of its environment. */
#define MEMORY_END_FIELD 0x02
#define ENVIRONMENT_FIELD 0x2C

/* DOS_LIST_OF_LISTS gives ES:BX the list; the word before it is the
   segment of the first memory control block. */
#define FIRST_BLOCK_FIELD (-2)

/* A memory control block, the paragraph before the memory it describes:
   its kind (MORE_BLOCKS, or LAST_BLOCK), its owner's segment, its size in
   paragraphs, the owner's name (8 bytes, DOS 4 and later). */
#define BLOCK_KIND 0
#define BLOCK_OWNER 1
#define BLOCK_SIZE 3
#define BLOCK_NAME 8
#define BLOCK_NAME_SIZE 8
#define MORE_BLOCKS 0x4D
#define LAST_BLOCK 0x5A
/* Segments from this on are upper memory. */
#define UPPER_MEMORY 0xA000

/* DOS_MEMORY_STRATEGY's subfunctions (AL); the strategy bits that ask for
   upper memory (40h: only there, 80h: there first) and the strategy that
   takes the first block that fits there only; the upper memory link's
   states (BX of SET_LINK, AL of GET_LINK). */
#define GET_STRATEGY 0
#define SET_STRATEGY 1
#define GET_LINK 2
#define SET_LINK 3
#define STRATEGY_UPPER 0xC0
#define HIGH_ONLY_FIRST_FIT 0x40
#define UPPER_UNLINKED 0
#define UPPER_LINKED 1

#endif
