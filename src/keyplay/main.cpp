// KEYPLAY.COM, the player as an MS-DOS program: the command tail of the program segment prefix, its
// length at offset 0x80 and its text after it, ended by a CR.
#include "dos/dos.h"
#include "keyplay/keyplay.h"

DOS_TOO_LITTLE_MEMORY_MESSAGE("keyplay: not enough memory");

int main()
{
    static char arguments[128];
    const unsigned char *tail = reinterpret_cast<const unsigned char *>(0x80);
    unsigned length = tail[0] < sizeof arguments ? tail[0] : sizeof arguments - 1;
    for (unsigned i = 0; i < length && tail[1 + i] != '\r'; i++)
        arguments[i] = static_cast<char>(tail[1 + i]);
    return run_keyplay(arguments);
}
