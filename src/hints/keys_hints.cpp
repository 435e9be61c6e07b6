#include "keys_hints.h"

#include "core/keys_text_format.h"
#include "core/keystroke_name.h"

namespace {

// A header line taken apart, and what the hints ask of it.
struct header : header_words {
    keystroke_code code;
    bool only_brace_after; // nothing after the key name but a lone {
    bool nothing_after;
};

header read_header(const char *start, const char *end)
{
    header h{};
    split_header(start, static_cast<unsigned>(end - start), &h);
    if (h.key_name.length != 0)
        h.code = find_key_code(h.key_name.start, h.key_name.length, h.mod);
    const char *at = h.key_name.start + h.key_name.length;
    text_word after = next_word(&at, end);
    h.nothing_after = after.length == 0;
    h.only_brace_after =
        after.length == 1 && after.start[0] == '{' && next_word(&at, end).length == 0;
    return h;
}

// A text line that reads as a header of its own: a key that gives a code,
// nothing after it but a {, and more than a single character typed alone
// (a line "a" is likely text).
bool reads_as_header(const header &h)
{
    if (h.code == 0 || !(h.nothing_after || h.only_brace_after))
        return false;
    return h.mod != modifier_none || h.key_name.length > 1 || h.only_brace_after;
}

// The key that types the character `c` with shift, or null.
const key_name_entry *shifted_key(char c)
{
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++)
        if ((row->codes[modifier_shift] & 0xFF) == static_cast<unsigned char>(c) &&
            (row->codes[modifier_none] & 0xFF) != static_cast<unsigned char>(c))
            return row;
    return nullptr;
}

// The keystrokes that DOSBox, with its default key bindings, keeps for
// itself: pressed there they do what it says and never reach the DOS, so a
// macro on one plays in DOSBox only once its key mapper frees the key. All
// are function keys with ctrl.
struct dosbox_key {
    const char *name;
    unsigned length;
    const char *does;
};

constexpr dosbox_key dosbox_keys[] = {
    {"F1", 2, "opens its key mapper"}, {"F4", 2, "swaps its disk images"},
    {"F5", 2, "saves a screenshot"},   {"F6", 2, "records the sound"},
    {"F7", 2, "skips fewer frames"},   {"F8", 2, "skips more frames"},
    {"F9", 2, "closes DOSBox"},        {"F10", 3, "captures the mouse"},
};

// What DOSBox does with `code`, or null when it passes the keystroke on.
const char *dosbox_takes(keystroke_code code)
{
    for (const dosbox_key &key : dosbox_keys)
        if (find_key_code(key.name, key.length, modifier_ctrl) == code)
            return key.does;
    return nullptr;
}

// The first header line of each keystroke met so far.
struct first_definitions {
    keystroke_code code[key_name_count * 4];
    uint32_t line[key_name_count * 4];
    unsigned count;
};

// The line of the first definition of `code`, or 0 after noting this one.
uint32_t defined_before(first_definitions &seen, keystroke_code code, uint32_t line)
{
    for (unsigned i = 0; i < seen.count; i++)
        if (seen.code[i] == code)
            return seen.line[i];
    seen.code[seen.count] = code;
    seen.line[seen.count] = line;
    seen.count++;
    return 0;
}

class hint_finder {
public:
    explicit hint_finder(const keys_hint_visitor &visitor) : visitor_(visitor) {}

    void header_line(uint32_t line, const char *start, const char *end);
    void text_line(uint32_t line, const char *start, const char *end);
    void close();
    uint32_t open() const
    {
        return open_;
    }
    void report(const keys_hint &hint) const
    {
        visitor_.hint(visitor_.context, hint);
    }

private:
    const keys_hint_visitor &visitor_;
    uint32_t open_ = 0; // the header line of the definition open
    bool has_text_ = false;
    keys_hint ignored_{}; // words after the key name of the definition open; line 0: none
    first_definitions seen_{};
};

