// KEYFEED.COM: puts keystrokes in the BIOS keyboard buffer and reads back
// what the keyboard then gives, for the player's tests. Test use only.
//
//   KEYFEED /B FILE CODE...  the codes (hexadecimal) into the buffer with
//                            INT 16h function 05h; then, until a peek finds
//                            nothing, two peeks (01h) and a read (00h)
//   KEYFEED /E FILE CODE...  the same with functions 11h and 10h
//   KEYFEED /D FILE CODE...  the codes and F11 after them; then reads of
//                            DOS (INT 21h function 08h) up to F11's 00 85;
//                            /D1 and /D7 read with functions 01h and 07h
//   KEYFEED /R FILE CODE...  the codes into the buffer; then, until a peek
//                            finds nothing, a call of function 02h, a peek
//                            (01h) and a read (00h), each with every
//                            register but AX set to a pattern and a stack
//                            of its own, watched; the timer's and the
//                            keyboard's interrupts masked at the interrupt
//                            controller meanwhile, so that only the call
//                            uses that stack
//   KEYFEED /S CODE...       only the codes into the buffer
//   KEYFEED /J FILE          the first five handles of the program whose
//                            segment the INT 16h vector holds
//   KEYFEED /M FILE          the largest free block in paragraphs, with only
//                            this program's own memory kept, and the INT 16h
//                            vector, offset then segment
//   KEYFEED /H               hooks INT 16h with a handler that passes every
//                            call on, and stays resident
//   KEYFEED /X               unhooks that handler and frees its memory
//   KEYFEED /T               hooks the timer tick (INT 1Ch) with a handler
//                            that peeks at the keyboard (INT 16h 01h) on
//                            every tick, and stays resident
//   KEYFEED /Y               unhooks that handler and frees its memory
//   KEYFEED /G FILE          stays resident with all the memory DOS gave it:
//                            FILE gets its segment
//   KEYFEED /Z FILE          frees the memory of /G, from the segment in FILE
//   KEYFEED /N FILE          the largest free block in conventional memory,
//                            as /M, then the largest in upper memory (0 when
//                            there is none), the INT 16h vector, the
//                            allocation strategy and the upper memory link
//
//   KEYFEED /FT, /FH, /FS  empties the BIOS buffer as programs do, writing
//                            its pointers: the tail set to the head (T), the
//                            head to the tail (H), or both to the buffer's
//                            start, 0040:0080h (S)
//   KEYFEED /ADK FILE CODE...  the codes and F11 into the buffer; two reads
//                            (INT 21h 01h), written to FILE at once; then
//                            Ctrl-Break pressed on the emulated keyboard
//                            (by the emulator's runner, which the line
//                            `echo KEYFEED: press Ctrl-Break` before asks
//                            for); then, until F11 or three ticks
//                            pass with nothing read, 0Bh and 01h; /ABK the
//                            same with INT 16h 00h, then 01h and 00h (FILE:
//                            the keystrokes); /ADP and /ABP do what an AT
//                            BIOS does on Ctrl-Break themselves instead
//   KEYFEED /Q FILE CODE...  the codes into the buffer and one peek (01h);
//                            then four timer ticks, each waited for on a
//                            stack of its own with only the timer's
//                            interrupt enabled (FILE: the bytes of that
//                            stack the tick used, the most of the four);
//                            then reads until a peek finds nothing
//
// CODE... may be @FILE instead: the codes as 16-bit words in that file, up
// to 64 of them, more than a command line holds.
//
// The modes that read as programs do, each until three timer ticks pass
// with nothing read (and every key of the schedule stuffed), the bytes
// read in FILE after the count of codes the buffer took:
//   KEYFEED /P FILE CODE...  polls with INT 21h function 06h, DL=FFh
//   KEYFEED /K FILE CODE...  asks function 0Bh whether a key waits, then
//                            reads it with 07h
//   KEYFEED /L FILE CODE...  reads a line with function 0Ah (FILE: its
//                            length, then its bytes)
//   KEYFEED /C FILE CODE...  reads two bytes with 07h, flushes with 0Ch
//                            (AL=0), stuffs q (1071h), then polls as /P
//   KEYFEED /W FILE CODE...  stuffs nothing at once: the first code five
//                            ticks on, the second ten ticks after it,
//                            each further one a tick after the one before;
//                            meanwhile reads with INT 16h 00h, each read
//                            waiting in the BIOS, up to the last code
//                            (FILE: the keystrokes read); /WD the same with
//                            reads of DOS (INT 21h 08h), up to F11's 00 85,
//                            F11 stuffed after the codes (FILE: the bytes)
//   KEYFEED /O FILE COUNT CODE...  the codes into the buffer, then COUNT
//                            (decimal) reads with INT 16h 00h, which stop
//                            a macro in the middle (FILE: the keystrokes)
//   KEYFEED /I FILE CODE...  one peek through INT 16h (01h), then reads the
//                            BIOS buffer itself, head and tail at 0040:001A
//                            (FILE: the peek's keystroke, then those read)
// /PS and /KS stuff only the first code at once and the others one by one
// at pseudo-random ticks while they read; they wait for a tick after every
// 512 bytes, as a program that works between its reads.
//
// FILE gets 16-bit words: the number of codes the buffer took, then what
// was read (with /D, the bytes read instead). With /R, each call gives two
// words, the registers that did not come back (probe_changed) and the
// bytes of the caller's stack it used; a read gives its keystroke after them.
#include "far_memory.h"
#include "test_tool.h"

