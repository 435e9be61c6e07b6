#include "fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>

#include "core/keys_text_format.h"
#include "keyboard_codes.h"
#include "keydump/macro_dump.h"
#include "support/macro_bytes.h"
#include "support/memory_platform.h"

void finding(const char *what, const std::string &detail)
{
    (void)fprintf(stderr, "fuzz finding: %s\n", what);
    if (!detail.empty()) {
        (void)fprintf(stderr, "  [");
        for (unsigned char c : detail.substr(0, 200))
            (void)fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
        (void)fprintf(stderr, "]\n");
    }
    abort();
}

unsigned read16(const std::string &bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

bool is_key_code(unsigned code)
{
    for (const keyboard_key &key : keyboard_keys)
        for (unsigned key_code : key.codes)
            if (code != 0 && code == key_code)
                return true;
    return false;
}

namespace {

// The entries of a file up to its end marker; 0 when it has none.
size_t entry_count(const std::string &mac)
{
    size_t count = 0;
    while (mac.size() >= 4 * count + 4 && read16(mac, 4 * count) != 0)
        count++;
    return count;
}

// The text of entry i, from its offset up to the next one's or the end.
std::string text_of(const std::string &mac, size_t count, size_t i)
{
    size_t start = 4 * count + 2;
    size_t begin = read16(mac, 4 * i + 2);
    size_t end = i + 1 < count ? read16(mac, 4 * i + 6) : mac.size() - start;
    return mac.substr(start + begin, end - begin);
}

// A text of a well-formed file: its NUL alone, or lines ended by CR LF and
// then its NUL.
const char *text_layout_fault(const std::string &text)
{
    if (text.empty() || text.back() != '\0')
        return "a text does not end with its NUL";
    if (text.size() > 1 && (text.size() < 3 || text.compare(text.size() - 3, 2, "\r\n") != 0))
        return "a text whose last line has no CR LF";
    return nullptr;
}

// The lines of a text as KEYS.TXT holds them: at most 253 characters, not
// beginning with "}" (that would close the definition), holding no NUL,
// no line feed (it would end the line) and no Ctrl-Z (the reader ends the
// file there). A bare CR is an ordinary character.
const char *text_form_fault(const std::string &text)
{
    size_t line_start = 0;
    size_t end = text.size() - 1;
    for (size_t i = 0; i < end; i++) {
        char c = text[i];
        if (i == line_start && c == closing_brace)
            return "a text line begins with \"}\"";
        if (c == '\0')
            return "a NUL inside a text";
        if (static_cast<unsigned char>(c) == ctrl_z)
            return "a Ctrl-Z inside a text";
        if (c != '\n')
            continue;
        if (i == line_start || text[i - 1] != '\r')
            return "a line feed without CR before it in a text";
        if (i - 1 - line_start > max_line_length)
            return "a text line longer than 253 characters";
        line_start = i + 1;
    }
    return nullptr;
}

} // namespace

const char *macro_layout_fault(const std::string &mac)
{
    size_t count = 0;
    for (;;) {
        if (mac.size() < 4 * count + 2)
            return "the index has no end marker";
        if (read16(mac, 4 * count) == 0)
            break;
        if (mac.size() < 4 * count + 4)
            return "an index entry is cut short";
        if (!is_key_code(read16(mac, 4 * count)))
            return "a key code that no key has";
        count++;
    }
    if (count > max_definitions)
        return "more than 50 entries";
    size_t text_start = 4 * count + 2;
    size_t length = mac.size() - text_start;
    if (length > text_area_size)
        return "more than 16384 bytes of text";
    if (length < count)
        return "fewer text bytes than entries";
    if (count == 0)
        return length == 0 ? nullptr : "text without entries";
    if (read16(mac, 2) != 0)
        return "the first text offset is not 0";
    for (size_t i = 0; i < count; i++) {
        size_t begin = read16(mac, 4 * i + 2);
        size_t end = i + 1 < count ? read16(mac, 4 * i + 6) : length;
        if (end <= begin)
            return "text offsets do not strictly increase";
        if (end > length)
            return "a text offset beyond the text area";
        if (const char *fault = text_layout_fault(text_of(mac, count, i)))
            return fault;
    }
    return nullptr;
}

const char *keys_text_form_fault(const std::string &mac)
{
    size_t count = entry_count(mac);
    for (size_t i = 0; i < count; i++)
        if (const char *fault = text_form_fault(text_of(mac, count, i)))
            return fault;
    return nullptr;
}

const char *macro_file_fault(const std::string &mac)
{
    const char *fault = macro_layout_fault(mac);
    return fault != nullptr ? fault : keys_text_form_fault(mac);
}

void check_dump_compiles_back(const macro_layout &layout)
{
    std::string mac(reinterpret_cast<const char *>(layout.bytes), layout.size);
    memory_setup again;
    sink_keys_text(string_sink(&again.input), layout);
    memory_result r = run_compiler(again);
    if (r.status != 0 || r.output != mac)
        finding("the written-back KEYS.TXT does not compile to the same bytes", again.input);
}
