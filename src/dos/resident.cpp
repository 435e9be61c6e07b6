// The resident player on MS-DOS: its handler of the BIOS keyboard service
// (INT 16h), and loading, finding and unloading the copy that stays.
//
// What stays is one memory block: the first 0x60 bytes of the program
// segment prefix, then the resident part (.resident, see com.ld), then the
// KEYS.MAC file as it was read, then the name it was loaded from, ended by
// a NUL. The handler addresses all of it from its own code segment.
//
// The handler takes the reads (functions 00h and 10h) and the peeks (01h
// and 11h); every other function goes straight to the handler before it.
// A read whose keystroke from the BIOS is the key code of an index entry
// (the first in file order) swallows it and starts that entry's text; the
// reads that follow deliver the text one keystroke each, and no keystroke
// a text delivers is looked up again. CR LF is one Enter (0x1C0D); any
// other byte B is the keystroke with B as its character code and the scan
// code the loader put at B in the scan code table (0 from 0x80 up). A
// peek reports the keystroke the next read returns, without taking it,
// and starts the macro of a defined keystroke it finds waiting; ZF is set
// only when nothing waits and no macro is typing.
//
// The handler is 16-bit code: it touches no 32-bit register, keeps every
// register but AX (and the flags' ZF for a peek), calls no DOS function,
// runs with interrupts enabled and on a stack of its own, which it leaves
// as it is when the handler before it comes back into it from an
// interrupt.
#include "platform/resident.h"

#include "dos.h"

asm(R"(
    .section .resident, "awx", @progbits
    .code16
    .globl resident_old_vector, resident_text_area, resident_scan_codes
    .globl resident_signature, resident_handler, resident_file_size
resident_old_vector:
    .long   0               # the handler before this one
resident_playing:
    .word   0               # the next byte of the text being typed; 0: none
resident_text_area:
    .word   0               # where the texts begin
resident_file_size:
    .word   0               # the bytes of KEYS.MAC; its name follows them
resident_saved_sp:
    .word   0
resident_saved_ss:
    .word   0
resident_busy:
    .byte   0xff            # 0 while the handler runs, more when it is nested
    # Beside the handler, so that a copy is known from its vector alone.
resident_signature:
    .ascii  "KEYPLAY"
    .byte   1
resident_handler:
    testb   $0xee, %ah      # 00h, 01h, 10h and 11h are the player's
    jz      1f
    ljmp    *%cs:resident_old_vector
1:  pushw   %bp
    pushw   %es
    movw    %sp, %bp
    pushw   %ss
    popw    %es             # ES:BP: the caller's frame, its flags at 8
    cli
    incb    %cs:resident_busy
    jnz     2f
    movw    %ss, %cs:resident_saved_ss
    movw    %sp, %cs:resident_saved_sp
    pushw   %cs
    popw    %ss
    movw    $resident_stack_top, %sp
2:  sti
    cld
    pushw   %ds
    pushw   %si
    pushw   %bx
    pushw   %cs
    popw    %ds
    testb   $1, %ah
    jnz     resident_peek

    # A read: the macro's next keystroke, or the BIOS's.
resident_read:
    movw    resident_playing, %si
    testw   %si, %si
    jnz     3f
    movb    %ah, %bl
    pushfw
    lcallw  *resident_old_vector
    call    resident_lookup
    jc      resident_done
    cmpb    $0, (%si)
    jne     3f
    movb    %bl, %ah        # an empty macro: the key typed nothing
    jmp     resident_read
3:  call    resident_keystroke
    cmpb    $0, (%si)
    jne     4f
    xorw    %si, %si
4:  movw    %si, resident_playing
    jmp     resident_done

    # A peek: the keystroke the next read returns.
resident_peek:
    movw    resident_playing, %si
    testw   %si, %si
    jnz     6f
    movb    %ah, %bl
    pushfw
    lcallw  *resident_old_vector
    jz      resident_nothing
    call    resident_lookup
    jc      7f
    movb    %bl, %ah        # a defined key waits: take it
    decb    %ah
    pushfw
    lcallw  *resident_old_vector
    cmpb    $0, (%si)
    jne     5f
    movb    %bl, %ah        # an empty macro: look again
    jmp     resident_peek
5:  movw    %si, resident_playing
6:  call    resident_keystroke
7:  andb    $0xbf, %es:8(%bp)
    jmp     resident_done
resident_nothing:
    orb     $0x40, %es:8(%bp)

resident_done:
    popw    %bx
    popw    %si
    popw    %ds
    cli
    decb    %cs:resident_busy
    jns     8f
    movw    %cs:resident_saved_ss, %ss
    movw    %cs:resident_saved_sp, %sp
8:  popw    %es
    popw    %bp
    iret

    # AX: a keystroke. Carry clear and SI at its text when an entry has it.
resident_lookup:
    movw    $resident_end, %si
9:  cmpw    $0, (%si)
    je      10f
    cmpw    %ax, (%si)
    je      11f
    addw    $4, %si
    jmp     9b
10: stc
    ret
11: movw    2(%si), %si
    addw    resident_text_area, %si     # inside the segment: no carry
    ret

    # SI at a byte of a text: AX the keystroke that types it, SI past it.
resident_keystroke:
    lodsb
    cmpb    $0x0d, %al
    jne     12f
    cmpb    $0x0a, (%si)
    jne     12f
    incw    %si             # CR LF is one Enter
12: movb    $0, %ah
    cmpb    $0x80, %al
    jae     13f
    movw    %ax, %bx
    movb    resident_scan_codes(%bx), %ah
13: ret

resident_scan_codes:
    .space  128

    # The stack. Until the handler first runs, its place holds the end of
    # the load, run here once the resident part has been moved down: BX
    # the file, DX its size, BP the paragraphs to keep.
resident_stack:
resident_launch_low:
    movw    %bx, %si
    movw    $resident_end, %di
    movw    %dx, %cx
    rep movsb
    movw    $0x2516, %ax
    movw    $resident_handler, %dx
    int     $0x21
    movw    %bp, %dx
    movw    $0x3100, %ax
    int     $0x21
    .space  256 - (. - resident_stack)
resident_stack_top:

    # Moves the resident part down over the end of the program segment
    # prefix; the code here lies beyond it. Called with the file in AX, its
    # size in DX, the paragraphs to keep in CX.
    .section .launch, "ax", @progbits
    .globl dos_launch_resident
dos_launch_resident:
    movw    %ax, %bx
    movw    %cx, %bp
    movw    $resident_image, %si
    movw    $resident_start, %di
    movw    $resident_size, %cx
    cld
    rep movsb
    jmp     resident_launch_low
    .code16gcc
    .text
)");

