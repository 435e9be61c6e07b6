// KEYDUMP.COM's command line and messages: the options, and /M and /?
// beside them, as DOS users type them, where every word that begins with
// "/" is a switch; the help shorter, for want of room; messages that
// break before the edge of the screen.
#include "keydump/switches.h"
#include "keydump/system.h"

const char keydump_help_intro[] =
    "\n"
    "Checks FILE (KEYS.MAC when none is given, - for standard input)\n"
    "and writes the KEYS.TXT that compiles back to it.\n"
    "\n";
const char keydump_help_options[] = "  --map, /M   draw the keyboard instead\n"
                                    "  --help, /?  show this help\n"
                                    "  --version   show the version\n";

const char *keydump_option(const char *word)
{
    if (word[0] == '/' && word[1] != '\0')
        return switch_option(word);
    return word;
}

namespace {

// A DOS file name has at most 127 characters.
char message_text[512];

} // namespace

message keydump_message()
{
    return {message_text, sizeof message_text, 0};
}

// A line longer than the screen breaks at its last blank that fits, as
// KEYPLAY's do.
void keydump_print_message(message &m)
{
    message_wrap(m, 79);
    (void)message_print_line(m, standard_error);
}

// KEYDUMP.COM has no room for the key name lookup.
bool looks_like_keys_text(const unsigned char * /*bytes*/, uint32_t /*size*/)
{
    return false;
}
