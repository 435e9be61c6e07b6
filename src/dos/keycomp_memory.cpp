// KEYCOMP.COM's message when DOS gives it too little memory for itself:
// then the block cannot be had either, so it is the compiler's message for
// that.
#include "dos.h"

DOS_TOO_LITTLE_MEMORY_MESSAGE("Unable to allocate keystroke buffer");