asm(R"(
    .text
    .code16
    .globl keyfeed_hook, keyfeed_hook_old
keyfeed_hook_old:
    .long   0
keyfeed_hook:
    ljmp    *%cs:keyfeed_hook_old

    # Sets bit BIT of keyfeed_probe_changed unless REGISTER holds VALUE.
    .macro kept register, value, bit
    cmp     \value, \register
    je      1f
    orw     $\bit, %cs:keyfeed_probe_changed
1:
    .endm

    # One INT 16h call with AX from keyfeed_probe_ax, every other register
    # set to a pattern and the stack at the top of keyfeed_probe_stack.
    # keyfeed_probe_ax gets AX back, keyfeed_probe_flags the flags, and
    # keyfeed_probe_changed a bit for each register that did not come back
    # (the high half of EAX, EBX, ECX, EDX, ESI, EDI, EBP, DS, ES, FS, GS,
    # SS, SP). Interrupts are off around the call, and the timer's and the
    # keyboard's masked at the interrupt controller, so that only the call
    # uses that stack, also where it enables interrupts and goes on to the
    # BIOS.
    .globl keyfeed_probe, keyfeed_probe_ax, keyfeed_probe_flags, keyfeed_probe_changed
keyfeed_probe_ax:
    .word   0
keyfeed_probe_flags:
    .word   0
keyfeed_probe_changed:
    .word   0
keyfeed_probe_sp:
    .word   0
keyfeed_probe_mask:
    .byte   0
    .set    PIC_MASK, 0x21
    .set    TIMER_IRQ, 0x01
    .set    KEYBOARD_IRQ, 0x02
    .set    PROBE_STACK, 256
keyfeed_probe:
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    cli
    inb     $PIC_MASK, %al
    movb    %al, %cs:keyfeed_probe_mask
    orb     $(TIMER_IRQ | KEYBOARD_IRQ), %al
    outb    %al, $PIC_MASK
    movw    %sp, %cs:keyfeed_probe_sp
    movw    $keyfeed_probe_stack + PROBE_STACK, %sp
    movw    $0x4567, %ax
    movw    %ax, %ds
    movw    $0x5678, %ax
    movw    %ax, %es
    movw    $0x6789, %ax
    movw    %ax, %fs
    movw    $0x789a, %ax
    movw    %ax, %gs
    movl    $0x11223344, %ebx
    movl    $0x55667788, %ecx
    movl    $0x99aabbcc, %edx
    movl    $0xddeeff01, %esi
    movl    $0x23456789, %edi
    movl    $0x3456789a, %ebp
    movl    $0x5a5a0000, %eax
    movw    %cs:keyfeed_probe_ax, %ax
    int     $0x16
    movw    %ax, %cs:keyfeed_probe_ax
    pushfw
    popw    %cs:keyfeed_probe_flags
    movw    $0, %cs:keyfeed_probe_changed
    shrl    $16, %eax
    kept    %ax, $0x5a5a, 0x0001
    kept    %ebx, $0x11223344, 0x0002
    kept    %ecx, $0x55667788, 0x0004
    kept    %edx, $0x99aabbcc, 0x0008
    kept    %esi, $0xddeeff01, 0x0010
    kept    %edi, $0x23456789, 0x0020
    kept    %ebp, $0x3456789a, 0x0040
    movw    %ds, %ax
    kept    %ax, $0x4567, 0x0080
    movw    %es, %ax
    kept    %ax, $0x5678, 0x0100
    movw    %fs, %ax
    kept    %ax, $0x6789, 0x0200
    movw    %gs, %ax
    kept    %ax, $0x789a, 0x0400
    movw    %cs, %ax
    movw    %ss, %bx
    kept    %bx, %ax, 0x0800
    kept    %sp, $keyfeed_probe_stack + PROBE_STACK, 0x1000
    movw    %cs, %ax
    movw    %ax, %ss
    movw    %cs:keyfeed_probe_sp, %sp
    movb    %cs:keyfeed_probe_mask, %al
    outb    %al, $PIC_MASK
    sti
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    retl

    # One timer tick waited for on the probe stack, with the keyboard's
    # interrupt masked at the controller and the timer's enabled, so that
    # the tick, and what it calls, uses that stack. The stack's fill is the
    # C++ side's.
    .globl keyfeed_tick_probe
    .set    BIOS_TICKS, 0x6C
keyfeed_tick_probe:
    pushal
    pushw   %ds
    pushw   %es
    cli
    inb     $PIC_MASK, %al
    movb    %al, %cs:keyfeed_probe_mask
    andb    $~TIMER_IRQ, %al
    orb     $KEYBOARD_IRQ, %al
    outb    %al, $PIC_MASK
    movw    $0x40, %ax
    movw    %ax, %es
    movw    %sp, %cs:keyfeed_probe_sp
    movw    $keyfeed_probe_stack + PROBE_STACK, %sp
    movw    %es:BIOS_TICKS, %bx
    sti
1:  cmpw    %es:BIOS_TICKS, %bx
    je      1b
    cli
    movw    %cs:keyfeed_probe_sp, %sp
    movb    %cs:keyfeed_probe_mask, %al
    outb    %al, $PIC_MASK
    sti
    popw    %es
    popw    %ds
    popal
    retl

    # The timer tick of /W, /PS, /KS: the next code of keyfeed_schedule
    # goes into the buffer once keyfeed_ticks reaches its time, or on a
    # later tick when the buffer is full.
    .globl keyfeed_tick, keyfeed_tick_old, keyfeed_ticks, keyfeed_schedule_next
    .globl keyfeed_schedule_count, keyfeed_schedule_codes, keyfeed_schedule_times
keyfeed_tick_old:
    .long   0
keyfeed_ticks:
    .word   0
keyfeed_schedule_next:
    .word   0
keyfeed_schedule_count:
    .word   0
keyfeed_tick:
    pushw   %ax
    pushw   %cx
    pushw   %si
    incw    %cs:keyfeed_ticks
    movw    %cs:keyfeed_schedule_next, %si
    cmpw    %cs:keyfeed_schedule_count, %si
    jae     1f
    shlw    %si
    movw    %cs:keyfeed_ticks, %ax
    cmpw    %cs:keyfeed_schedule_times(%si), %ax
    jb      1f
    movw    %cs:keyfeed_schedule_codes(%si), %cx
    movw    $0x0500, %ax
    int     $0x16
    testb   %al, %al
    jnz     1f              /* the buffer is full: again on the next tick */
    incw    %cs:keyfeed_schedule_next
1:  popw    %si
    popw    %cx
    popw    %ax
    ljmp    *%cs:keyfeed_tick_old

    # The resident peeker of /T.
    .globl keyfeed_peeker, keyfeed_peeker_old
keyfeed_peeker_old:
    .long   0
keyfeed_peeker:
    pushw   %ax
    movb    $0x01, %ah
    int     $0x16
    popw    %ax
    ljmp    *%cs:keyfeed_peeker_old

    .bss
    .globl keyfeed_schedule_codes, keyfeed_schedule_times
keyfeed_schedule_codes:
    .space  128
keyfeed_schedule_times:
    .space  128
    .globl keyfeed_probe_stack
keyfeed_probe_stack:
    .space  PROBE_STACK
    .text
    .code16gcc
)");

