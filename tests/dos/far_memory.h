// The DOS test tools' own services, beyond what the programs need: words
// and bytes in another segment, interrupt vectors, blocks (far_memory.cpp).
#ifndef KEYCOMP_TESTS_DOS_FAR_MEMORY_H
#define KEYCOMP_TESTS_DOS_FAR_MEMORY_H

#include "dos/dos.h"

uint16_t dos_read_far(uint16_t segment, uint16_t offset);
void dos_write_far(uint16_t segment, uint16_t offset, uint16_t value);
constexpr uint8_t dos_keyboard_vector = BIOS_KEYBOARD;
void dos_get_vector(uint8_t vector, uint16_t *segment, uint16_t *offset);
void dos_set_vector(uint8_t vector, uint16_t segment, uint16_t offset);
void dos_free_block(uint16_t segment);
// The largest block DOS could give now, in paragraphs.
uint16_t dos_largest_free();

#endif
