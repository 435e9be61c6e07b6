// The process on MS-DOS: the program's memory and its end.
#include "platform/process.h"

#include "core/exit_status.h"
#include "dos.h"

unsigned char *platform_reserve_block(unsigned size)
{
    // A .COM program owns all the memory DOS had free; it keeps what it
    // needs for itself and asks for the block. Addresses are offsets in
    // the program's segment, so the block must lie wholly within 64 KB of
    // its start.
    uint16_t program = dos_program_segment();
    uint16_t own = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_program_paragraphs));
    if (dos_call(dos_resize, own, 0, nullptr) < 0)
        return nullptr;
    uint16_t paragraphs = static_cast<uint16_t>((size + 15) / 16);
    int32_t segment = dos_call(dos_allocate, paragraphs, 0, nullptr);
    if (segment < 0)
        return nullptr;
    uint16_t distance = static_cast<uint16_t>(segment - program);
    if (distance > 0x1000 - paragraphs)
        return nullptr;
    return reinterpret_cast<unsigned char *>(static_cast<uintptr_t>(distance) * 16);
}

void dos_too_little_memory()
{
    // The program's own storage does not fit, so neither does the block:
    // the message the compiler gives when the block cannot be had. The
    // zeroed data is out of reach, so it is written here, not built.
    static_cast<void>(dos_write_all(2, "Unable to allocate keystroke buffer",
                                    sizeof "Unable to allocate keystroke buffer" - 1));
    static_cast<void>(dos_write_all(2, "\r\n", 2));
    platform_exit(exit_failure);
}

void platform_exit(int status)
{
    dos_call(static_cast<uint16_t>(dos_exit | (status & 0xFF)), 0, 0, nullptr);
    __builtin_unreachable();
}
