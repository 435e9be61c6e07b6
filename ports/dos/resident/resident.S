/* The resident player on MS-DOS, and the loader's part that puts it in
   memory, finds it again and takes it out.

   What stays is one memory block: the first RESIDENT_BASE bytes of the
   program segment prefix, then the resident part (.resident, see com.ld:
   the variables, the handlers, the scan code table, the stack), then the
   KEYS.MAC file as it was read but for each entry's text offset, which the
   loader makes the place of the text in the copy, then the name it was
   loaded from, ended by a NUL (keyplay.cpp decides the name; resident.cpp
   counts the block's paragraphs). The handlers address all of it from
   their own code segment.

   How a macro plays. A defined key, read or peeked at through INT 16h
   (functions 00h, 01h, 10h, 11h), is swallowed and its text starts. While
   it plays, the text's next keystroke waits at the HEAD of the BIOS
   keyboard buffer (0040:001A), ahead of whatever the user typed or a
   program stuffed, which the BIOS adds at the tail: so a program, or a
   DOS, that looks at the buffer itself (INT 21h 06h, 0Bh) sees it too.
   `waiting' holds that keystroke while it is at the head; every entry
   (INT 16h, the timer tick of INT 1Ch) first accounts for what happened
   to the buffer since the last look (resident_sync). A read or peek of
   INT 16h while one waits is served by the player itself, so the BIOS
   never sees a macro's keystroke and no keystroke of a text is looked up
   again (macros do not nest). When the buffer has fewer than two places
   free, nothing is put there and INT 16h is served from the text itself;
   the buffer is then not empty, so "a key waits" still holds.

   When the buffer is emptied under a macro that plays (a program sets its
   pointers, tail to head, head to tail or both to the start; the BIOS
   does on Ctrl-Break; a program takes the waiting keystroke from the
   buffer itself), the macro ends there: the program threw the type-ahead
   away, and the rest of the macro with it, as it would have thrown away
   the same text typed ahead by hand. The player never hands out a
   keystroke that is no longer in the buffer, and moves the head only past
   its own keystroke, there at the head. A DOS flush (INT 21h 0Ch) reads
   the buffer empty through INT 16h, or sets its pointers; either way the
   macro is gone.

   CR LF is one Enter (0x1C0D); any other byte B is the keystroke with B as
   its character code and the scan code the loader put at B in the scan
   code table (0 from 0x80 up). A keystroke is looked up as functions 00h
   and 01h report it: character E0h with a scan code is taken as 00h, scan
   code E0h (keypad Enter and keypad /) as 1Ch and 35h. A key without a
   macro goes back as the BIOS gave it.

   The handlers are 8086 code: no 32-bit register, no operand-size or
   address-size prefix (the build checks). The INT 16h handler keeps every
   register but AX (and the flags' ZF for a peek) and calls no DOS function.

   Which code runs on which stack. The INT 16h handler's own code runs with
   interrupts disabled, on the player's own stack of STACK_SIZE bytes,
   which nothing else ever uses: the deepest the handler goes there is its
   four registers, then resident_from_buffer's ES and resident_sync
   (return, three registers, then BX and resident_back's return, or
   resident_keystroke's return and BX): 22 bytes. The
   handler before it (the BIOS, or another program's handler), which may
   enable interrupts and wait for a key, runs on the caller's stack, the
   one the program chose and so the one it expects interrupts to use: the
   handler puts SS:SP back to the caller's frame for the call and takes
   its own stack again after. Every interrupt that strikes meanwhile, and
   every other program's handler chained from it, therefore runs on the
   caller's stack too, and so does an INT 16h call from such a handler:
   nested in the outer call, it stays on the stack it came with. Of the
   caller's stack, a read or peek takes its INT frame and the handler's two
   words, 10 bytes, besides what the handler before takes. The INT 1Ch
   handler runs on the stack the tick interrupts, which is never the
   player's: its three registers, resident_sync's return and three
   registers, and the deepest call that makes (two words), 18 bytes more
   than the tick takes without the player (the DOS tests measure both). So
   no program's stack use can reach the player's variables, its scan code
   table or its handlers.

   Ending a copy (/U, and a reload, which ends the old copy before the new
   one stays) ends the macro that plays: the keystroke of it that waits at
   the head of the buffer is taken out when it is still there, the rest of
   its text is not typed, and what the user typed after it stays where it
   was, in order. */
#include "dos/bios.h"
#include "dos/dos_functions.h"
#include "resident_offsets.h"