extern "C" {
void keyfeed_tick_probe();
extern unsigned char keyfeed_hook[], keyfeed_hook_old[];
extern unsigned char keyfeed_probe_stack[];
extern unsigned char keyfeed_tick[], keyfeed_tick_old[], keyfeed_peeker[], keyfeed_peeker_old[];
extern volatile uint16_t keyfeed_ticks, keyfeed_schedule_next, keyfeed_schedule_count;
extern uint16_t keyfeed_schedule_codes[64], keyfeed_schedule_times[64];
extern uint16_t keyfeed_probe_ax, keyfeed_probe_flags, keyfeed_probe_changed;
}

namespace {

constexpr uint16_t f11 = 0x8500;
constexpr unsigned most_reads = 20000;

char name[64];
uint16_t codes[64];
unsigned code_count;
unsigned char record[8192];
unsigned record_length;
int32_t record_file = -1;

using test_tool::environment_field;
using test_tool::keep_vector;
using test_tool::next_word;
using test_tool::offset_of;
using test_tool::stay;
using test_tool::unstay;

void flush()
{
    dos_call(dos_write, static_cast<uint16_t>(record_file), static_cast<uint16_t>(record_length),
             record);
    record_length = 0;
}

void put_byte(unsigned char byte)
{
    if (record_length == sizeof record)
        flush();
    record[record_length++] = byte;
}

void put_word(uint16_t word)
{
    put_byte(static_cast<unsigned char>(word));
    put_byte(static_cast<unsigned char>(word >> 8));
}

// INT 16h: AX on return; *waiting is ZF clear, for the peeks.
uint16_t keyboard(uint16_t ax, uint16_t cx, bool *waiting)
{
    bool nothing;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(nothing) : "c"(cx) : "memory");
    *waiting = !nothing;
    return ax;
}