void hint_finder::header_line(uint32_t line, const char *start, const char *end)
{
    header h = read_header(start, end);
    if (h.first.length == 0)
        return; // a blank line between definitions
    keys_hint hint{};
    hint.line = line;
    hint.word = h.key_name.start;
    hint.word_length = h.key_name.length;
    hint.mod = h.mod;
    if (h.first.start[0] == closing_brace) {
        // keycomp looks the word up as a key and stops; no definition opens.
        hint.kind = hint_brace_outside;
        report(hint);
        return;
    }
    open_ = line;
    ignored_ = keys_hint{};
    has_text_ = false;
    if (h.key_name.length == 0) {
        hint.kind = hint_no_key_name;
        hint.word = h.first.start;
        hint.word_length = h.first.length;
        report(hint);
        return;
    }
    if (h.code == 0) {
        keystroke_code plain = find_key_code(h.key_name.start, h.key_name.length, modifier_none);
        if (plain != 0 && h.mod != modifier_none) {
            hint.kind = hint_no_code;
            find_keystroke(plain, &hint.key, &hint.mod);
            hint.mod = h.mod;
        } else {
            hint.kind = hint_unknown_key;
            hint.key = h.key_name.length == 1 ? shifted_key(h.key_name.start[0]) : nullptr;
        }
        report(hint);
    } else {
        visitor_.definition(visitor_.context, line, h.code);
        uint32_t first = defined_before(seen_, h.code, line);
        if (first != 0) {
            hint.kind = hint_defined_twice;
            hint.other_line = first;
            find_keystroke(h.code, &hint.key, &hint.mod);
            report(hint);
        }
        if (dosbox_takes(h.code) != nullptr) {
            keys_hint taken = hint;
            taken.kind = hint_dosbox_key;
            find_keystroke(h.code, &taken.key, &taken.mod);
            report(taken);
        }
    }
    // Words after the key name are a remark, unless the definition has no
    // text: then they are likely the text, written on the wrong line.
    if (!h.nothing_after && !h.only_brace_after) {
        ignored_ = hint;
        ignored_.kind = hint_ignored_words;
    }
}

void hint_finder::close()
{
    if (ignored_.line != 0 && !has_text_)
        report(ignored_);
    open_ = 0;
}

void hint_finder::text_line(uint32_t line, const char *start, const char *end)
{
    has_text_ = true;
    keys_hint hint{};
    hint.line = line;
    hint.other_line = open_;
    const char *at = start;
    text_word first = next_word(&at, end);
    if (first.start != start && first.length != 0 && first.start[0] == closing_brace) {
        hint.kind = hint_indented_brace;
        report(hint);
        return;
    }
    header h = read_header(start, end);
    if (reads_as_header(h)) {
        hint.kind = hint_header_in_text;
        hint.word = h.first.start;
        hint.word_length =
            static_cast<unsigned>(h.key_name.start + h.key_name.length - h.first.start);
        report(hint);
    }
}

bool only_line_ends_and_blanks(const unsigned char *from, const unsigned char *to)
{
    for (; from < to; from++)
        if (*from != '\r' && *from != '\n' && *from != ctrl_z && *from != '\0' &&
            !is_blank(static_cast<char>(*from)))
            return false;
    return true;
}

} // namespace