/* INT 16h functions: the handler takes 00h and 10h (read) and 01h and 11h
   (peek), whose bits outside FUNCTIONS_TAKEN are clear; PEEK is set in the
   peeks. */
#define FUNCTIONS_TAKEN 0x11
#define PEEK 0x01
/* The flags' ZF, and where the flags lie in the caller's frame: above the
   handler's BP and ES and the INT's return. */
#define ZERO_FLAG 0x40
#define FRAME_FLAGS 8
/* A text's Enter, CR LF, typed as one keystroke. */
#define TEXT_CR 0x0D
#define TEXT_LF 0x0A
/* launch_walk_link while there is no link state to put back. */
#define NO_LINK 0xFF
/* A paragraph's bytes. */
#define PARAGRAPH 16
/* The handler's own stack: its deepest use (22 bytes, above) and a word to
   spare. */
#define STACK_SIZE 24
/* The handler's own SP in resident_before when the handler called it from
   its outermost entry: its four registers and the call's return are on
   its own stack then, and nothing else (resident_before is called from
   the handler's body alone). */
#define BEFORE_OWN_SP (resident_stack_top - 10)
/* A variable of the resident part, addressed from DI = resident_first (a
   byte shorter than its address). */
#define VAR(name) ((name) - resident_first)(%di)

    /* Where the link places the resident part (com.ld): where this code
       addresses it. */
    .globl  resident_layout_base
    .set    resident_layout_base, RESIDENT_BASE

    .section .resident, "awx", @progbits
    .code16
    .globl resident_scan_codes, resident_file_size
    .globl resident_handler16, resident_code_start, resident_code_end
    .globl resident_launch_low, resident_launch_low_end
    /* The variables, each in its place of resident_variables
       (resident_layout.h, which says what each holds); every byte not
       given here is 0 at first. .org counts from the start of the
       section, which resident_first is. */
resident_first:
    .set    resident_old16, resident_first + RESIDENT_OLD16
    .set    resident_old1c, resident_first + RESIDENT_OLD1C
    .set    resident_playing, resident_first + RESIDENT_PLAYING
    .set    resident_last_head, resident_first + RESIDENT_LAST_HEAD
    .set    resident_waiting, resident_first + RESIDENT_WAITING
    .set    resident_taken, resident_first + RESIDENT_TAKEN
    .set    resident_busy, resident_first + RESIDENT_BUSY
    .set    resident_file_size, resident_first + RESIDENT_FILE_SIZE
    .org    RESIDENT_BUSY
    .byte   RESIDENT_NOT_BUSY
    .org    RESIDENT_SIGNATURE
resident_signature:
    .ascii  "KEYPLAY"
    .byte   RESIDENT_LAYOUT_NUMBER
    .if     . - resident_signature != SIGNATURE_SIZE
    .error  "the signature is seven letters and the layout's number"
    .endif
    .org    RESIDENT_VARIABLES_SIZE

resident_code_start:
/* INT 16h. Takes AH the function: 00h and 10h read a keystroke, 01h and
   11h peek at it (ZF set: nothing waits); the others go to the handler
   before. Gives AX the keystroke. Clobbers nothing else. The caller's
   stack is ES:BP to the end, where SS:SP is set back from it (the same
   when the handler did not move to its own). */
resident_handler16:
    testb   $~FUNCTIONS_TAKEN & 0xff, %ah
    jz      1f
    ljmp    *%cs:resident_old16
1:  pushw   %bp
    pushw   %es
    movw    %sp, %bp
    pushw   %ss
    popw    %es             /* ES:BP: the caller's frame */
    cli
    cmpb    $RESIDENT_NOT_BUSY, %cs:resident_busy
    jne     2f
    pushw   %cs
    popw    %ss
    movw    $resident_stack_top, %sp
2:  cld
    pushw   %ds
    pushw   %si
    pushw   %bx
    pushw   %di
    pushw   %cs
    popw    %ds
    movw    $resident_first, %di
    movb    %ah, %bl        /* BL: the function, to the end */
    /* The first look of an outermost call: what changed since the last
       look was done by others. Every later look of this call, and every
       look while it is out to the handler before, is this call's. */
    call    resident_sync
    incb    VAR(resident_busy)