unsigned stuff(bool with_f11)
{
    unsigned taken = 0;
    bool waiting;
    for (unsigned i = 0; i < code_count; i++)
        if ((keyboard(0x0500, codes[i], &waiting) & 0xFF) == 0)
            taken++;
    if (with_f11)
        keyboard(0x0500, f11, &waiting);
    return taken;
}

void read_bios(uint16_t peek, uint16_t read)
{
    put_word(static_cast<uint16_t>(stuff(false)));
    for (unsigned n = 0; n < most_reads; n++) {
        bool waiting;
        uint16_t first = keyboard(peek, 0, &waiting);
        if (!waiting)
            break;
        uint16_t second = keyboard(peek, 0, &waiting);
        put_word(first);
        put_word(waiting ? second : 0xFFFF);
        put_word(keyboard(read, 0, &waiting));
    }
}

constexpr unsigned probe_stack_size = 256;
constexpr uint8_t probe_fill = 0xCC;
constexpr uint16_t zero_flag = 0x40;

// INT 16h through keyfeed_probe: AX on return, *waiting ZF clear. Records
// the registers that did not come back and how deep into its stack the
// call wrote.
uint16_t probed(uint16_t ax, bool *waiting)
{
    for (unsigned i = 0; i < probe_stack_size; i++)
        keyfeed_probe_stack[i] = probe_fill;
    keyfeed_probe_ax = ax;
    asm volatile("calll keyfeed_probe" : : : "memory");
    unsigned untouched = 0;
    while (untouched < probe_stack_size && keyfeed_probe_stack[untouched] == probe_fill)
        untouched++;
    put_word(keyfeed_probe_changed);
    put_word(static_cast<uint16_t>(probe_stack_size - untouched));
    *waiting = (keyfeed_probe_flags & zero_flag) == 0;
    return keyfeed_probe_ax;
}

void read_probed()
{
    put_word(static_cast<uint16_t>(stuff(false)));
    for (unsigned n = 0; n < most_reads; n++) {
        bool waiting;
        probed(0x0200, &waiting);
        probed(0x0100, &waiting);
        if (!waiting)
            break;
        put_word(probed(0x0000, &waiting));
    }
}

// Reads of DOS function `function` up to F11's 00 85.
void read_dos_until_f11(uint16_t function)
{
    bool extended = false;
    for (unsigned n = 0; n < most_reads; n++) {
        uint16_t ax = function;
        asm volatile("int $0x21" : "+a"(ax) : : "memory");
        unsigned char byte = static_cast<unsigned char>(ax);
        if (extended && byte == (f11 >> 8))
            return;
        if (extended)
            put_byte(0);
        extended = !extended && byte == 0;
        if (!extended)
            put_byte(byte);
    }
}

void read_dos(uint16_t function)
{
    put_word(static_cast<uint16_t>(stuff(true)));
    read_dos_until_f11(function);
}

void measure()
{
    uint16_t own = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_program_paragraphs));
    dos_call(dos_resize, own, 0, nullptr);
    uint16_t segment, offset;
    dos_get_vector(dos_keyboard_vector, &segment, &offset);
    put_word(dos_largest_free());
    put_word(offset);
    put_word(segment);
}

