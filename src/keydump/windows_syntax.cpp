// keydump's command line on Windows: the options, and /M and /? beside
// them. Since "/" also begins a path there, only a word of two characters
// is a switch.
#include "keydump/switches.h"
#include "keydump/system.h"

const char keydump_help_options[] =
    "  --map, /M        draw the keyboard instead, marking the defined keys\n"
    "  -h, --help, /?   show this help and exit\n"
    "  --version        show the version and exit\n";

const char *keydump_option(const char *word)
{
    if (word[0] == '/' && word[1] != '\0' && word[2] == '\0')
        return switch_option(word);
    return word;
}