resident_again:
    call    resident_sync
    cmpw    $0, VAR(resident_waiting)
    jne     resident_from_buffer
    movw    VAR(resident_playing), %si
    testw   %si, %si
    jz      resident_bios
    /* The buffer has no room: the text itself. */
    call    resident_keystroke
    testb   $PEEK, %bl
    jnz     resident_key
    movw    %si, VAR(resident_playing)
    jmp     resident_key

    /* No macro plays: the BIOS's keystroke. */
resident_bios:
    movb    VAR(resident_taken), %bh
    movb    %bl, %ah
    call    resident_before
    jnz     3f
    testb   $PEEK, %bl
    jnz     resident_nothing
3:  call    resident_sync
    testb   $PEEK, %bl
    jz      4f
    /* A peek: a macro begun meanwhile (from an interrupt) comes first. */
    call    resident_macro_on
    jnz     resident_again
    jmp     5f
    /* A read: the keystroke was the player's when the BIOS took one of
       its entries; one typed before a macro begun meanwhile comes as it
       is. */
4:  cmpb    %bh, VAR(resident_taken)
    jne     resident_key
    call    resident_macro_on
    jnz     resident_key
5:  call    resident_lookup
    jc      resident_key
    /* A defined key: swallowed (a peek takes it first), its text starts. */
    testb   $PEEK, %bl
    jz      6f
    movb    %bl, %ah
    decb    %ah
    call    resident_before
6:  cmpb    $0, (%si)
    je      resident_again  /* an empty text: the key typed nothing */
    movw    %si, VAR(resident_playing)
    jmp     resident_again

    /* The player's entry at the head: a read takes it. */
resident_from_buffer:
    pushw   %es
    movw    $BIOS_DATA, %ax
    movw    %ax, %es
    movw    %es:BUFFER_HEAD, %si
    lodsw   %es:(%si), %ax
    testb   $PEEK, %bl
    jnz     8f
    cmpw    %es:BUFFER_END, %si
    jb      7f
    movw    %es:BUFFER_START, %si
7:  movw    %si, %es:BUFFER_HEAD
    call    resident_sync   /* accounted for, the next in its place */
8:  popw    %es

resident_key:
    testb   $PEEK, %bl
    jz      resident_done
    andb    $~ZERO_FLAG, %es:FRAME_FLAGS(%bp)
    jmp     resident_done
resident_nothing:
    orb     $ZERO_FLAG, %es:FRAME_FLAGS(%bp)
resident_done:
    decb    VAR(resident_busy)
    popw    %di
    popw    %bx
    popw    %si
    popw    %ds
    pushw   %es
    popw    %ss
    movw    %bp, %sp
    popw    %es
    popw    %bp
    iret

/* The handler before, for the function in AH, on the caller's stack (ES:BP
   its frame): from the outermost entry, on the player's own stack, the
   stack goes back to the caller's for the call and comes back after it; an
   entry nested in such a call is on its caller's stack already. Interrupts
   are enabled during the call only. Gives AX and the flags as the handler
   before gives them. Takes DS = CS, DI = resident_first. Clobbers nothing
   else. */
resident_before:
    cmpb    $0, VAR(resident_busy)
    jne     1f
    pushw   %es
    popw    %ss
    movw    %bp, %sp
    sti
    pushfw
    lcallw  *VAR(resident_old16)
    cli
    pushw   %cs
    popw    %ss
    movw    $BEFORE_OWN_SP, %sp
    ret
1:  sti
    pushfw
    lcallw  *VAR(resident_old16)
    cli
    ret

/* With interrupts disabled: accounts for what happened to the BIOS buffer
   since the last look, then, when no keystroke of the player's waits at
   its head, a text plays and the buffer has two places free, puts the
   text's next keystroke at the head.

   The player's keystroke waits at the head it left (`last_head'). When the
   head has moved, it was taken: by a read of a call of the player's own
   (the handler's, or the handler's before it, which the handler called:
   `busy' is not 0FFh then), which `taken' counts; else by a program that
   set the buffer's pointers or read it itself, or by the BIOS emptying it
   on Ctrl-Break, none of which the player can tell apart, and all of
   which throw the type-ahead away: the macro ends there, as what was typed
   ahead by hand would. So it does when the head has not moved but the
   keystroke there is not the player's any more, or the buffer is empty.
   A macro that plays while the buffer is too full for its keystroke ends
   too when the head moves under it: only such programs move it then.
   Takes DS = CS, DI = resident_first. Clobbers SI. */