void handles()
{
    uint16_t segment, offset;
    dos_get_vector(dos_keyboard_vector, &segment, &offset);
    constexpr uint16_t handle_table = 0x18;
    for (uint16_t i = 0; i < 5; i++)
        put_byte(static_cast<unsigned char>(dos_read_far(segment, handle_table + i)));
}

constexpr uint8_t timer_tick_vector = 0x1C;
constexpr uint16_t bios_data = 0x40;
constexpr uint16_t tick_count = 0x6C;
constexpr unsigned idle_ticks = 3;

uint16_t bios_ticks()
{
    return dos_read_far(bios_data, tick_count);
}

void restore_vector(uint8_t vector, const unsigned char *old)
{
    dos_set_vector(vector, static_cast<uint16_t>(old[2] | old[3] << 8),
                   static_cast<uint16_t>(old[0] | old[1] << 8));
}

// The codes from `first` on go into the buffer on the timer's ticks.
void schedule(unsigned first, bool random)
{
    uint16_t at = 0;
    uint16_t seed = 12345;
    for (unsigned i = first; i < code_count; i++) {
        seed = static_cast<uint16_t>(seed * 25173U + 13849U);
        unsigned gap = random ? 1 + (seed >> 14) : i == first ? 5 : i == first + 1 ? 10 : 1;
        at = static_cast<uint16_t>(at + gap);
        keyfeed_schedule_codes[i - first] = codes[i];
        keyfeed_schedule_times[i - first] = at;
    }
    keyfeed_schedule_count = static_cast<uint16_t>(code_count - first);
    keep_vector(timer_tick_vector, keyfeed_tick_old);
    dos_set_vector(timer_tick_vector, dos_program_segment(), offset_of(keyfeed_tick));
}

void unschedule()
{
    restore_vector(timer_tick_vector, keyfeed_tick_old);
}

// DOS function AH with AL and DL: AX on return; *zero the flags' ZF.
uint16_t dos_console(uint16_t ax, uint8_t dl, bool *zero)
{
    bool z;
    asm volatile("int $0x21" : "+a"(ax), "=@ccz"(z) : "d"(static_cast<uint16_t>(dl)) : "memory");
    *zero = z;
    return ax;
}

// One byte by polling (06h, DL=FF), or by 0Bh then 07h; -1 when nothing
// waits.
int console_byte(bool kbhit)
{
    bool zero;
    if (kbhit) {
        if ((dos_console(0x0B00, 0, &zero) & 0xFF) == 0)
            return -1;
        return dos_console(0x0700, 0, &zero) & 0xFF;
    }
    uint16_t ax = dos_console(0x0600, 0xFF, &zero);
    return zero ? -1 : ax & 0xFF;
}

// Reads until idle_ticks pass with nothing read and nothing left to stuff.
void read_console(bool kbhit)
{
    uint16_t last = bios_ticks();
    uint16_t stuffed = keyfeed_schedule_next;
    unsigned read_count = 0;
    for (;;) {
        int byte = console_byte(kbhit);
        if (byte >= 0 || stuffed != keyfeed_schedule_next) {
            if (byte >= 0)
                put_byte(static_cast<unsigned char>(byte));
            if (byte >= 0 && keyfeed_schedule_count != 0 && ++read_count % 512 == 0)
                for (uint16_t now = bios_ticks(); bios_ticks() == now;) {
                }
            stuffed = keyfeed_schedule_next;
            last = bios_ticks();
        } else if (stuffed >= keyfeed_schedule_count &&
                   static_cast<uint16_t>(bios_ticks() - last) >= idle_ticks) {
            return;
        }
    }
}

void read_scheduled(bool kbhit, bool random)
{
    if (random) {
        unsigned all = code_count;
        code_count = 1;
        put_word(static_cast<uint16_t>(stuff(false)));
        code_count = all;
        schedule(1, true);
    } else {
        put_word(static_cast<uint16_t>(stuff(false)));
    }
    read_console(kbhit);
    if (random)
        unschedule();
}

