#include "keys_txt_model.h"

#include <stddef.h>

#include <vector>

#include "core/keys_text_format.h"
#include "core/macro_format.h"
#include "keyboard_codes.h"

namespace {

const char line_feed = '\n';
const char carriage_return = '\r';

// The compiler's own characters of the format, which this account shares,
// held to the format's bytes.
static_assert(ctrl_z == 0x1A, "Ctrl-Z, byte 26, ends the file");
static_assert(closing_brace == 0x7D, "a line that begins with a closing brace closes a definition");

// The lines of the file as its reader delivers them, line feeds removed:
// cut at the first Ctrl-Z, then after the last line feed, then at every
// line feed; a CR just before a line feed is part of the line break.
std::vector<std::string> lines_of(const std::string &file)
{
    std::string text = file.substr(0, file.find(static_cast<char>(ctrl_z)));
    size_t last = text.rfind(line_feed);
    text.resize(last == std::string::npos ? 0 : last + 1);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(line_feed, start);
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == carriage_return)
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The words of a line: runs of characters other than blank and tab.
std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line + ' ') {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// A to Z as a to z; every other byte stands for itself.
char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (folded(a[i]) != folded(b[i]))
            return false;
    return true;
}

// The column of the keyboard's codes that a header line selects, in their
// order.
enum column { column_plain, column_shift, column_ctrl, column_alt };

struct modifier_word {
    const char *word;
    column selects;
};

// In the order the first word is compared with them.
const modifier_word modifier_words[] = {
    {"shift", column_shift},
    {"alt", column_alt},
    {"ctrl", column_ctrl},
};

// The code of the key named `name` in `col`, as the keyboard gives it; 0
// when no key has that name or the key has no code there.
unsigned code_of(const std::string &name, column col)
{
    for (const keyboard_key &key : keyboard_keys)
        if (same_ignoring_case(name, key.name))
            return key.codes[col];
    return 0;
}

std::string at_line(const char *what, size_t number, const char *tail)
{
    return std::string(what) + " at KEYS.TXT line " + std::to_string(number) + tail;
}

void put16(std::string *bytes, unsigned value)
{
    *bytes += static_cast<char>(value & 0xFF);
    *bytes += static_cast<char>(value >> 8);
}

struct definition {
    unsigned code;
    size_t text_offset;
};

// What the lines read so far have compiled to.
struct compilation {
    std::vector<definition> definitions;
    std::string text;
    bool inside = false; // a definition is open
};

const char premature_end[] = "Premature end of file";

// What is wrong with line `number` as a line, before its meaning; empty
// when nothing is.
std::string line_fault(const std::string &line, size_t number)
{
    if (line.size() > max_line_length)
        return at_line("Line too long", number, " (more than 253 characters)");
    if (line.find('\0') != std::string::npos)
        return at_line("NUL byte", number, "");
    return "";
}

// A line between definitions: skipped when blank, else a header line that
// opens a definition. The fault, or empty.
std::string between_definitions(compilation *c, const std::string &line, size_t number)
{
    std::vector<std::string> words = words_of(line);
    if (words.empty())
        return "";
    column col = column_plain;
    size_t key_word = 0;
    for (const modifier_word &m : modifier_words)
        if (same_ignoring_case(words[0], m.word)) {
            col = m.selects;
            key_word = 1;
            break;
        }
    if (key_word == words.size())
        return premature_end;
    unsigned code = code_of(words[key_word], col);
    if (code == 0)
        return "Key not found " + words[0] + " " + words[key_word];
    if (c->definitions.size() == static_cast<size_t>(max_definitions))
        return at_line("Too many definitions", number, " (at most 50)");
    c->definitions.push_back({code, c->text.size()});
    c->inside = true;
    return "";
}

// A line inside a definition: the closing line adds the text's NUL, any
// other line itself and CR LF. The fault, or empty.
std::string inside_definition(compilation *c, const std::string &line, size_t number)
{
    bool closing = !line.empty() && line[0] == closing_brace;
    size_t adds = closing ? 1 : line.size() + 2;
    if (c->text.size() + adds > text_area_size)
        return at_line("Keystroke buffer full", number, " (at most 16384 bytes of text)");
    if (closing) {
        c->text += '\0';
        c->inside = false;
    } else {
        c->text += line + "\r\n";
    }
    return "";
}

keys_txt_outcome stopped(const std::string &message)
{
    keys_txt_outcome outcome;
    outcome.message = message;
    return outcome;
}

// The index, its end marker and the texts.
std::string macro_file_of(const compilation &c)
{
    std::string mac;
    for (const definition &d : c.definitions) {
        put16(&mac, d.code);
        put16(&mac, static_cast<unsigned>(d.text_offset));
    }
    put16(&mac, 0);
    return mac + c.text;
}

} // namespace

keys_txt_outcome expected_outcome(const std::string &keys_txt)
{
    std::vector<std::string> lines = lines_of(keys_txt);
    compilation c;
    for (size_t i = 0; i < lines.size(); i++) {
        size_t number = i + 1;
        std::string fault = line_fault(lines[i], number);
        if (fault.empty())
            fault = c.inside ? inside_definition(&c, lines[i], number)
                             : between_definitions(&c, lines[i], number);
        if (!fault.empty())
            return stopped(fault);
    }
    if (c.inside)
        return stopped(premature_end);
    keys_txt_outcome outcome;
    outcome.compiles = true;
    outcome.mac = macro_file_of(c);
    return outcome;
}
