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

void platform_exit(int status)
{
    dos_call(static_cast<uint16_t>(dos_exit | (status & 0xFF)), 0, 0, nullptr);
    __builtin_unreachable();
}