// The next keystroke of the BIOS buffer, taken from it as the BIOS would,
// or -1 when it is empty.
int32_t take_from_buffer()
{
    constexpr uint16_t head_field = 0x1A, tail_field = 0x1C, start_field = 0x80, end_field = 0x82;
    int32_t key = -1;
    asm volatile("cli" ::: "memory");
    uint16_t head = dos_read_far(bios_data, head_field);
    if (head != dos_read_far(bios_data, tail_field)) {
        key = dos_read_far(bios_data, head);
        head = static_cast<uint16_t>(head + 2);
        if (head >= dos_read_far(bios_data, end_field))
            head = dos_read_far(bios_data, start_field);
        dos_write_far(bios_data, head_field, head);
    }
    asm volatile("sti" ::: "memory");
    return key;
}

void read_buffer_itself()
{
    put_word(static_cast<uint16_t>(stuff(false)));
    bool waiting;
    put_word(keyboard(0x0100, 0, &waiting));
    uint16_t last = bios_ticks();
    while (static_cast<uint16_t>(bios_ticks() - last) < idle_ticks) {
        int32_t key = take_from_buffer();
        if (key >= 0) {
            put_word(static_cast<uint16_t>(key));
            last = bios_ticks();
        }
    }
}

void read_line()
{
    put_word(static_cast<uint16_t>(stuff(false)));
    static unsigned char line[130];
    line[0] = 128;
    uint16_t ax = 0x0A00;
    asm volatile("int $0x21" : "+a"(ax) : "d"(line) : "memory");
    put_byte(line[1]);
    for (unsigned i = 0; i < line[1]; i++)
        put_byte(line[2 + i]);
}

void flush_mid_macro()
{
    put_word(static_cast<uint16_t>(stuff(false)));
    bool zero;
    for (int i = 0; i < 2; i++)
        put_byte(static_cast<unsigned char>(dos_console(0x0700, 0, &zero)));
    dos_console(0x0C00, 0, &zero);
    keyboard(0x0500, 0x1071, &zero);
    read_console(false);
}

// Reads that wait in the BIOS, or in DOS, while the codes come on the
// timer's ticks.
void read_waiting(bool through_dos)
{
    put_word(0);
    if (through_dos && code_count < sizeof codes / sizeof codes[0])
        codes[code_count++] = f11;
    schedule(0, false);
    if (through_dos) {
        read_dos_until_f11(0x0800);
    } else {
        uint16_t last = code_count > 0 ? codes[code_count - 1] : 0;
        for (unsigned n = 0; n < most_reads; n++) {
            bool waiting;
            uint16_t key = keyboard(0x0000, 0, &waiting);
            put_word(key);
            if (key == last)
                break;
        }
    }
    unschedule();
}

// COUNT reads after the codes: what is left of a macro waits on.
void read_some(unsigned count)
{
    put_word(static_cast<uint16_t>(stuff(false)));
    for (unsigned n = 0; n < count; n++) {
        bool waiting;
        put_word(keyboard(0x0000, 0, &waiting));
    }
}

// The largest block of upper memory, the link state and the strategy
// put back after.
uint16_t largest_upper()
{
    int32_t link = dos_call(0x5802, 0, 0, nullptr);
    int32_t strategy = dos_call(0x5800, 0, 0, nullptr);
    if (link < 0 || strategy < 0)
        return 0;
    dos_call(0x5803, 1, 0, nullptr);
    dos_call(0x5801, 0x40, 0, nullptr);
    uint16_t ax = dos_allocate;
    uint16_t bx = 0xFFFF;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) : : "memory");
    if (!failed) {
        dos_free_block(ax);
        bx = 0xFFFF;
    }
    dos_call(0x5801, static_cast<uint16_t>(strategy), 0, nullptr);
    dos_call(0x5803, static_cast<uint16_t>(link & 0xFF), 0, nullptr);
    return bx;
}

[[noreturn]] void fill()
{
    uint16_t own = dos_program_segment();
    put_word(own);
    flush();
    dos_call(dos_close, static_cast<uint16_t>(record_file), 0, nullptr);
    uint16_t size = static_cast<uint16_t>(dos_read_far(own, 2) - own);
    asm volatile("int $0x21" : : "a"(dos_keep), "d"(size) : "memory");
    __builtin_unreachable();
}

int unfill(const char *file)
{
    int32_t handle = dos_call(dos_open_read, 0, 0, file);
    uint16_t segment = 0;
    if (handle < 0 || dos_call(dos_read, static_cast<uint16_t>(handle), 2, &segment) != 2)
        return 2;
    dos_call(dos_close, static_cast<uint16_t>(handle), 0, nullptr);
    dos_free_block(dos_read_far(segment, environment_field));
    dos_free_block(segment);
    return 0;
}

