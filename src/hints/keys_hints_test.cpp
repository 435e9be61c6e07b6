#include "keys_hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct found {
    std::vector<std::string> hints;       // "line: text"
    std::vector<std::string> definitions; // "line: code"
    keys_text_summary summary;
};

void append(void *context, const char *bytes, unsigned length)
{
    static_cast<std::string *>(context)->append(bytes, length);
}

found hints_of(const std::string &text, const std::vector<uint32_t> &lost = {})
{
    found f;
    keys_hint_visitor visitor{[](void *context, const keys_hint &hint) {
                                  std::string line = std::to_string(hint.line) + ": ";
                                  sink_hint(text_sink{append, &line}, hint);
                                  static_cast<found *>(context)->hints.push_back(line);
                              },
                              [](void *context, uint32_t line, keystroke_code code) {
                                  char hex[8];
                                  (void)snprintf(hex, sizeof hex, "%04X", code);
                                  static_cast<found *>(context)->definitions.push_back(
                                      std::to_string(line) + ": " + hex);
                              },
                              &f};
    f.summary = find_hints(reinterpret_cast<const unsigned char *>(text.data()),
                           static_cast<uint32_t>(text.size()), lost.data(),
                           static_cast<unsigned>(lost.size()), visitor);
    return f;
}

struct hint_case {
    const char *name;
    std::string text;
    std::vector<std::string> hints;
};

const hint_case hint_cases[] = {
    {"a sound file has none", "F1 {\r\ndir /w\r\n}\r\n\r\nShift F1\r\ncls\r\n\r\n}\r\n", {}},
    {"a remark after the key name of a definition with text",
     "ctrl a  the build\ncd \\src\n}\n",
     {}},
    {"the text written on the header line",
     "F1 dir /w\n}\n",
     {"1: the rest of the line after F1 is ignored, and the definition has no text: its text "
      "goes on the lines below the header"}},
    {"a missing } before the next header",
     "F1\ndir\n\nshift F2\ncls\n}\n",
     {"4: shift F2 reads as a header, but it is a text line of the definition at line 1: is a "
      "} missing before it?"}},
    {"a header with its { in the text",
     "F1\ndir\nF2 {\ncls\n}\n",
     {"3: F2 reads as a header, but it is a text line of the definition at line 1: is a } "
      "missing before it?"}},
    {"single characters and words are text", "F1\na\n1\nEnter the name\n}\n", {}},
    {"an indented closing line",
     "F1\ndir\n  }\nF2\n}\n",
     {"3: only a } that is the first character of its line closes a definition: this one is "
      "text",
      "4: F2 reads as a header, but it is a text line of the definition at line 1: is a } "
      "missing before it?"}},
    {"a key defined twice, as keycomp and the player see it",
     "F1\n}\nesc\n}\nf1\nx\n}\nshift Esc\n}\n",
     {"5: F1 is defined at line 1 already: only that definition plays",
      "8: Esc is defined at line 3 already: only that definition plays"}},
    {"no code under the modifier",
     "ctrl 1\n}\nalt Esc\n}\n",
     {"1: the key 1 gives no code with ctrl", "3: the key Esc gives no code with alt"}},
    {"an unknown key, and a shifted character",
     "F11\n}\n!\n}\n",
     {"1: F11 is not a key name", "3: ! is not a key name: it is typed as shift 1"}},
    {"a modifier word alone", "alt\n}\n", {"1: alt needs a key name after it"}},
    {"a } between definitions",
     "F1\n}\n}\n",
     {"3: a } with no definition open: it is read as a header"}},
    {"the closing line without a line break",
     "F1\ncls\n}",
     {"3: no line break ends this line, so it is not read",
      "1: the definition begun here is never closed: the file ends before its }"}},
    {"lines after a Ctrl-Z",
     "F1\n}\n\x1A"
     "F2\n}\n",
     {"3: a Ctrl-Z ends the file on this line: nothing after it is read"}},
    {"a Ctrl-Z at the end, as DOS editors write it", "F1\n}\n\x1A\r\n", {}},
    {"keystrokes DOSBox keeps for itself, in any case of the names; the others it passes on",
     "CTRL f1\nx\n}\nctrl F10\nx\n}\nctrl F2\nx\n}\nalt F9\nx\n}\nF9\nx\n}\nctrl F10\ny\n}\n",
     {"1: in DOSBox ctrl F1 opens its key mapper and never reaches the DOS: free it in DOSBox's "
      "key mapper to try this macro there",
      "4: in DOSBox ctrl F10 captures the mouse and never reaches the DOS: free it in DOSBox's "
      "key mapper to try this macro there",
      "16: ctrl F10 is defined at line 4 already: only that definition plays",
      "16: in DOSBox ctrl F10 captures the mouse and never reaches the DOS: free it in DOSBox's "
      "key mapper to try this macro there"}},
    {"ctrl F9, which closes DOSBox",
     "ctrl F9\nx\n}\n",
     {"1: in DOSBox ctrl F9 closes DOSBox and never reaches the DOS: free it in DOSBox's key "
      "mapper to try this macro there"}},
    {"CR LF and a bare CR",
     "F1\r\nshift F2\r\n}\r\nF3\r\na\rb\r\n}\r\n",
     {"2: shift F2 reads as a header, but it is a text line of the definition at line 1: is a "
      "} missing before it?"}},
};

TEST(hints, are_found_on_their_lines)
{
    for (const hint_case &c : hint_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hints_of(c.text).hints, c.hints);
    }
}

TEST(hints, count_characters_the_code_page_lacks_by_line)
{
    // Offsets 3 and 5 on line 2, 13 on line 5, 17 after the last line feed.
    found f = hints_of("F1\n?a?\n}\nF2\nx?\n}\n?", {3, 5, 13, 17});
    std::vector<std::string> expected = {"2: 2 characters that code page 437 lacks, written as ?",
                                         "5: 1 character that code page 437 lacks, written as ?",
                                         "7: no line break ends this line, so it is not read",
                                         "7: 1 character that code page 437 lacks, written as ?"};
    EXPECT_EQ(f.hints, expected);
}

TEST(hints, name_each_definition_with_its_code)
{
    found f = hints_of("F1\n}\n\nctrl a\nx\n}\nF11\n}\nalt F10\n}\n");
    std::vector<std::string> expected = {"1: 3B00", "4: 1E01", "9: 7100"};
    EXPECT_EQ(f.definitions, expected);
}

struct line_case {
    const char *text;
    uint32_t reached; // the line keycomp's reader had come to
    uint32_t about;
};

TEST(fault_line, is_the_line_reached_or_the_definition_the_file_ends_inside)
{
    const line_case cases[] = {
        {"ctrl 1\n}\n", 1, 1},    // Key not found
        {"F1\n}\nF2\nx\n", 5, 3}, // Premature end of file, inside F2
        {"F1\ncls\n}", 3, 1},     // the } without its line break is no line
        {"alt\n}\n", 1, 1},       // Premature end of file on the header
        {"F1\n}\n", 3, 0},        // after the last line: about no line
        {"F1\n}\n\x1A"
         "F2\n",
         3, 0}, // the Ctrl-Z ends the file
    };
    for (const line_case &c : cases) {
        found f = hints_of(c.text);
        EXPECT_EQ(fault_line(f.summary, c.reached), c.about) << c.text;
    }
}

} // namespace
