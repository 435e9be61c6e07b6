/*
 * Runs the KEYS.MAC checks over files built in memory as strings, from index entries, an end
 * marker and raw text bytes. Three tables of cases drive the tests: sound files must give their
 * layout, while damaged files and files whose text KEYS.TXT cannot hold must each give one exact
 * message. The sound files go straight to check_macro_file; the other two tables go through
 * fault_message, which answers for both kinds of fault. The offsets in the expected messages
 * follow from the layout, where the text area of a file with N entries starts at 4*N + 2.
 */
#include "macro_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/macro_bytes.h"
#include "support/test_name.h"

namespace {

// The worked example: F1 "dir", ctrl a "ab" "c".
const std::string two_definitions =
    entry(0x3B00, 0) + entry(0x1E01, 6) + end_marker + std::string("dir\r\n\0ab\r\nc\r\n\0", 14);

// Gives an index of `count` entries without its end marker. The codes cycle through the ten from
// 0x3B00 to 0x4400, so keys repeat after ten entries: entry 12 has the code 0x3D00 and the offset
// 12. The offsets rise by 1, so the matching text area is `count` NULs, one empty text for each
// entry.
std::string entries(int count)
{
    std::string index;
    for (int i = 0; i < count; i++)
        index += entry(static_cast<uint16_t>(0x3B00 + 0x100 * (i % 10)), static_cast<uint16_t>(i));
    return index;
}

struct sound_case {
    const char *what;
    // The whole file. A literal with NULs inside needs its length given, as the 14 of
    // two_definitions, or the string would stop at the first NUL.
    std::string file;
    int count;
    uint32_t text_length;
};

// GoogleTest finds this by the type's namespace and prints the short name for a failed case
// instead of the bytes of the struct.
void PrintTo(const sound_case &c, std::ostream *os)
{
    *os << c.what;
}

class SoundFileTest : public testing::TestWithParam<sound_case> {};

TEST_P(SoundFileTest, GivesItsLayout)
{
    const sound_case &c = GetParam();
    macro_layout layout;
    macro_fault fault;
    // Ends the test on a fault, because the layout is given only for a well-formed file and the
    // lines below read it.
    ASSERT_TRUE(
        check_macro_file(bytes_of(c.file), static_cast<uint32_t>(c.file.size()), &layout, &fault))
        << fault_message(c.file);
    EXPECT_EQ(layout.count, c.count);
    EXPECT_EQ(layout.text_start, 4u * static_cast<unsigned>(c.count) + 2);
    EXPECT_EQ(layout.text_length, c.text_length);
}

// Both capacities are met exactly: 50 entries, and 16381 + 2 + 1 = 16384 bytes of text. That long
// line is sound here, since the limit of 253 characters belongs to the KEYS.TXT check. The code
// 0x7800 is stored as 00 78, so a reader that looked for a single 0 byte would end the index too
// early.
INSTANTIATE_TEST_SUITE_P(
    Files, SoundFileTest,
    testing::Values(
        sound_case{"no definitions", end_marker, 0, 0},
        sound_case{"two definitions", two_definitions, 2, 14},
        sound_case{"a text of its NUL alone", entry(0x011B, 0) + end_marker + std::string(1, '\0'),
                   1, 1},
        sound_case{"a code with a low byte of 0 does not end the index",
                   entry(0x7800, 0) + entry(0x3B00, 1) + end_marker + std::string(2, '\0'), 2, 2},
        sound_case{"50 entries", entries(50) + end_marker + std::string(50, '\0'), 50, 50},
        sound_case{"16384 bytes of text",
                   entry(0x1E61, 0) + end_marker + std::string(16381, 'x') + "\r\n" +
                       std::string(1, '\0'),
                   1, 16384}),
    [](const testing::TestParamInfo<sound_case> &info) { return test_name(info.param.what); });

struct damaged_case {
    const char *what;
    std::string file;
    // Compared whole, so the offset, the key name and the wording all count. Messages number
    // entries from 1, while macro_fault counts them from 0.
    const char *message;
};

void PrintTo(const damaged_case &c, std::ostream *os)
{
    *os << c.what;
}

class DamagedFileTest : public testing::TestWithParam<damaged_case> {};

TEST_P(DamagedFileTest, GivesItsMessage)
{
    const damaged_case &c = GetParam();
    EXPECT_EQ(fault_message(c.file), c.message);
}

// Made with a count, since the literal "\0" alone would give an empty string.
const std::string nul(1, '\0');

// An index fault is placed at the 16-bit field that is wrong: the code of the second entry is at
// 4, its text offset at 6. A file cut short is placed at its end, and a text area that is too long
// at the first byte over, 4 + 2 + 16384 = 16390. A missing NUL is placed at the last byte of the
// text: with two entries the area starts at 10, so a text that ends before offset 3 has its last
// byte at 12. A missing CR LF is placed at the NUL that it should precede.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    testing::Values(
        damaged_case{"empty file", "",
                     "offset 0: the file ends inside the index, before its end marker"},
        damaged_case{"one byte", nul,
                     "offset 1: the file ends inside the index, before its end marker"},
        damaged_case{"entry without end marker", entry(0x3B00, 0),
                     "offset 4: the file ends inside the index, before its end marker"},
        damaged_case{"index cut inside an entry", entry(0x3B00, 0).substr(0, 3),
                     "offset 3: the file ends inside the index, before its end marker"},
        damaged_case{"index cut after a code with a low byte of 0",
                     entry(0x3B00, 0) + entry(0x3C00, 1).substr(0, 2),
                     "offset 6: the file ends inside the index, before its end marker"},
        damaged_case{"no end marker after 50 entries", entries(51) + end_marker + nul,
                     "offset 200: no end marker after 50 index entries"},
        damaged_case{"unknown key code",
                     entry(0x3B00, 0) + entry(0x1234, 1) + end_marker + nul + nul,
                     "offset 4: unknown key code 0x1234"},
        damaged_case{"key code one off a table code", entry(0x3B01, 0) + end_marker + nul,
                     "offset 0: unknown key code 0x3B01"},
        damaged_case{"first offset not 0", entry(0x3B00, 1) + end_marker + nul + nul,
                     "offset 2: the first text offset is 1, not 0"},
        damaged_case{"offsets equal", entry(0x3B00, 0) + entry(0x3C00, 0) + end_marker + nul + nul,
                     "offset 6: text offset 0 is not greater than the one before it, 0"},
        damaged_case{"offsets decrease",
                     entry(0x3B00, 0) + entry(0x3C00, 2) + entry(0x3D00, 1) + end_marker +
                         std::string(3, '\0'),
                     "offset 10: text offset 1 is not greater than the one before it, 2"},
        damaged_case{"text area too long", entry(0x3B00, 0) + end_marker + std::string(16385, '\0'),
                     "offset 16390: more than 16384 bytes of text"},
        damaged_case{"text without entries", end_marker + nul,
                     "offset 2: text after an index without entries"},
        damaged_case{"no text at all", entry(0x3B00, 0) + end_marker,
                     "offset 2: text offset 0 lies beyond the text area of 0 bytes"},
        damaged_case{"offset beyond the text area",
                     entry(0x3B00, 0) + entry(0x3C00, 1) + end_marker + nul,
                     "offset 6: text offset 1 lies beyond the text area of 1 byte"},
        damaged_case{"last text without NUL", entry(0x3B00, 0) + end_marker + "ab\r\n",
                     "offset 9: the text of entry 1 (F1) does not end with a NUL"},
        damaged_case{"text without NUL before the next",
                     entry(0x3B00, 0) + entry(0x5400, 3) + end_marker + "x\r\n" + nul,
                     "offset 12: the text of entry 1 (F1) does not end with a NUL"},
        damaged_case{"text without CR LF", entry(0x1E01, 0) + end_marker + "x" + nul,
                     "offset 7: the text of entry 1 (ctrl a) does not end with CR LF before its "
                     "NUL"},
        damaged_case{"text ending in a bare LF", entry(0x3920, 0) + end_marker + "x\n" + nul,
                     "offset 8: the text of entry 1 (Space) does not end with CR LF before its "
                     "NUL"},
        damaged_case{"text ending in a bare CR", entry(0x6800, 0) + end_marker + "x\r" + nul,
                     "offset 8: the text of entry 1 (alt F1) does not end with CR LF before its "
                     "NUL"}),
    [](const testing::TestParamInfo<damaged_case> &info) { return test_name(info.param.what); });