void measure_upper()
{
    uint16_t own = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_program_paragraphs));
    dos_call(dos_resize, own, 0, nullptr);
    uint16_t segment, offset;
    dos_get_vector(dos_keyboard_vector, &segment, &offset);
    put_word(dos_largest_free());
    put_word(largest_upper());
    put_word(offset);
    put_word(segment);
    put_word(static_cast<uint16_t>(dos_call(0x5800, 0, 0, nullptr)));
    put_word(static_cast<uint16_t>(dos_call(0x5802, 0, 0, nullptr)));
}

// @FILE for the codes: more of them than a command line holds, as
// 16-bit words.
void read_codes(const char *p, char *word)
{
    char file[64];
    // The name began in `word`; the rest of it, if longer, follows at p.
    unsigned length = 0;
    for (const char *c = word + 1; *c != '\0' && length + 1 < sizeof file; c++)
        file[length++] = *c;
    while (*p != ' ' && *p != '\r' && length + 1 < sizeof file)
        file[length++] = *p++;
    file[length] = '\0';
    int32_t handle = dos_call(dos_open_read, 0, 0, file);
    if (handle < 0)
        return;
    int32_t got = dos_call(dos_read, static_cast<uint16_t>(handle), sizeof codes, codes);
    code_count = got > 0 ? static_cast<unsigned>(got) / 2 : 0;
    dos_call(dos_close, static_cast<uint16_t>(handle), 0, nullptr);
}

// The buffer emptied as programs do it, by writing its pointers.
void empty_buffer(char how)
{
    constexpr uint16_t head_field = 0x1A, tail_field = 0x1C, start_field = 0x80;
    asm volatile("cli" ::: "memory");
    uint16_t head = dos_read_far(bios_data, head_field);
    uint16_t tail = dos_read_far(bios_data, tail_field);
    if (how == 'T') {
        dos_write_far(bios_data, tail_field, head);
    } else if (how == 'H') {
        dos_write_far(bios_data, head_field, tail);
    } else {
        uint16_t start = dos_read_far(bios_data, start_field);
        dos_write_far(bios_data, head_field, start);
        dos_write_far(bios_data, tail_field, start);
    }
    asm volatile("sti" ::: "memory");
}

constexpr uint16_t break_flag = 0x71;
constexpr uint8_t break_seen = 0x80;

// Ctrl-Break, pressed on the emulated keyboard by the emulator's runner
// (dosbox_x_run.js), which the command line before asks for: a wait of up
// to ten seconds for the BIOS's break flag (0040:0071h bit 7), cleared at
// the start.
void press_ctrl_break()
{
    constexpr uint16_t ten_seconds = 182;
    uint16_t start = bios_ticks();
    while (!(dos_read_far(bios_data, break_flag) & break_seen) &&
           static_cast<uint16_t>(bios_ticks() - start) < ten_seconds) {
    }
}

// What an AT BIOS does on Ctrl-Break, done by the program, for an emulator
// whose keyboard nothing presses: the buffer emptied to its start, the
// break flag set, INT 1Bh, and the keystroke 0000h stored.
void bios_ctrl_break()
{
    empty_buffer('S');
    dos_write_far(bios_data, break_flag,
                  static_cast<uint16_t>(dos_read_far(bios_data, break_flag) | break_seen));
    asm volatile("int $0x1B" ::: "memory");
    bool waiting;
    keyboard(0x0500, 0, &waiting);
}

// Two reads, Ctrl-Break, then reads until F11 or idle_ticks of nothing.
void read_across_break(bool bios, bool pressed)
{
    // A break pressed before its time is undone: the buffer emptied, the
    // flag cleared; the wait for it then runs out, and the reads show it.
    empty_buffer('T');
    dos_write_far(bios_data, break_flag,
                  static_cast<uint16_t>(dos_read_far(bios_data, break_flag) & 0xFF00));
    bool waiting;
    stuff(true);
    for (int i = 0; i < 2; i++) {
        if (bios) {
            put_word(keyboard(0x0000, 0, &waiting));
        } else {
            uint16_t ax = 0x0100;
            asm volatile("int $0x21" : "+a"(ax) : : "memory");
            put_byte(static_cast<unsigned char>(ax));
        }
    }
    flush();
    if (pressed)
        press_ctrl_break();
    else
        bios_ctrl_break();
    uint16_t last = bios_ticks();
    while (static_cast<uint16_t>(bios_ticks() - last) < idle_ticks) {
        if (bios) {
            keyboard(0x0100, 0, &waiting);
            if (!waiting)
                continue;
            uint16_t key = keyboard(0x0000, 0, &waiting);
            put_word(key);
            if (key == f11)
                return;
        } else {
            bool zero;
            if ((dos_console(0x0B00, 0, &zero) & 0xFF) == 0)
                continue;
            uint16_t ax = 0x0100;
            asm volatile("int $0x21" : "+a"(ax) : : "memory");
            put_byte(static_cast<unsigned char>(ax));
        }
        flush();
        last = bios_ticks();
    }
}

