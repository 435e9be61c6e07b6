// KEYPLAY.COM: the player as a program, its command line as main gets it.
#include "keyplay/keyplay.h"

int main(int argc, char **argv)
{
    return run_keyplay(argc, argv);
}
