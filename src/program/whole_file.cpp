/*
 * Gathers the input over as many reads as it takes, and closes it even after one that failed.
 */
#include "whole_file.h"

#include "platform/files.h"

int32_t read_whole_input(unsigned char *buffer, uint32_t size)
{
    uint32_t used = 0;
    int got = 0;
    while (used < size) {
        got = platform_read_input(buffer + used, size - used);
        if (got <= 0)
            break;
        used += static_cast<uint32_t>(got);
    }
    platform_close_input();
    return got < 0 ? -1 : static_cast<int32_t>(used);
}