// The most bytes of its own stack a timer tick used, of four.
void tick_stack()
{
    bool waiting;
    stuff(false);
    keyboard(0x0100, 0, &waiting);
    unsigned most = 0;
    for (int n = 0; n < 4; n++) {
        for (unsigned i = 0; i < probe_stack_size; i++)
            keyfeed_probe_stack[i] = probe_fill;
        asm volatile("calll keyfeed_tick_probe" : : : "memory");
        unsigned untouched = 0;
        while (untouched < probe_stack_size && keyfeed_probe_stack[untouched] == probe_fill)
            untouched++;
        if (probe_stack_size - untouched > most)
            most = probe_stack_size - untouched;
    }
    put_word(static_cast<uint16_t>(most));
    for (unsigned n = 0; n < most_reads; n++) {
        keyboard(0x0100, 0, &waiting);
        if (!waiting)
            break;
        keyboard(0x0000, 0, &waiting);
    }
}

} // namespace

int main()
{
    char word[16];
    const char *p = next_word(reinterpret_cast<const char *>(0x81), word, sizeof word);
    char mode = word[1];
    bool spread = word[2] == 'S';
    char word1 = word[2];
    char word2 = word1 != '\0' ? word[3] : '\0';
    if (mode == 'H')
        stay(dos_keyboard_vector, keyfeed_hook_old, keyfeed_hook);
    if (mode == 'X')
        return unstay(dos_keyboard_vector, keyfeed_hook_old, keyfeed_hook);
    if (mode == 'T')
        stay(timer_tick_vector, keyfeed_peeker_old, keyfeed_peeker);
    if (mode == 'Y')
        return unstay(timer_tick_vector, keyfeed_peeker_old, keyfeed_peeker);
    if (mode == 'F') {
        empty_buffer(word1);
        return 0;
    }
    if (mode != 'S')
        p = next_word(p, name, sizeof name);
    unsigned count = 0;
    if (mode == 'O') {
        p = next_word(p, word, sizeof word);
        for (const char *d = word; *d != '\0'; d++)
            count = count * 10 + static_cast<unsigned>(*d - '0');
    }
    if (mode == 'Z')
        return unfill(name);
    for (;;) {
        p = next_word(p, word, sizeof word);
        if (word[0] == '\0' || code_count == sizeof codes / sizeof codes[0])
            break;
        if (word[0] == '@') {
            read_codes(p, word);
            break;
        }
        codes[code_count++] = test_tool::number(word, 16);
    }
    if (mode == 'S') {
        stuff(false);
        return 0;
    }
    record_file = dos_call(dos_create, 0, 0, name);
    if (record_file < 0)
        return 2;
    if (mode == 'B')
        read_bios(0x0100, 0x0000);
    else if (mode == 'E')
        read_bios(0x1100, 0x1000);
    else if (mode == 'D')
        read_dos(word1 == '1' ? 0x0100 : word1 == '7' ? 0x0700 : 0x0800);
    else if (mode == 'R')
        read_probed();
    else if (mode == 'M')
        measure();
    else if (mode == 'J')
        handles();
    else if (mode == 'N')
        measure_upper();
    else if (mode == 'G')
        fill();
    else if (mode == 'P' || mode == 'K')
        read_scheduled(mode == 'K', spread);
    else if (mode == 'L')
        read_line();
    else if (mode == 'I')
        read_buffer_itself();
    else if (mode == 'C')
        flush_mid_macro();
    else if (mode == 'W')
        read_waiting(word1 == 'D');
    else if (mode == 'O')
        read_some(count);
    else if (mode == 'A')
        read_across_break(word1 == 'B', word2 != 'P');
    else if (mode == 'Q')
        tick_stack();
    flush();
    dos_call(dos_close, static_cast<uint16_t>(record_file), 0, nullptr);
    return 0;
}
