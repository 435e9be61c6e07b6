// The process on a POSIX system.
#include "platform/process.h"

#include <stdlib.h>

unsigned char *platform_reserve_block(unsigned size)
{
    static unsigned char block[platform_block_size];
    return size <= sizeof block ? block : nullptr;
}

void platform_exit(int status)
{
    exit(status);
}
