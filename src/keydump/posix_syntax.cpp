// keydump's command line on POSIX: options alone.
#include "keydump/system.h"

const char keydump_help_options[] =
    "  --map       draw the keyboard instead, marking the defined keys\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n";

const char *keydump_option(const char *word)
{
    return word;
}
