// TICKUSE.COM: a resident program that, on every timer tick, uses the
// stack it interrupts as disk caches, mouse drivers and clocks do, for the
// player's tests. Test use only.
//
//   TICKUSE BYTES [CODE...]  hooks the timer's interrupt (INT 08h) and stays
//                            resident: on every tick, before the handler
//                            before it, BYTES bytes (decimal) below the
//                            interrupted stack pointer are written, the
//                            interrupt's own frame and registers among
//                            them; the codes (hexadecimal) go into the
//                            BIOS keyboard buffer with INT 16h function
//                            05h, the first ten ticks after the load, each
//                            next one two ticks after the one before (or
//                            on the first tick after with room for it)
//   TICKUSE /U               unhooks that handler and frees its memory
//
// Exit status: 0; 3 when /U finds the vector leading elsewhere.
#include "far_memory.h"
#include "test_tool.h"

asm(R"(
    .text
    .code16
    .globl tickuse_tick, tickuse_old, tickuse_bytes, tickuse_codes, tickuse_code_count
tickuse_old:
    .long   0
/* What a tick writes below the stack it interrupts, besides its frame and
   the four registers: BYTES less those 14. */
tickuse_bytes:
    .word   0
tickuse_ticks:
    .word   0
tickuse_next:
    .word   0
tickuse_code_count:
    .word   0
tickuse_codes:
    .space  64
/* INT 08h. Takes nothing, clobbers nothing; runs with interrupts off. */
tickuse_tick:
    pushw   %ax
    pushw   %cx
    pushw   %di
    pushw   %es
    movw    %ss, %ax
    movw    %ax, %es
    movw    %sp, %di
    movw    %cs:tickuse_bytes, %cx
    subw    %cx, %di
    movb    $0xa5, %al
    cld
    rep stosb
    /* A code due: into the buffer. */
    incw    %cs:tickuse_ticks
    movw    %cs:tickuse_next, %di
    cmpw    %cs:tickuse_code_count, %di
    jae     1f
    movw    %di, %ax
    shlw    %ax
    addw    $10, %ax
    cmpw    %cs:tickuse_ticks, %ax
    ja      1f
    shlw    %di
    movw    %cs:tickuse_codes(%di), %cx
    movw    $0x0500, %ax
    int     $0x16
    testb   %al, %al
    jnz     1f              /* the buffer is full: again on the next tick */
    incw    %cs:tickuse_next
1:  popw    %es
    popw    %di
    popw    %cx
    popw    %ax
    ljmp    *%cs:tickuse_old
    .code16gcc
)");

extern "C" {
extern unsigned char tickuse_tick[], tickuse_old[];
extern uint16_t tickuse_bytes, tickuse_code_count, tickuse_codes[32];
}

namespace {

constexpr uint8_t timer_vector = 0x08;
// The interrupt's frame (flags, CS, IP) and the four registers the handler
// pushes before it writes the rest.
constexpr uint16_t frame_bytes = 6 + 8;

} // namespace

int main()
{
    using test_tool::next_word;
    using test_tool::number;
    char word[16];
    const char *p = next_word(reinterpret_cast<const char *>(0x81), word, sizeof word);
    if (word[0] == '/')
        return test_tool::unstay(timer_vector, tickuse_old, tickuse_tick);
    uint16_t bytes = number(word, 10);
    tickuse_bytes = bytes > frame_bytes ? static_cast<uint16_t>(bytes - frame_bytes) : 0;
    for (;;) {
        p = next_word(p, word, sizeof word);
        if (word[0] == '\0' || tickuse_code_count == 32)
            break;
        tickuse_codes[tickuse_code_count++] = number(word, 16);
    }
    test_tool::stay(timer_vector, tickuse_old, tickuse_tick);
}