keys_text_summary find_hints(const unsigned char *bytes, uint32_t size, const uint32_t *lost,
                             unsigned lost_count, const keys_hint_visitor &visitor)
{
    hint_finder finder(visitor);
    const unsigned char *end = bytes + size;
    keys_text_lines lines = lines_of(bytes, size);
    keys_text_summary summary{};
    unsigned next_lost = 0;
    // The characters the code page lacks on the line that ends before `after`.
    auto lost_before = [&](uint32_t line, const unsigned char *after) {
        keys_hint hint{};
        hint.kind = hint_not_in_code_page;
        hint.line = line;
        while (next_lost < lost_count && bytes + lost[next_lost] < after) {
            hint.count++;
            next_lost++;
        }
        if (hint.count != 0)
            finder.report(hint);
    };
    text_line text;
    while (take_line(&lines, &text)) {
        uint32_t line = ++summary.lines;
        const char *stop = text.start + text.length;
        if (finder.open() == 0)
            finder.header_line(line, text.start, stop);
        else if (is_closing_line(text.start))
            finder.close();
        else
            finder.text_line(line, text.start, stop);
        lost_before(line, lines.next);
    }
    summary.open_definition = finder.open();
    // What is left forms no line.
    uint32_t last = summary.lines + 1;
    keys_hint hint{};
    hint.line = last;
    if (lines.next < lines.end) {
        hint.kind = hint_no_line_break;
        finder.report(hint);
    }
    if (lines.end < end && !only_line_ends_and_blanks(lines.end, end)) {
        hint.kind = hint_after_ctrl_z;
        finder.report(hint);
    }
    lost_before(last, end);
    if (summary.open_definition != 0) {
        hint.kind = hint_not_closed;
        hint.line = summary.open_definition;
        finder.report(hint);
    }
    return summary;
}

void sink_hint(const text_sink &out, const keys_hint &hint)
{
    switch (hint.kind) {
    case hint_header_in_text:
        sink_bytes(out, hint.word, hint.word_length);
        sink_text(out, " reads as a header, but it is a text line of the definition at line ");
        sink_number(out, hint.other_line);
        sink_text(out, ": is a } missing before it?");
        return;
    case hint_indented_brace:
        sink_text(out, "only a } that is the first character of its line closes a definition: "
                       "this one is text");
        return;
    case hint_not_closed:
        sink_text(out, "the definition begun here is never closed: the file ends before its }");
        return;
    case hint_defined_twice:
        sink_keystroke(out, *hint.key, hint.mod);
        sink_text(out, " is defined at line ");
        sink_number(out, hint.other_line);
        sink_text(out, " already: only that definition plays");
        return;
    case hint_no_code:
        sink_text(out, "the key ");
        sink_text(out, hint.key->name);
        sink_text(out, " gives no code with ");
        sink_text(out, modifier_words[hint.mod]);
        return;
    case hint_unknown_key:
        sink_bytes(out, hint.word, hint.word_length);
        sink_text(out, " is not a key name");
        if (hint.key != nullptr) {
            sink_text(out, ": it is typed as ");
            sink_keystroke(out, *hint.key, modifier_shift);
        }
        return;
    case hint_no_key_name:
        sink_bytes(out, hint.word, hint.word_length);
        sink_text(out, " needs a key name after it");
        return;
    case hint_brace_outside:
        sink_text(out, "a } with no definition open: it is read as a header");
        return;
    case hint_ignored_words:
        sink_text(out, "the rest of the line after ");
        sink_bytes(out, hint.word, hint.word_length);
        sink_text(out, " is ignored, and the definition has no text: its text goes on the "
                       "lines below the header");
        return;
    case hint_no_line_break:
        sink_text(out, "no line break ends this line, so it is not read");
        return;
    case hint_after_ctrl_z:
        sink_text(out, "a Ctrl-Z ends the file on this line: nothing after it is read");
        return;
    case hint_dosbox_key:
        sink_text(out, "in DOSBox ");
        sink_keystroke(out, *hint.key, hint.mod);
        sink_text(out, " ");
        sink_text(out, dosbox_takes(hint.key->codes[hint.mod]));
        sink_text(out, " and never reaches the DOS: free it in DOSBox's key mapper to try this "
                       "macro there");
        return;
    case hint_not_in_code_page:
        sink_number(out, hint.count);
        sink_text(out, hint.count == 1 ? " character that code page 437 lacks, written as ?"
                                       : " characters that code page 437 lacks, written as ?");
        return;
    }
}

uint32_t fault_line(const keys_text_summary &summary, uint32_t reached)
{
    return reached <= summary.lines ? reached : summary.open_definition;
}
