/* The DOS functions (INT 21h, the number in AH) that the DOS programs and
   the resident player call: plain #defines, so that the assembler's
   preprocessor reads them too. dos.h gives them to C++ as values of AX. */
#ifndef KEYCOMP_DOS_FUNCTIONS_H
#define KEYCOMP_DOS_FUNCTIONS_H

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

#endif
