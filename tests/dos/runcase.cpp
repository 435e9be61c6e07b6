// RUNCASE.COM: runs one program under test in the current directory and
// records all it shows. Test use only.
//
//   RUNCASE [/R] [/M] [/S] [/F] [/H] [/U] PREFIX PROGRAM [ARGUMENTS]
//
// Standard output goes to PREFIX.OUT and standard error to PREFIX.ERR
// (DOS's shell redirects only the first); the exit status is written to
// PREFIX.ST in decimal. Before the run:
//   /R  gives KEYS.MAC the read-only attribute;
//   /M  leaves the program little memory: room for itself, not for 16 KB
//       more;
//   /S  leaves it less than it needs for itself;
//   /F  leaves it the same room, and a block of 16 KB and more free, but
//       farther than 64 KB from the program's start;
//   /H  loads it high, as the shell's LOADHIGH does: the upper memory
//       linked and the allocation strategy high first while it runs, both
//       put back after it;
//   /U  loads it high with no conventional memory free (this program
//       holds all of it while the other runs), so that DOS puts the
//       program itself in upper memory.
// /H and /U stand in for the shell's LH in DOSBox-X, whose WebAssembly
// build dies now and then when its shell's LH runs a program while a
// resident program is in memory, and not when a program loads another
// with the same upper memory link and strategy.
#include "far_memory.h"
#include "test_tool.h"

// While the program runs, its exit (INT 21h 4Ch) first closes its standard
// output and standard error through INT 21h 3Eh, as DOS would at the exit
// anyway. DOSBox-X's WebAssembly build corrupts its own memory now and then
// when an exit closes a file that the program inherited and wrote to (about
// one exit in fifty; the emulator dies soon after), and not when the
// program closed it before.
//
// The hook hides itself from the program: getting the INT 21h vector gives
// the handler after it, and setting the vector sets that handler instead,
// so that the program under test sees the vectors as its shell left them.
// A resident player that the shell loaded is then found loaded, not hooked
// over, and one that the program loads stays hooked in once this program
// has put the vector back.
asm(R"(
    .text
    .code16
    .globl runcase_exit_hook, runcase_exit_hook_old
runcase_exit_hook_old:
    .long   0
    # INT 21h handler. Takes and gives what INT 21h does; for AH=4Ch it
    # closes handles 1 and 2 through the previous handler first, keeping
    # AX and BX (the carry of the closes is not looked at), then goes on
    # to the previous handler. AX=3521h gives the previous handler in
    # ES:BX; AX=2521h makes DS:DX the previous handler.
runcase_exit_hook:
    cmpw    $0x3521, %ax
    jne     2f
    lesw    %cs:runcase_exit_hook_old, %bx
    iret
2:  cmpw    $0x2521, %ax
    jne     3f
    movw    %dx, %cs:runcase_exit_hook_old
    movw    %ds, %cs:runcase_exit_hook_old + 2
    iret
3:  cmpb    $0x4C, %ah
    jne     1f
    pushw   %ax
    pushw   %bx
    movw    $1, %bx
    movb    $0x3E, %ah
    pushfw
    lcall   *%cs:runcase_exit_hook_old
    movw    $2, %bx
    movb    $0x3E, %ah
    pushfw
    lcall   *%cs:runcase_exit_hook_old
    popw    %bx
    popw    %ax
1:
    ljmp    *%cs:runcase_exit_hook_old
    .code16gcc
)");

extern "C" {
extern unsigned char runcase_exit_hook[], runcase_exit_hook_old[];
}

namespace {

// The memory the program under test gets with /M and /F, in paragraphs: a
// little more than it needs for itself, and less than that and 16 KB; with
// /S, less than it needs for itself.
constexpr uint16_t small_room = 2000;
constexpr uint16_t too_small_room = 1000;
constexpr uint16_t far_gap = 3000;
constexpr uint16_t far_block = 1500;
constexpr uint8_t dos_vector = 0x21;
// INT 21h function 58h: AL 0 gets the allocation strategy, 1 sets it from
// BX; 2 gets the upper memory link, 3 sets it from BX.
constexpr uint16_t get_strategy = 0x5800, set_strategy = 0x5801;
constexpr uint16_t get_link = 0x5802, set_link = 0x5803;
constexpr uint16_t high_first = 0x80;

struct execute_block {
    uint16_t environment; // 0: a copy of this program's
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};

char tail[128];
char prefix[64];
char program[64];
char name[72];
execute_block block;
uint32_t saved_stack;

// PREFIX and an extension.
const char *file_name(const char *extension)
{
    char *q = name;
    for (const char *p = prefix; *p != '\0';)
        *q++ = *p++;
    while ((*q++ = *extension++) != '\0')
        ;
    return name;
}

int32_t create(const char *extension)
{
    return dos_call(dos_create, 0, 0, file_name(extension));
}

// The largest block DOS could give now, in paragraphs.
uint16_t largest_free()
{
    uint16_t ax = dos_allocate;
    uint16_t bx = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    return bx;
}

uint16_t allocate(uint16_t paragraphs)
{
    return static_cast<uint16_t>(dos_call(dos_allocate, paragraphs, 0, nullptr));
}

void free_block(uint16_t segment)
{
    asm volatile("movw %%bx, %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%ds, %%bx\n\t"
                 "movw %%bx, %%es"
                 : "+b"(segment)
                 : "a"(dos_free)
                 : "cc", "memory");
}

// Runs `program` with the tail; false when DOS cannot start it. Early DOS
// versions keep no register across the call, not even the stack, so the
// stack pointer waits in the code segment.
bool execute()
{
    uint16_t ax = dos_execute;
    bool failed;
    asm volatile("pushl %%ebp\n\t"
                 "movl %%esp, %%cs:%[saved]\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bx\n\t"
                 "movw %%bx, %%ss\n\t"
                 "movl %%cs:%[saved], %%esp\n\t"
                 "movw %%bx, %%ds\n\t"
                 "movw %%bx, %%es\n\t"
                 "popl %%ebp"
                 : "+a"(ax), "=@ccc"(failed), [saved] "=m"(saved_stack)
                 : "b"(&block), "d"(program)
                 : "ecx", "esi", "edi", "memory");
    return !failed;
}

} // namespace