resident_sync:
    pushw   %es
    pushw   %bx
    pushw   %ax
    movw    $BIOS_DATA, %ax
    movw    %ax, %es
    movw    %es:BUFFER_HEAD, %bx
    movw    VAR(resident_waiting), %ax  /* the player's keystroke, if one waited */
    cmpw    %bx, VAR(resident_last_head)
    je      1f
    cmpb    $RESIDENT_NOT_BUSY, VAR(resident_busy)
    je      2f              /* moved by others: the macro ends */
    negw    %ax             /* carry: the player's was the one taken */
    adcb    $0, VAR(resident_taken)
    jmp     3f
1:  testw   %ax, %ax
    jz      3f
    cmpw    %bx, %es:BUFFER_TAIL
    je      2f              /* emptied under it */
    cmpw    %ax, %es:(%bx)
    je      4f              /* it waits still */
    /* emptied, and another keystroke there now */
2:  andw    $0, VAR(resident_playing)
3:  andw    $0, VAR(resident_waiting)
    movw    %bx, VAR(resident_last_head)
    movw    VAR(resident_playing), %si
    testw   %si, %si
    jz      4f
    movw    %es:BUFFER_TAIL, %ax
    call    resident_back
    cmpw    %ax, %bx
    je      4f              /* full */
    pushw   %bx
    call    resident_back
    cmpw    %ax, %bx
    popw    %bx
    je      4f              /* its last place is the user's */
    call    resident_keystroke
    movw    %ax, %es:(%bx)
    movw    %bx, %es:BUFFER_HEAD
    movw    %bx, VAR(resident_last_head)
    movw    %ax, VAR(resident_waiting)
    movw    %si, VAR(resident_playing)
4:  popw    %ax
    popw    %bx
    popw    %es
    ret

/* Gives ZF clear when a macro plays: a keystroke of the player's waits at
   the head of the buffer, or its text has more. Takes DS = CS, DI =
   resident_first. */
resident_macro_on:
    cmpw    $0, VAR(resident_waiting)
    jne     1f
    cmpw    $0, VAR(resident_playing)
1:  ret

/* Takes BX an entry of the BIOS buffer, ES its segment. Gives BX the entry
   before it, round the ring. Clobbers nothing else. */
resident_back:
    cmpw    %es:BUFFER_START, %bx
    ja      1f
    movw    %es:BUFFER_END, %bx
1:  decw    %bx
    decw    %bx
    ret

/* Takes AX a keystroke, DS = CS. Gives carry clear and SI at its text when
   an entry has its key, as functions 00h and 01h report it; carry set when
   none has. The loader made each entry's text offset the text's own
   place. Clobbers nothing else. */
resident_lookup:
    pushw   %ax
    cmpb    $GRAY_KEY, %al
    jne     1f
    testb   %ah, %ah
    jz      1f
    movb    $0, %al         /* a gray key of function 10h */
1:  cmpb    $KEYPAD_SCAN, %ah
    jne     2f
    movb    $ENTER_SCAN, %ah    /* keypad Enter, or keypad / */
    cmpb    $SLASH_CHARACTER, %al
    jne     2f
    movb    $SLASH_SCAN, %ah
2:  movw    $resident_end, %si
3:  cmpw    $0, (%si)
    stc
    je      4f              /* the end of the index: none */
    cmpw    %ax, (%si)
    leaw    MACRO_ENTRY_SIZE(%si), %si
    jne     3b
    movw    MACRO_ENTRY_TEXT - MACRO_ENTRY_SIZE(%si), %si   /* carry clear */
4:  popw    %ax
    ret

/* Takes SI at a byte of a text, not its NUL (a text that plays has one
   more byte), DS = CS. Gives AX the keystroke that types it, SI past it,
   or 0 when the text ends there. Clobbers nothing else. */
resident_keystroke:
    lodsb
    cmpb    $TEXT_CR, %al
    jne     1f
    cmpb    $TEXT_LF, (%si)
    jne     1f
    incw    %si             /* CR LF is one Enter */
1:  movb    $0, %ah
    cmpb    $SCAN_CODE_COUNT, %al
    jae     2f
    pushw   %bx
    movw    %ax, %bx
    movb    resident_scan_codes - SCAN_CODE_FIRST(%bx), %ah
    popw    %bx
2:  cmpb    $0, (%si)
    jne     3f
    xorw    %si, %si
3:  ret

/* INT 1Ch, the timer's tick: the buffer brought up to date, for programs
   that read it themselves, and a buffer emptied under a macro noticed.
   Runs with interrupts disabled, as the tick's INT leaves them; then the
   handler before. Clobbers nothing but the flags, which the handler
   before's IRET puts back. */
