// Feeds arbitrary bytes as the contents of KEYS.MAC to every reader of the
// file, from one entry: keydump's checker, then its dump and its map.
// KEYPLAY loads a file only once the checker and the dump's check have
// passed it; any part of its loading that builds for this host belongs
// beside them here. What each must do:
// - the checker accepts exactly the files that hold to the layout, as
//   fuzz_support.h accounts for it; each refusal is one message,
//   "offset <n>: ...", whose offset and values are those of the bytes, and
//   the fault it names is there;
// - the dump's own check refuses exactly the files whose texts KEYS.TXT
//   cannot say, with such a message; every file it accepts it writes as a
//   KEYS.TXT that the compiler, in memory, compiles to the same bytes;
// - the map shows every definition of every file the checker accepts, in
//   at most 80 columns, and the same text with colours as without.
// The sanitizers catch any read outside the input. Any departure aborts,
// and the fuzzer keeps the input.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "core/keys_text_format.h"
#include "core/keystroke_name.h"
#include "core/macro_check.h"
#include "fuzz_support.h"
#include "keydump/key_map.h"
#include "support/macro_bytes.h"

namespace {

std::string decimal(size_t n)
{
    return std::to_string(n);
}

std::string hex16(unsigned value)
{
    char text[8];
    (void)snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The nonzero 16-bit values at 0, 4, 8, ... before the first 0 or the end
// of the file, counting no further than one past the 50 an index may hold.
size_t leading_entries(const std::string &mac)
{
    size_t count = 0;
    while (count <= max_definitions && mac.size() >= 4 * count + 2 && read16(mac, 4 * count) != 0)
        count++;
    return count;
}

// Where the text of an entry lies in the file, and what a message calls
// the entry.
struct entry_text {
    size_t begin;
    size_t end; // just past its NUL
    std::string name;
};

// A refusal and the file it refuses.
struct refusal {
    const std::string &mac;
    const macro_fault &fault;
    const std::string &message; // as the checker sinks it
    size_t count;               // leading_entries of the file
};

void holds(const refusal &r, bool fact)
{
    if (!fact)
        finding("a refusal that the bytes do not bear out", r.message);
}

// The index is whole: at most 50 entries and the end marker.
bool index_complete(const refusal &r)
{
    return r.count <= max_definitions && r.mac.size() >= 4 * r.count + 2;
}

size_t text_length(const refusal &r)
{
    return r.mac.size() - (4 * r.count + 2);
}

// A file offset that holds the text offset of an entry.
bool is_text_offset(const refusal &r, size_t at)
{
    return at % 4 == 2 && at / 4 < r.count && at + 2 <= r.mac.size();
}

bool crlf_before(const std::string &mac, size_t at)
{
    return mac[at - 2] == '\r' && mac[at - 1] == '\n';
}

// The text of the entry that the fault names.
entry_text text_of_entry(const refusal &r)
{
    holds(r,
          index_complete(r) && r.fault.entry >= 0 && static_cast<size_t>(r.fault.entry) < r.count);
    auto e = static_cast<size_t>(r.fault.entry);
    size_t start = 4 * r.count + 2;
    entry_text text;
    text.begin = start + read16(r.mac, 4 * e + 2);
    text.end = e + 1 < r.count ? start + read16(r.mac, 4 * e + 6) : r.mac.size();
    holds(r, text.begin < text.end && text.end <= r.mac.size());
    const key_name_entry *key = nullptr;
    modifier mod = modifier_none;
    holds(r, find_keystroke(static_cast<keystroke_code>(read16(r.mac, 4 * e)), &key, &mod));
    text.name = "entry " + decimal(e + 1) + " (";
    sink_keystroke(string_sink(&text.name), *key, mod);
    text.name += ")";
    return text;
}

// A text line that KEYS.TXT cannot hold: the offset lies in the text of
// the entry, on the line that the message counts, and holds what the
// message says.
std::string line_fault(const refusal &r)
{
    entry_text text = text_of_entry(r);
    size_t at = r.fault.offset;
    holds(r, at >= text.begin && at + 1 < text.end);
    bool line_start = at == text.begin || crlf_before(r.mac, at);
    size_t line = 1;
    for (size_t i = text.begin; i + 1 < at; i++)
        if (r.mac[i] == '\r' && r.mac[i + 1] == '\n')
            line++;
    std::string head =
        "cannot be written as KEYS.TXT: " + text.name + ", text line " + decimal(line);
    char c = r.mac[at];
    switch (r.fault.kind) {
    case fault_line_begins_with_brace:
        holds(r, line_start && c == '}');
        return head + " begins with \"}\"";
    case fault_line_holds_nul:
        holds(r, c == '\0');
        return head + " holds a NUL";
    case fault_line_holds_line_feed:
        holds(r, c == '\n' && r.mac[at - 1] != '\r');
        return head + " holds a line feed without a carriage return before it";
    case fault_line_holds_ctrl_z:
        holds(r, c == ctrl_z);
        return head + " holds a Ctrl-Z";
    default:
        break;
    }
    size_t length = 0;
    while (at + length + 1 < text.end && !crlf_before(r.mac, at + length + 2))
        length++;
    holds(r, r.fault.kind == fault_line_too_long && line_start && length > max_line_length);
    return head + " has " + decimal(length) + " characters (at most 253)";
}

// What the message must say after its offset, as the bytes there show it.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::string fault_text(const refusal &r)
{
    const std::string &mac = r.mac;
    size_t at = r.fault.offset;
    holds(r, at <= mac.size());
    switch (r.fault.kind) {
    case fault_index_cut_short:
        holds(r, at == mac.size() && r.count <= max_definitions && mac.size() < 4 * r.count + 2);
        return "the file ends inside the index, before its end marker";
    case fault_too_many_entries:
        holds(r, r.count > max_definitions && at == 4 * static_cast<size_t>(max_definitions));
        return "no end marker after 50 index entries";
    case fault_unknown_key_code:
        holds(r, at % 4 == 0 && at / 4 < r.count && at + 4 <= mac.size() &&
                     !is_key_code(read16(mac, at)));
        return "unknown key code " + hex16(read16(mac, at));
    case fault_first_offset_not_zero:
        holds(r, at == 2 && is_text_offset(r, at) && read16(mac, at) != 0);
        return "the first text offset is " + decimal(read16(mac, at)) + ", not 0";
    case fault_offset_not_increasing:
        holds(r, at >= 6 && is_text_offset(r, at) && read16(mac, at) <= read16(mac, at - 4));
        return "text offset " + decimal(read16(mac, at)) +
               " is not greater than the one before it, " + decimal(read16(mac, at - 4));
    case fault_text_area_too_long:
        holds(r, index_complete(r) && text_length(r) > text_area_size &&
                     at == 4 * r.count + 2 + text_area_size);
        return "more than 16384 bytes of text";
    case fault_text_without_entries:
        holds(r, r.count == 0 && mac.size() > 2 && at == 2);
        return "text after an index without entries";
    case fault_offset_beyond_text:
        holds(r, index_complete(r) && is_text_offset(r, at) && read16(mac, at) >= text_length(r));
        return "text offset " + decimal(read16(mac, at)) + " lies beyond the text area of " +
               decimal(text_length(r)) + (text_length(r) == 1 ? " byte" : " bytes");
    case fault_text_without_nul: {
        entry_text text = text_of_entry(r);
        holds(r, at + 1 == text.end && mac[at] != '\0');
        return "the text of " + text.name + " does not end with a NUL";
    }
    case fault_text_without_crlf: {
        entry_text text = text_of_entry(r);
        holds(r, at + 1 == text.end && mac[at] == '\0' && text.end - text.begin > 1 &&
                     (text.end - text.begin < 3 || !crlf_before(mac, at)));
        return "the text of " + text.name + " does not end with CR LF before its NUL";
    }
    case fault_line_begins_with_brace:
    case fault_line_holds_nul:
    case fault_line_holds_line_feed:
    case fault_line_holds_ctrl_z:
    case fault_line_too_long:
        return line_fault(r);
    }
    finding("a refusal of no known kind", r.message);
}

// A refusal names its fault in one message, with the byte offset, as the
// bytes show it.
void check_refusal(const std::string &mac, const macro_layout &layout, const macro_fault &fault)
{
    std::string sunk;
    sink_fault(string_sink(&sunk), layout, fault);
    refusal r{mac, fault, sunk, leading_entries(mac)};
    std::string expected = "offset " + decimal(fault.offset) + ": " + fault_text(r);
    if (sunk != expected)
        finding("a refusal whose message is not what the bytes show", sunk + " | " + expected);
}

std::string map_of(const macro_layout &layout, bool colour)
{
    std::string map;
    sink_key_map(string_sink(&map), layout, colour);
    return map;
}

// The text without its colour sequences, ESC [ ... m.
std::string without_colour(const std::string &text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\033') {
            plain += text[i];
            continue;
        }
        size_t end = text.find('m', i);
        if (end == std::string::npos || text[i + 1] != '[')
            finding("a broken colour sequence in the map", text.substr(i));
        i = end;
    }
    return plain;
}