int main()
{
    uint16_t segment = dos_program_segment();
    uint16_t own = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_program_paragraphs));
    if (dos_call(dos_resize, own, 0, nullptr) < 0)
        return 2;

    // The command tail: its length at offset 0x80, its text after it.
    const char *p = reinterpret_cast<const char *>(0x81);
    bool read_only = false, short_memory = false, far_memory = false, too_small = false;
    bool high = false, upper_only = false;
    for (;;) {
        p = test_tool::next_word(p, prefix, sizeof prefix);
        if (prefix[0] != '/')
            break;
        read_only |= prefix[1] == 'R';
        short_memory |= prefix[1] == 'M';
        far_memory |= prefix[1] == 'F';
        too_small |= prefix[1] == 'S';
        high |= prefix[1] == 'H';
        upper_only |= prefix[1] == 'U';
    }
    p = test_tool::next_word(p, program, sizeof program);
    unsigned length = 0;
    while (p[length] != '\r')
        length++;
    tail[0] = static_cast<char>(length);
    for (unsigned i = 0; i <= length; i++)
        tail[1 + i] = p[i];

    block.tail_offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(tail));
    block.fcb1_offset = 0x5C;
    block.fcb2_offset = 0x6C;
    block.tail_segment = block.fcb1_segment = block.fcb2_segment = segment;

    if (read_only && dos_call(dos_set_attributes, 0, 1, "KEYS.MAC") < 0)
        return 3;

    int32_t out = create(".OUT");
    int32_t err = create(".ERR");
    int32_t status_file = create(".ST");
    if (out < 0 || err < 0 || status_file < 0)
        return 4;

    if (short_memory || far_memory || too_small) {
        uint16_t room = allocate(too_small ? too_small_room : small_room);
        uint16_t gap = allocate(far_gap);
        uint16_t far = allocate(far_block);
        allocate(largest_free());
        free_block(room);
        if (far_memory)
            free_block(far);
        (void)gap;
    }

    int32_t link = dos_call(get_link, 0, 0, nullptr);
    int32_t strategy = dos_call(get_strategy, 0, 0, nullptr);
    if (upper_only) {
        dos_call(set_link, 0, 0, nullptr);
        allocate(largest_free());
    }
    if (high || upper_only) {
        if (link < 0 || strategy < 0 || dos_call(set_link, 1, 0, nullptr) < 0)
            return 6;
        dos_call(set_strategy, high_first, 0, nullptr);
    }

    int32_t saved_out = dos_call(dos_duplicate, 1, 0, nullptr);
    int32_t saved_err = dos_call(dos_duplicate, 2, 0, nullptr);
    dos_call(dos_force_duplicate, static_cast<uint16_t>(out), 1, nullptr);
    dos_call(dos_force_duplicate, static_cast<uint16_t>(err), 2, nullptr);
    test_tool::keep_vector(dos_vector, runcase_exit_hook_old);
    dos_set_vector(dos_vector, segment,
                   static_cast<uint16_t>(reinterpret_cast<uintptr_t>(runcase_exit_hook)));
    bool started = execute();
    // Straight into the vector table: the hook would take a setting of the
    // vector for itself. What the program set in its place stays.
    dos_write_far(0, dos_vector * 4,
                  static_cast<uint16_t>(runcase_exit_hook_old[0] | runcase_exit_hook_old[1] << 8));
    dos_write_far(0, dos_vector * 4 + 2,
                  static_cast<uint16_t>(runcase_exit_hook_old[2] | runcase_exit_hook_old[3] << 8));
    dos_call(dos_force_duplicate, static_cast<uint16_t>(saved_out), 1, nullptr);
    dos_call(dos_force_duplicate, static_cast<uint16_t>(saved_err), 2, nullptr);
    if (high || upper_only) {
        dos_call(set_strategy, static_cast<uint16_t>(strategy & 0xFF), 0, nullptr);
        dos_call(set_link, static_cast<uint16_t>(link & 0xFF), 0, nullptr);
    }
    if (!started)
        return 5;

    unsigned status = static_cast<uint16_t>(dos_call(dos_exit_status, 0, 0, nullptr)) & 0xFF;
    char digits[4];
    unsigned count = 0;
    do {
        digits[sizeof digits - 1 - count++] = static_cast<char>('0' + status % 10);
        status /= 10;
    } while (status != 0);
    dos_call(dos_write, static_cast<uint16_t>(status_file), static_cast<uint16_t>(count),
             digits + sizeof digits - count);
    dos_call(dos_close, static_cast<uint16_t>(status_file), 0, nullptr);
    dos_call(dos_close, static_cast<uint16_t>(out), 0, nullptr);
    dos_call(dos_close, static_cast<uint16_t>(err), 0, nullptr);
    return 0;
}