// The checks go in file order: the index before the text area, so of two
// faults the earlier is named.
TEST(MacroCheck, IndexFaultBeforeTextFault)
{
    // Later faults are present as well: the text offset 1 lies just past the single byte of text,
    // and that text has no NUL.
    std::string file = entry(0x3B00, 0) + entry(0x0001, 1) + end_marker + "x";
    EXPECT_EQ(fault_message(file), "offset 4: unknown key code 0x0001");
}

// The KEYS.TXT check: a sound layout whose text no KEYS.TXT gives.
struct unwritable_case {
    const char *what;
    std::string file;
    const char *message;
};

void PrintTo(const unwritable_case &c, std::ostream *os)
{
    *os << c.what;
}

class UnwritableTest : public testing::TestWithParam<unwritable_case> {};

TEST_P(UnwritableTest, NamesTheEntryAndLine)
{
    // The layout of each file is sound, so the message comes from the second check, which needs a
    // layout that the first one accepted.
    const unwritable_case &c = GetParam();
    EXPECT_EQ(fault_message(c.file), c.message);
}

// Two definitions, F1 with a good line, then shift F1 whose second line
// is given: its text begins at offset 10 + 5, its second line at 18.
std::string second_line(const std::string &line)
{
    // The index takes 10 bytes, the first text 5 and the line "ok" of the second text 4, so `line`
    // begins at file offset 19. Its CR LF and the closing NUL are added here; the caller gives the
    // characters alone.
    return entry(0x3B00, 0) + entry(0x5400, 5) + end_marker + "ok\r\n" + nul + "ok\r\n" + line +
           "\r\n" + nul;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnwritableTest,
    testing::Values(
        unwritable_case{"a line beginning with a brace", second_line("} x"),
                        "offset 19: cannot be written as KEYS.TXT: entry 2 (shift F1), text line "
                        "2 begins with \"}\""},
        unwritable_case{"a line of a brace alone", second_line("}"),
                        "offset 19: cannot be written as KEYS.TXT: entry 2 (shift F1), text line "
                        "2 begins with \"}\""},
        unwritable_case{"a NUL in a line", second_line(std::string("ab\0c", 4)),
                        "offset 21: cannot be written as KEYS.TXT: entry 2 (shift F1), text line "
                        "2 holds a NUL"},
        unwritable_case{"a NUL between CR LF-ended lines",
                        entry(0x3B00, 0) + end_marker + "a\r\n" + nul + "b\r\n" + nul,
                        "offset 9: cannot be written as KEYS.TXT: entry 1 (F1), text line 2 holds "
                        "a NUL"},
        unwritable_case{"a bare line feed in a line", second_line("a\nb"),
                        "offset 20: cannot be written as KEYS.TXT: entry 2 (shift F1), text line "
                        "2 holds a line feed without a carriage return before it"},
        unwritable_case{"a Ctrl-Z in a line", second_line("a\x1a"),
                        "offset 20: cannot be written as KEYS.TXT: entry 2 (shift F1), text line "
                        "2 holds a Ctrl-Z"},
        unwritable_case{"a line of 254 characters", second_line(std::string(254, 'y')),
                        "offset 19: cannot be written as KEYS.TXT: entry 2 (shift F1), text line "
                        "2 has 254 characters (at most 253)"}),
    [](const testing::TestParamInfo<unwritable_case> &info) { return test_name(info.param.what); });

} // namespace