extern "C" {
extern unsigned char resident_start[], resident_end[], resident_image[];
extern unsigned char resident_old_vector[], resident_text_area[], resident_scan_codes[];
extern unsigned char resident_signature[], resident_handler[], resident_file_size[];
[[noreturn]] void dos_launch_resident(uint16_t file, uint16_t size, uint16_t paragraphs);
}

namespace {

constexpr unsigned signature_size = 8;
constexpr uint16_t prefix_kept = 0x60; // of the program segment prefix
constexpr uint16_t environment_field = 0x2C;
constexpr int standard_handles = 5;

// A copy found by find_resident: the segment of its block.
uint16_t found_segment;

uint16_t offset_of(const void *place)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(place));
}

// Where a byte of the resident part lies in this program's image, before
// the move.
unsigned char *in_image(const unsigned char *place)
{
    return resident_image + (place - resident_start);
}

bool signature_at(uint16_t segment)
{
    uint16_t at = offset_of(resident_signature);
    const unsigned char *own = in_image(resident_signature);
    for (unsigned i = 0; i < signature_size; i += 2)
        if (dos_read_far(segment, static_cast<uint16_t>(at + i)) != (own[i] | own[i + 1] << 8))
            return false;
    return true;
}

// The first memory control block: the word before the list of lists.
uint16_t first_memory_block()
{
    uint16_t segment, offset;
    uint16_t ax = dos_list_of_lists;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w0\n\t"
                 "popw %%es"
                 : "=r"(segment), "=b"(offset), "+a"(ax)
                 :
                 : "memory");
    return dos_read_far(segment, static_cast<uint16_t>(offset - 2));
}

// A copy in the memory chain, other than this program: hooked over when
// the vector does not lead to it. A copy's block is its own owner, as a
// program's is; a block that another one owns (an environment, say) may
// hold the bytes of a copy unloaded before, and is no copy.
bool copy_in_memory_chain()
{
    uint16_t own = dos_program_segment();
    uint16_t block = first_memory_block();
    for (unsigned count = 0; count < 0x1000; count++) {
        uint16_t kind = dos_read_far(block, 0) & 0xFF;
        if (kind != 'M' && kind != 'Z')
            return false;
        uint16_t owner = dos_read_far(block, 1);
        uint16_t paragraphs = dos_read_far(block, 3);
        uint16_t data = static_cast<uint16_t>(block + 1);
        if (owner == data && data != own &&
            paragraphs * 16U >= offset_of(resident_signature) + signature_size &&
            signature_at(data)) {
            found_segment = data;
            return true;
        }
        if (kind == 'Z')
            return false;
        block = static_cast<uint16_t>(data + paragraphs);
    }
    return false;
}

// The file and its name, the NUL included.
uint16_t kept_bytes(uint32_t file_size, const char *name)
{
    const char *end = name;
    while (*end++ != '\0') {
    }
    return static_cast<uint16_t>(file_size + static_cast<uint16_t>(end - name));
}

uint16_t paragraphs_for(uint16_t kept)
{
    return static_cast<uint16_t>((offset_of(resident_end) + kept + 15U) >> 4);
}

} // namespace

resident_state find_resident()
{
    uint16_t segment, offset;
    dos_get_vector(dos_keyboard_vector, &segment, &offset);
    if (offset == offset_of(resident_handler) && signature_at(segment)) {
        found_segment = segment;
        return resident_loaded;
    }
    return copy_in_memory_chain() ? resident_hooked_over : resident_none;
}

