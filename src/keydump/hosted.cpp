// keydump on the hosted systems, POSIX and Windows: the help's words, the
// room for a message as long as the system's paths, and the KEYS.TXT that
// a file refused as a KEYS.MAC may plainly be.
#include "core/key_name_table.h"
#include "keydump/system.h"

const char keydump_help_intro[] =
    "\n"
    "Checks the keyboard macro file FILE (KEYS.MAC when none is given, - for\n"
    "standard input) and writes on standard output the KEYS.TXT that keycomp\n"
    "compiles back to the same bytes.\n"
    "\n";

namespace {

char message_text[8192];

} // namespace

message keydump_message()
{
    return {message_text, sizeof message_text, 0};
}

void keydump_print_message(message &m)
{
    (void)message_print_line(m, standard_error);
}

// A file that the KEYS.MAC check refused but that is plainly a KEYS.TXT:
// text without a NUL up to its Ctrl-Z, if it has one (every KEYS.MAC of 4
// bytes or more holds a NUL: the first text offset is 0), whose first line
// that is not blank is a header line keycomp takes: a key name with a
// code, alone or after a modifier word.
bool looks_like_keys_text(const unsigned char *bytes, uint32_t size)
{
    for (uint32_t i = 0; i < size && bytes[i] != 0x1A; i++)
        if (bytes[i] == '\0')
            return false;
    uint32_t at = 0;
    // The first word of the first line that is not blank.
    while (at < size &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
        at++;
    const char *words[2];
    unsigned lengths[2];
    int count = 0;
    while (count < 2 && at < size && bytes[at] != '\n' && bytes[at] != 0x1A) {
        uint32_t start = at;
        while (at < size && bytes[at] > ' ') // up to a blank or a control, Ctrl-Z among them
            at++;
        words[count] = reinterpret_cast<const char *>(bytes + start);
        lengths[count++] = at - start;
        while (at < size && (bytes[at] == ' ' || bytes[at] == '\t'))
            at++;
    }
    if (count == 0)
        return false;
    if (count == 2) {
        modifier mod = find_modifier(words[0], lengths[0]);
        if (mod != modifier_none)
            return find_key_code(words[1], lengths[1], mod) != 0;
    }
    return find_key_code(words[0], lengths[0], modifier_none) != 0;
}