resident_handler1c:
    pushw   %si
    pushw   %di
    pushw   %ds
    pushw   %cs
    popw    %ds
    movw    $resident_first, %di
    call    resident_sync
    popw    %ds
    popw    %di
    popw    %si
    ljmp    *%cs:resident_old1c
resident_code_end:

resident_scan_codes:
    .space  SCAN_CODE_COUNT - SCAN_CODE_FIRST

/* Points the vectors at the handlers. Takes DS the resident copy's
   segment. Clobbers AX, DX. */
    .macro set_vectors
    movw    $(DOS_SET_VECTOR << 8 | BIOS_KEYBOARD), %ax
    movw    $resident_handler16, %dx
    int     $DOS_INTERRUPT
    movw    $(DOS_SET_VECTOR << 8 | BIOS_TICK), %ax
    movw    $resident_handler1c, %dx
    int     $DOS_INTERRUPT
    .endm

/* The stack. Until the handler first runs, its place holds the end of a
   load that stays in the program's own block, run here once the resident
   part has been moved down and the vectors point at it: the file is
   copied after it with interrupts disabled, so that no handler sees it
   half there. Takes SI the file, CX its bytes with the name, BP the
   paragraphs to keep; never returns. */
resident_stack:
resident_launch_low:
    movw    $resident_end, %di
    cli
    rep movsb
    movw    %bp, %dx
    movw    $(DOS_KEEP << 8), %ax
    int     $DOS_INTERRUPT
resident_launch_low_end:
    .if     . - resident_stack < STACK_SIZE
    .space  STACK_SIZE - (. - resident_stack)
    .endif
resident_stack_top:

/* The loader's part, in the program's own segment (DS = ES = SS = CS).
   The routines C++ calls take their arguments in EAX, EDX and ECX, give
   their result in EAX, keep EBX, ESI, EDI, EBP, the segment registers and
   the direction flag clear, and return with a 32-bit return address. */
    .section .launch, "ax", @progbits
    .globl dos_launch_resident, dos_find_resident, dos_unload_resident
    .globl dos_describe_resident, dos_stay_resident

/* Where a byte of the resident part lies in the loader's image. */
#define IN_IMAGE(place) (resident_image + ((place) - resident_first))

/* launch_keep_vector: the handler of a vector into its slot in the image.
   Clobbers AX, BX, ES. launch_restore_vector: the vector set again to the
   handler in its slot of the copy at ES. Clobbers AX, DX. */
    .macro  launch_keep_vector vector, slot
    movw    $(DOS_GET_VECTOR << 8 | \vector), %ax
    int     $DOS_INTERRUPT
    movw    %bx, IN_IMAGE(\slot)
    movw    %es, IN_IMAGE(\slot) + 2
    .endm
    .macro  launch_restore_vector vector, slot
    pushw   %ds
    ldsw    %es:\slot, %dx
    movw    $(DOS_SET_VECTOR << 8 | \vector), %ax
    int     $DOS_INTERRUPT
    popw    %ds
    .endm

/* Takes AX a segment. Gives ZF set when the signature of a copy is at its
   place there. Clobbers CX, SI, DI, ES. */
launch_copy_at:
    movw    %ax, %es
    movw    $resident_signature, %di
    movw    $IN_IMAGE(resident_signature), %si
    movw    $SIGNATURE_SIZE, %cx
    repe cmpsb
    ret

/* dos_find_resident: gives EAX resident_none (0), resident_loaded (1: the
   keyboard, tick and DOS vectors lead to the copy) or resident_hooked_over
   (2: a copy is in memory, but a vector leads elsewhere); resident_found
   the copy's segment. The memory chain is walked with the upper memory
   linked to it (and put back as it was), so a copy in upper memory is
   found too. */
    .macro  find_vector_leads vector, handler
    movw    $(DOS_GET_VECTOR << 8 | \vector), %ax
    int     $DOS_INTERRUPT
    movw    %es, %ax
    cmpw    resident_found, %ax
    jne     2f
    cmpw    $\handler, %bx
    jne     2f
    .endm

dos_find_resident:
    pushw   %es
    pushw   %si
    pushw   %di
    pushw   %bx
    movw    $(DOS_GET_VECTOR << 8 | BIOS_KEYBOARD), %ax
    int     $DOS_INTERRUPT
    cmpw    $resident_handler16, %bx
    jne     3f
    movw    %es, %ax
    call    launch_copy_at
    jne     3f
    movw    %ax, resident_found
    find_vector_leads BIOS_TICK, resident_handler1c
    movw    $RESIDENT_LOADED, %ax
    jmp     9f
