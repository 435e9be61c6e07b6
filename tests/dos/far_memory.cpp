// DOS calls and memory beyond the program's own segment, for the test tools
// that stay resident or look at what stays.
#include "far_memory.h"

uint16_t dos_read_far(uint16_t segment, uint16_t offset)
{
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\t"
                 "movw %%fs:(%k2), %w0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

void dos_write_far(uint16_t segment, uint16_t offset, uint16_t value)
{
    asm volatile("movw %w0, %%fs\n\t"
                 "movw %w2, %%fs:(%k1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
                 : "memory");
}

void dos_get_vector(uint8_t vector, uint16_t *segment, uint16_t *offset)
{
    uint16_t ax = dos_get_vector_call | vector;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w1\n\t"
                 "popw %%es"
                 : "+a"(ax), "=r"(*segment), "=b"(*offset)
                 :
                 : "memory");
}

void dos_set_vector(uint8_t vector, uint16_t segment, uint16_t offset)
{
    uint16_t ax = dos_set_vector_call | vector;
    asm volatile("pushw %%ds\n\t"
                 "movw %w1, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "+a"(ax)
                 : "r"(segment), "d"(offset)
                 : "memory");
}

void dos_free_block(uint16_t segment)
{
    uint16_t ax = dos_free;
    asm volatile("pushw %%es\n\t"
                 "movw %w1, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "cc", "memory");
}

uint16_t dos_largest_free()
{
    uint16_t ax = dos_allocate;
    uint16_t bx = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    return bx;
}
