/* The PC BIOS as the resident player meets it: its interrupts, the
   keyboard buffer in its data area and the key codes the keyboard service
   gives. Plain #defines, so that the assembler's preprocessor reads them
   too. */
#ifndef KEYCOMP_DOS_BIOS_H
#define KEYCOMP_DOS_BIOS_H

/* The keyboard service, and the timer tick's interrupt for programs (the
   BIOS calls it on every tick of INT 08h). */
#define BIOS_KEYBOARD 0x16
#define BIOS_TICK 0x1C

/* The BIOS data area, and the keyboard buffer in it: a ring of keystrokes
   of KEYSTROKE_SIZE bytes, each the character code then the scan code,
   from the word at BUFFER_HEAD (the next to read) up to the one at
   BUFFER_TAIL (the next free), between the offsets held at BUFFER_START
   and BUFFER_END. All are offsets in the segment BIOS_DATA. */
#define BIOS_DATA 0x40
#define BUFFER_HEAD 0x1A
#define BUFFER_TAIL 0x1C
#define BUFFER_START 0x80
#define BUFFER_END 0x82
#define KEYSTROKE_SIZE 2

/* Key codes of the keyboard service's functions 10h and 11h that functions
   00h and 01h give otherwise: a gray key's character code is GRAY_KEY
   (00h there); keypad Enter and keypad / have the scan code KEYPAD_SCAN
   (ENTER_SCAN and SLASH_SCAN there, the keypad / with the character
   SLASH_CHARACTER). */
#define GRAY_KEY 0xE0
#define KEYPAD_SCAN 0xE0
#define ENTER_SCAN 0x1C
#define SLASH_SCAN 0x35
#define SLASH_CHARACTER 0x2F

#endif
