// The process on Windows: its one block and its end.
#include "platform/process.h"

#include <windows.h>

unsigned char *platform_reserve_block(unsigned size)
{
    static unsigned char block[platform_block_size];
    return size <= sizeof block ? block : nullptr;
}

void platform_exit(int status)
{
    ExitProcess(static_cast<UINT>(status));
}
