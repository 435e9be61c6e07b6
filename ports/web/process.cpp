// The process in a WebAssembly module: its one block is static, and its
// end is JavaScript's, which throws out of the module.
#include "platform/process.h"

#include "imports.h"

unsigned char *platform_reserve_block(unsigned size)
{
    static unsigned char block[platform_block_size];
    return size <= sizeof block ? block : nullptr;
}

void platform_exit(int status)
{
    web_exit(status);
    __builtin_unreachable();
}