void describe_resident(resident_description *description)
{
    uint16_t file_size = dos_read_far(found_segment, offset_of(resident_file_size));
    uint16_t file = offset_of(resident_end);
    unsigned count = 0;
    while (dos_read_far(found_segment, static_cast<uint16_t>(file + 4 * count)) != 0)
        count++;
    uint16_t at = static_cast<uint16_t>(file + file_size);
    for (unsigned i = 0; i < resident_name_size; i++) {
        char c = static_cast<char>(dos_read_far(found_segment, static_cast<uint16_t>(at + i)));
        description->name[i] = i + 1 < resident_name_size ? c : '\0';
        if (c == '\0')
            break;
    }
    uint16_t paragraphs = dos_read_far(static_cast<uint16_t>(found_segment - 1), 3);
    description->macro_count = count;
    description->file_size = file_size;
    description->overhead = 16 + 16U * paragraphs - file_size;
}

void unload_resident()
{
    uint16_t at = offset_of(resident_old_vector);
    dos_set_vector(dos_keyboard_vector, dos_read_far(found_segment, static_cast<uint16_t>(at + 2)),
                   dos_read_far(found_segment, at));
    // The signature goes, so that the freed memory is not taken for a copy.
    dos_write_far(found_segment, offset_of(resident_signature), 0);
    dos_free_block(found_segment);
}

uint32_t resident_overhead(uint32_t file_size, const char *name)
{
    // The block's header, then its paragraphs.
    return 16 + 16U * paragraphs_for(kept_bytes(file_size, name)) - file_size;
}

void stay_resident(unsigned char *file, uint32_t size, uint32_t text_start,
                   const uint8_t *scan_codes, const char *name)
{
    uint16_t kept = kept_bytes(size, name);
    for (unsigned char *to = file + size; (*to++ = static_cast<unsigned char>(*name++)) != 0;) {
    }
    unsigned char *file_size = in_image(resident_file_size);
    file_size[0] = static_cast<unsigned char>(size);
    file_size[1] = static_cast<unsigned char>(size >> 8);
    unsigned char *codes = in_image(resident_scan_codes);
    for (unsigned i = 0; i < 128; i++)
        codes[i] = scan_codes[i];
    uint16_t text_area = static_cast<uint16_t>(offset_of(resident_end) + text_start);
    unsigned char *area = in_image(resident_text_area);
    area[0] = static_cast<unsigned char>(text_area);
    area[1] = static_cast<unsigned char>(text_area >> 8);
    uint16_t old_segment, old_offset;
    dos_get_vector(dos_keyboard_vector, &old_segment, &old_offset);
    unsigned char *old = in_image(resident_old_vector);
    old[0] = static_cast<unsigned char>(old_offset);
    old[1] = static_cast<unsigned char>(old_offset >> 8);
    old[2] = static_cast<unsigned char>(old_segment);
    old[3] = static_cast<unsigned char>(old_segment >> 8);

    // A copy that keeps its handles holds places in DOS's file table.
    for (int handle = 0; handle < standard_handles; handle++)
        dos_call(dos_close, static_cast<uint16_t>(handle), 0, nullptr);
    uint16_t own = dos_program_segment();
    uint16_t environment = dos_read_far(own, environment_field);
    if (environment != 0)
        dos_free_block(environment);
    dos_write_far(own, environment_field, 0);

    // Where a copy unloaded before this load left free memory below this
    // program, big enough for the new one, the new one goes there: this
    // program then ends as usual, and the memory stays in one piece.
    uint16_t paragraphs = paragraphs_for(kept);
    uint16_t resident_bytes = static_cast<uint16_t>(offset_of(resident_end) - prefix_kept);
    int32_t low = dos_call(dos_allocate, paragraphs, 0, nullptr);
    if (low >= 0 && low < own) {
        uint16_t segment = static_cast<uint16_t>(low);
        dos_copy_far(segment, 0, reinterpret_cast<const void *>(0), prefix_kept);
        dos_copy_far(segment, prefix_kept, resident_image, resident_bytes);
        dos_copy_far(segment, offset_of(resident_end), file, kept);
        // The block is its own owner, so that it stays when this program
        // ends; its name is the program's.
        uint16_t header = static_cast<uint16_t>(segment - 1);
        dos_write_far(header, 1, segment);
        dos_write_far(header, 8, 'K' | 'E' << 8);
        dos_write_far(header, 10, 'Y' | 'P' << 8);
        dos_write_far(header, 12, 'L' | 'A' << 8);
        dos_write_far(header, 14, 'Y');
        dos_set_vector(dos_keyboard_vector, segment, offset_of(resident_handler));
        dos_call(dos_exit, 0, 0, nullptr);
        __builtin_unreachable();
    }
    if (low >= 0)
        dos_free_block(static_cast<uint16_t>(low));
    dos_launch_resident(offset_of(file), kept, paragraphs);
}