// The map of a file without definitions: the drawing that marks change.
const std::string &empty_map()
{
    static const std::string map = [] {
        std::string empty = end_marker;
        macro_layout layout;
        macro_fault fault;
        if (!check_macro_file(bytes_of(empty), 2, &layout, &fault))
            finding("the checker refuses a file without definitions", empty);
        return map_of(layout, false);
    }();
    return map;
}

// Counts of the marks of a drawing that stand where the empty map has "."
// (index 1 for a letter, 2 to 9 for that digit, 10 for "+"), or of the
// "(n times)" of its list of repeated keystrokes, by the same index.
struct mark_counts {
    size_t by_count[11] = {};
};

void count_marks(const std::string &map, size_t drawing_end, mark_counts &marks)
{
    const std::string &empty = empty_map();
    if (map.compare(0, drawing_end, empty, 0, drawing_end) == 0)
        return;
    for (size_t i = 0; i < drawing_end; i++) {
        if (map[i] == empty[i])
            continue;
        char c = map[i];
        if (empty[i] != '.')
            finding("the map changes more than the marks of defined keys", map);
        if (c == 'p' || c == 's' || c == 'c' || c == 'a')
            marks.by_count[1]++;
        else if (c >= '2' && c <= '9')
            marks.by_count[c - '0']++;
        else if (c == '+')
            marks.by_count[10]++;
        else
            finding("a mark of no meaning in the map", map);
    }
}

