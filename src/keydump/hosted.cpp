// keydump on the hosted systems, POSIX and Windows: the help's words, the
// room for a message as long as the system's paths, and the KEYS.TXT that
// a file refused as a KEYS.MAC may plainly be.
#include "core/key_name_table.h"
#include "core/keys_text_format.h"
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
    keys_text_lines lines = lines_of(bytes, size);
    if (__builtin_memchr(bytes, '\0', static_cast<unsigned>(lines.end - bytes)) != nullptr)
        return false;
    text_line line;
    while (take_line(&lines, &line)) {
        header_words words;
        split_header(line.start, line.length, &words);
        if (words.first.length == 0)
            continue;
        return line.length <= max_line_length &&
               find_key_code(words.key_name.start, words.key_name.length, words.mod) != 0;
    }
    return false;
}