2:  movw    $RESIDENT_HOOKED_OVER, %ax
    jmp     9f

    /* The memory chain, upper memory linked. */
3:  movw    $(DOS_MEMORY_STRATEGY << 8 | GET_LINK), %ax
    int     $DOS_INTERRUPT
    jc      4f
    movb    %al, launch_walk_link
    movw    $(DOS_MEMORY_STRATEGY << 8 | SET_LINK), %ax
    movw    $UPPER_LINKED, %bx
    int     $DOS_INTERRUPT
4:  movb    $DOS_LIST_OF_LISTS, %ah
    int     $DOS_INTERRUPT
    movw    %es:FIRST_BLOCK_FIELD(%bx), %ax
5:  movw    %ax, %es
    movb    %es:BLOCK_KIND, %bh
    cmpb    $MORE_BLOCKS, %bh
    je      6f
    cmpb    $LAST_BLOCK, %bh
    jne     8f
6:  movw    %es:BLOCK_SIZE, %dx
    incw    %ax
    /* A copy's block is its own owner, as a program's is; a block that
       another one owns (an environment, say) may hold the bytes of a copy
       unloaded before, and is no copy. */
    cmpw    %ax, %es:BLOCK_OWNER
    jne     7f
    movw    %cs, %cx
    cmpw    %cx, %ax
    je      7f
    cmpw    $(RESIDENT_BASE + RESIDENT_VARIABLES_SIZE + PARAGRAPH - 1) / PARAGRAPH, %dx
    jb      7f
    pushw   %ax
    call    launch_copy_at
    popw    %ax
    jne     7f
    movw    %ax, resident_found
    movw    $RESIDENT_HOOKED_OVER, %ax
    jmp     8f
7:  cmpb    $LAST_BLOCK, %bh
    je      8f
    addw    %dx, %ax
    jmp     5b
8:  cmpw    $RESIDENT_HOOKED_OVER, %ax   /* found, or none */
    je      1f
    xorw    %ax, %ax        /* RESIDENT_NONE */
1:  movb    launch_walk_link, %bl
    cmpb    $NO_LINK, %bl
    je      9f
    movb    $0, %bh
    pushw   %ax
    movw    $(DOS_MEMORY_STRATEGY << 8 | SET_LINK), %ax
    int     $DOS_INTERRUPT
    popw    %ax
9:  popw    %bx
    popw    %di
    popw    %si
    popw    %es
    movzwl  %ax, %eax
    retl

/* dos_unload_resident: the macro that the copy find_resident found plays
   ends: its keystroke that waits at the head of the BIOS buffer is taken
   out when it is still there (the head where the copy last looked, the
   keystroke at it, the buffer not empty), and nothing more of it is
   typed; what was typed after it stays. Then the vectors are again those
   before the copy; its signature goes, so that the freed memory is not
   taken for a copy, and its block is freed. Keeps the segment in
   resident_unloaded_from, so that a new copy goes where it was. */
dos_unload_resident:
    pushw   %es
    pushw   %bx
    movw    resident_found, %ax
    movw    %ax, resident_unloaded_from
    movw    %ax, %es
    pushw   %ds
    movw    $BIOS_DATA, %ax
    movw    %ax, %ds
    cli
    movw    %es:resident_waiting, %ax
    testw   %ax, %ax
    jz      2f
    movw    BUFFER_HEAD, %bx
    cmpw    %bx, %es:resident_last_head
    jne     2f
    cmpw    %bx, BUFFER_TAIL
    je      2f
    cmpw    %ax, (%bx)
    jne     2f
    addw    $KEYSTROKE_SIZE, %bx
    cmpw    BUFFER_END, %bx
    jb      1f
    movw    BUFFER_START, %bx
1:  movw    %bx, BUFFER_HEAD
2:  movw    $0, %es:resident_waiting
    movw    $0, %es:resident_playing
    sti
    popw    %ds
    launch_restore_vector BIOS_KEYBOARD, resident_old16
    launch_restore_vector BIOS_TICK, resident_old1c
    movw    $0, %es:resident_signature
    movb    $DOS_FREE, %ah
    int     $DOS_INTERRUPT
    popw    %bx
    popw    %es
    retl

