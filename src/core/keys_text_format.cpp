#include "keys_text_format.h"

line_status check_line(const unsigned char *start, unsigned length)
{
    if (length > max_line_length)
        return line_too_long;
    if (__builtin_memchr(start, '\0', length) != nullptr)
        return line_nul_byte;
    return line_read;
}

keys_text_lines lines_of(const unsigned char *bytes, uint32_t size)
{
    const auto *end = static_cast<const unsigned char *>(__builtin_memchr(bytes, ctrl_z, size));
    return keys_text_lines{bytes, end != nullptr ? end : bytes + size};
}

bool take_line(keys_text_lines *lines, text_line *line)
{
    const unsigned char *start = lines->next;
    const auto *feed = static_cast<const unsigned char *>(
        __builtin_memchr(start, '\n', static_cast<unsigned>(lines->end - start)));
    if (feed == nullptr)
        return false;
    lines->next = feed + 1;
    line->start = reinterpret_cast<const char *>(start);
    line->length = line_length(start, feed);
    return true;
}

text_word next_word(const char **at, const char *end)
{
    const char *start = skip_blanks(*at, end);
    *at = skip_word(start, end);
    return text_word{start, static_cast<unsigned>(*at - start)};
}
