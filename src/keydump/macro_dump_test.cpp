/*
 * Checks sink_keys_text in both directions: a macro file built in memory is dumped to text, and
 * that text, compiled again, must give the same bytes. dump() runs both checks first, since the
 * writer takes only a layout that passed them, and compile() feeds the text to the compiler over
 * the platform in memory. The table of cases also fixes the exact text, while the loop over the
 * key name table looks at the round trip alone.
 */
#include "macro_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "core/keystroke_name.h"
#include "support/macro_bytes.h"
#include "support/memory_platform.h"
#include "support/test_name.h"

namespace {

// Built by count, since a string made from the literal "\0" would be empty.
const std::string nul(1, '\0');

// The KEYS.TXT of a file that passes both checks.
std::string dump(const std::string &file)
{
    macro_layout layout;
    macro_fault fault;
    std::string text;
    // The form check reads the layout that the first check fills in, so it must come second. A
    // refused file fails the test and yields the text so far, which is empty.
    if (!check_macro_file(bytes_of(file), static_cast<uint32_t>(file.size()), &layout, &fault) ||
        !check_keys_text_form(layout, &fault)) {
        ADD_FAILURE() << fault_message(file);
        return text;
    }
    sink_keys_text(string_sink(&text), layout);
    return text;
}

// What keycomp makes of a KEYS.TXT.
std::string compile(const std::string &keys_txt)
{
    memory_setup setup;
    setup.input = keys_txt;
    memory_result r = run_compiler(setup);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.output;
}

struct dump_case {
    const char *what;
    std::string file;
    std::string keys_txt;
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// dump_case.
void PrintTo(const dump_case &c, std::ostream *os)
{
    *os << c.what;
}

class DumpTest : public testing::TestWithParam<dump_case> {};

TEST_P(DumpTest, WritesKeysTextThatCompilesBack)
{
    const dump_case &c = GetParam();
    EXPECT_EQ(dump(c.file), c.keys_txt);
    EXPECT_EQ(compile(c.keys_txt), c.file);
}

// An entry's second number is where its text starts after the end marker: in "eight lines", "dir
// /w", its CR LF and the NUL take 9 bytes, so shift F1 starts at 9. Entries without text still own
// a NUL each, hence offsets 0 to 3 over four NULs.
INSTANTIATE_TEST_SUITE_P(
    Files, DumpTest,
    testing::Values(
        dump_case{"no definitions", end_marker, ""},
        dump_case{"eight lines",
                  entry(0x3B00, 0) + entry(0x5400, 9) + end_marker + "dir /w\r\n" + nul +
                      "cls\r\n\r\n" + nul,
                  "F1\r\ndir /w\r\n}\r\n\r\nshift F1\r\ncls\r\n\r\n}\r\n"},
        dump_case{"plainest form of a code in several columns",
                  entry(0x011B, 0) + entry(0x3920, 1) + entry(0x1C0D, 2) + entry(0x1C0A, 3) +
                      end_marker + std::string(4, '\0'),
                  "Esc\r\n}\r\n\r\nSpace\r\n}\r\n\r\nEnter\r\n}\r\n\r\nctrl Enter\r\n}\r\n"},
        dump_case{"a line ending in a bare CR keeps it",
                  entry(0x3B00, 0) + end_marker + "a\r\r\n\r\r\n" + nul,
                  "F1\r\na\r\r\n\r\r\n}\r\n"},
        dump_case{"braces, blanks and high bytes",
                  entry(0x2B5C, 0) + end_marker + " }\r\n{\r\n\t \r\n\x80\xff}\r\n" + nul,
                  "\\\r\n }\r\n{\r\n\t \r\n\x80\xff}\r\n}\r\n"},
        dump_case{"a line of 253 characters",
                  entry(0x3B00, 0) + end_marker + std::string(253, 'z') + "\r\n" + nul,
                  "F1\r\n" + std::string(253, 'z') + "\r\n}\r\n"}),
    [](const testing::TestParamInfo<dump_case> &info) { return test_name(info.param.what); });

// Each keystroke of the table, defined once, dumps to a header line that
// the compiler turns back into the same bytes.
TEST(MacroDump, EveryKeystrokeRoundTrips)
{
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
        for (int column = 0; column < modifier_count; column++) {
            keystroke_code code = row->codes[column];
            // Zero marks a column in which the key has no code, so there is nothing to define.
            if (code == 0)
                continue;
            std::string file = entry(code, 0);
            file += end_marker;
            file += "x\r\n";
            file += nul;
            EXPECT_EQ(compile(dump(file)), file) << row->name << " column " << column;
        }
    }
}

} // namespace