/* dos_describe_resident: what the copy that find_resident found holds.
   Takes EAX a resident_description, which it fills in but for the
   overhead: the name the copy keeps after its file (at most
   RESIDENT_NAME_SIZE - 1 characters, then a NUL), the entries of the
   file's index and the file's bytes. Clobbers EAX, ECX, EDX. */
dos_describe_resident:
    pushw   %si
    pushw   %di
    pushw   %bx
    movw    %ax, %bx
    movw    %ax, %di
    pushw   %ds
    movw    resident_found, %ds
    movw    resident_file_size, %dx
    movw    $resident_end, %si
    xorl    %ecx, %ecx
1:  cmpw    $0, (%si)
    je      2f
    incw    %cx
    addw    $MACRO_ENTRY_SIZE, %si
    jmp     1b
2:  movl    %ecx, %es:DESCRIPTION_COUNT(%bx)
    movw    $resident_end, %si
    addw    %dx, %si
    movw    $RESIDENT_NAME_SIZE - 1, %cx
3:  lodsb
    stosb
    testb   %al, %al
    loopnz  3b
    jz      4f
    movb    $0, %es:(%di)   /* the room is full: the name ends there */
4:  popw    %ds
    movzwl  %dx, %edx
    movl    %edx, DESCRIPTION_FILE_SIZE(%bx)
    popw    %bx
    popw    %di
    popw    %si
    retl

/* dos_stay_resident: stays resident with a file the checker accepted.
   Takes EAX the file, EDX its bytes, ECX where its texts begin, and on the
   stack, after the return address, the scan code table (SCAN_CODE_COUNT
   bytes), the file's name (NUL-ended) and the paragraphs of the copy's
   block (resident.cpp counts them), each in 32 bits. The name goes
   after the file, the size and scan codes into the image, and each
   entry's text offset becomes the place of its text in the copy, so that
   the handler goes there at once; then dos_launch_resident. Never
   returns. The places of its stack arguments from BP = SP: */
#define STAY_SCAN_CODES 4
#define STAY_NAME 8
#define STAY_PARAGRAPHS 12
dos_stay_resident:
    movw    %sp, %bp
    movw    %ax, %bx        /* BX: the file */
    movw    %dx, IN_IMAGE(resident_file_size)
    movw    STAY_NAME(%bp), %si
    movw    %bx, %di
    addw    %dx, %di
1:  lodsb
    stosb
    testb   %al, %al
    jnz     1b
    subw    %bx, %di        /* DI: the file and the name */
    addw    $resident_end, %cx
    movw    %bx, %si
2:  cmpw    $0, (%si)
    je      3f
    addw    %cx, MACRO_ENTRY_TEXT(%si)
    addw    $MACRO_ENTRY_SIZE, %si
    jmp     2b
3:  movw    STAY_SCAN_CODES(%bp), %si
    addw    $SCAN_CODE_FIRST, %si
    movw    %di, %dx
    movw    $IN_IMAGE(resident_scan_codes), %di
    movw    $SCAN_CODE_COUNT - SCAN_CODE_FIRST, %cx
    rep movsb
    movw    STAY_PARAGRAPHS(%bp), %cx
    movw    %bx, %ax
    jmp     dos_launch_resident


/* dos_launch_resident: stays resident. Takes AX the file, DX its bytes
   with the name after it, CX the paragraphs to keep (the block's, from the
   program segment prefix on); never returns. The handlers before are kept
   in the image, the standard handles closed and the environment freed.
   The copy goes to upper memory when the copy unloaded by this run was
   there, or, when none was, when the program was loaded high (the upper
   memory linked and the allocation strategy asking for it, as LOADHIGH
   leaves them); DOS 5's calls for that (INT 21h 5800h to 5803h) are put
   back as they were before the allocation. It goes into a block of its own
   when DOS gives one there, or below this program in conventional memory,
   and the program ends as usual; else the resident part moves down in the
   program's own block, which it keeps. */
dos_launch_resident:
    cld
    movw    %ax, launch_file
    movw    %dx, launch_kept
    movw    %cx, %bp
    launch_keep_vector BIOS_KEYBOARD, resident_old16
    launch_keep_vector BIOS_TICK, resident_old1c
    xorw    %bx, %bx
