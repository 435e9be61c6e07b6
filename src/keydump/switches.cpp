/*
 * Maps a switch by its second character alone; word must hold at least two characters.
 */
#include "keydump/switches.h"

const char *switch_option(const char *word)
{
    if (word[2] != '\0')
        return nullptr;
    if (word[1] == 'M' || word[1] == 'm')
        return "--map";
    if (word[1] == '?')
        return "--help";
    return nullptr;
}