const std::string legend = "\n\np s c a  one definition";

// The map shows every definition: one letter per keystroke defined once,
// a digit or "+" for one defined more often, listed with its count; the
// number of definitions in words.
void check_map(const macro_layout &layout)
{
    std::string map = map_of(layout, false);
    if (without_colour(map_of(layout, true)) != map)
        finding("the map with colours has other text than without", map);
    size_t line_start = 0;
    while (line_start < map.size()) {
        size_t end = map.find('\n', line_start);
        if (end == std::string::npos || end - line_start > 80)
            finding("a line of the map longer than 80 columns or without its line feed", map);
        line_start = end + 1;
    }
    // The drawing ends where the legend begins, at the same place as in
    // the empty map: marks take the place of dots.
    size_t drawing_end = empty_map().find(legend);
    if (map.find(legend) != drawing_end)
        finding("the drawing of the map is not of its usual size", map);
    mark_counts marks;
    count_marks(map, drawing_end, marks);

    auto count = static_cast<size_t>(layout.count);
    std::string totals = "\n" + decimal(count) + (count == 1 ? " definition\n" : " definitions\n");
    if (map.find(totals) == std::string::npos)
        finding("the map does not give the number of definitions", map);
    mark_counts listed;
    size_t shown = marks.by_count[1];
    for (size_t close = map.find(" times)"); close != std::string::npos;
         close = map.find(" times)", close + 1)) {
        size_t open = map.rfind('(', close);
        size_t times = 0;
        for (size_t i = open + 1; i < close; i++) {
            if (map[i] < '0' || map[i] > '9')
                finding("a count of no number in the map", map);
            times = times * 10 + static_cast<size_t>(map[i] - '0');
        }
        listed.by_count[times < 10 ? times : 10]++;
        shown += times;
    }
    listed.by_count[1] = marks.by_count[1];
    for (size_t i = 0; i < 11; i++)
        if (marks.by_count[i] != listed.by_count[i])
            finding("the marks of the map and its list of repeated keystrokes differ", map);
    if (shown != count)
        finding("the map does not show every definition", map);
}

// The dump refuses only what KEYS.TXT cannot say, and what it writes
// compiles back to the file.
void check_dump(const std::string &mac, const macro_layout &layout)
{
    macro_fault fault;
    bool sayable = check_keys_text_form(layout, &fault);
    const char *form_fault = keys_text_form_fault(mac);
    if (sayable && form_fault != nullptr)
        finding("the dump takes a file that KEYS.TXT cannot say", form_fault + (": " + mac));
    if (!sayable && form_fault == nullptr)
        finding("the dump refuses a file that KEYS.TXT can say", mac);
    if (sayable)
        check_dump_compiles_back(layout);
    else
        check_refusal(mac, layout, fault);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string mac(reinterpret_cast<const char *>(data), size);
    macro_layout layout;
    macro_fault fault;
    bool sound = check_macro_file(data, static_cast<uint32_t>(size), &layout, &fault);
    const char *layout_fault = macro_layout_fault(mac);
    if (sound && layout_fault != nullptr)
        finding("the checker accepts a file that breaks the layout", layout_fault + (": " + mac));
    if (!sound && layout_fault == nullptr)
        finding("the checker refuses a file that holds to the layout", mac);
    if (!sound) {
        check_refusal(mac, layout, fault);
        return 0;
    }
    // Every reader of a sound file: a file the checker accepts that one of
    // them cannot show is a fault of that reader.
    check_map(layout);
    check_dump(mac, layout);
    return 0;
}