1:  movb    $DOS_CLOSE, %ah
    int     $DOS_INTERRUPT
    incw    %bx
    cmpw    $STANDARD_HANDLES, %bx
    jb      1b
    xorw    %ax, %ax
    xchgw   %ax, ENVIRONMENT_FIELD
    testw   %ax, %ax
    jz      2f
    movw    %ax, %es
    movb    $DOS_FREE, %ah
    int     $DOS_INTERRUPT
2:  movw    $(DOS_MEMORY_STRATEGY << 8 | GET_STRATEGY), %ax
    int     $DOS_INTERRUPT
    jc      5f
    movw    %ax, launch_strategy
    movw    $(DOS_MEMORY_STRATEGY << 8 | GET_LINK), %ax
    int     $DOS_INTERRUPT
    jc      5f
    movb    %al, launch_link
    movw    resident_unloaded_from, %bx
    testw   %bx, %bx
    jz      3f
    cmpw    $UPPER_MEMORY, %bx
    jae     4f
    jmp     5f
3:  cmpb    $UPPER_LINKED, %al
    jne     5f
    testb   $STRATEGY_UPPER, launch_strategy
    jz      5f
4:  movb    $1, launch_changed
    movw    $(DOS_MEMORY_STRATEGY << 8 | SET_LINK), %ax
    movw    $UPPER_LINKED, %bx
    int     $DOS_INTERRUPT
    movw    $(DOS_MEMORY_STRATEGY << 8 | SET_STRATEGY), %ax
    movw    $HIGH_ONLY_FIRST_FIT, %bx
    int     $DOS_INTERRUPT
5:  movb    $DOS_ALLOCATE, %ah
    movw    %bp, %bx
    int     $DOS_INTERRUPT
    pushfw
    cmpb    $0, launch_changed
    je      6f
    pushw   %ax
    movw    $(DOS_MEMORY_STRATEGY << 8 | SET_STRATEGY), %ax
    movw    launch_strategy, %bx
    int     $DOS_INTERRUPT
    movw    $(DOS_MEMORY_STRATEGY << 8 | SET_LINK), %ax
    movb    launch_link, %bl
    movb    $0, %bh
    int     $DOS_INTERRUPT
    popw    %ax
6:  popfw
    jc      8f
    cmpw    $UPPER_MEMORY, %ax
    jae     launch_in_block
    movw    %cs, %bx
    cmpw    %bx, %ax
    jb      launch_in_block
    movw    %ax, %es
    movb    $DOS_FREE, %ah
    int     $DOS_INTERRUPT
    /* In the program's own block. Until the file is in place after the
       resident part, an empty index there: a handler that runs meanwhile
       finds no macro. */
8:  pushw   %ds
    popw    %es
    movw    $IN_IMAGE(resident_first), %si
    movw    $resident_first, %di
    movw    $resident_size, %cx
    rep movsb
    movw    $0, resident_end
    set_vectors
    movw    launch_file, %si
    movw    launch_kept, %cx
    jmp     resident_launch_low


/* Takes AX the segment of a block of BP paragraphs: the copy goes there,
   its own owner under the program's name, and the program ends. */
launch_in_block:
    movw    %ax, %es
    xorw    %si, %si
    xorw    %di, %di
    movw    $RESIDENT_BASE, %cx
    rep movsb
    movw    $IN_IMAGE(resident_first), %si
    movw    $resident_size, %cx
    rep movsb
    movw    launch_file, %si
    movw    launch_kept, %cx
    rep movsb
    decw    %ax
    movw    %ax, %es
    incw    %ax
    movw    %ax, %es:BLOCK_OWNER
    movw    $BLOCK_NAME, %di
    movw    $IN_IMAGE(resident_signature), %si
    movw    $SIGNATURE_SIZE - 1, %cx  /* its letters, without the layout's number */
    rep movsb
    movb    $0, %es:BLOCK_NAME + BLOCK_NAME_SIZE - 1
    movw    %ax, %ds
    set_vectors
    movw    $(DOS_EXIT << 8), %ax
    int     $DOS_INTERRUPT

    .data
    .globl  resident_found
resident_found:
    .word   0               /* the copy find_resident found */
resident_unloaded_from:
    .word   0               /* the copy this run unloaded */
launch_walk_link:
    .byte   NO_LINK         /* the link state to put back; NO_LINK: none */
launch_changed:
    .byte   0               /* 1: the strategy and link state to put back */
launch_link:
    .byte   0
    .byte   0
launch_strategy:
    .word   0
launch_file:
    .word   0
launch_kept:
    .word   0

    .text
    .code16gcc

    .section .note.GNU-stack, "", @progbits
