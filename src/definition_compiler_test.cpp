/*
 * Runs the whole compiler in memory: a memory_setup holds the bytes of KEYS.TXT and the failures
 * to stage, and the memory_result gives back the status, the output streams and the bytes of
 * KEYS.MAC. The table of faults checks that bad input stops with one message and no output file.
 * The other tests compare the file with one put together by hand from entry, marker and the texts,
 * or check capacities, the order of failures and a second run.
 */
#include "definition_compiler.h"

#include <gtest/gtest.h>

#include <string>

#include "../tests/memory_platform.h"
#include "../tests/test_name.h"

namespace {

const std::string done = "Processing complete!";

// Gives the bytes of KEYS.MAC alone and does not check that the run succeeded; a caller that needs
// the status or the messages passes `out`.
std::string run_output(const std::string &input, memory_result *out = nullptr)
{
    memory_setup setup;
    setup.input = input;
    memory_result r = run_compiler(setup);
    if (out != nullptr)
        *out = r;
    return r.output;
}

// Puts the low byte of each number first, as the file has it: entry(0x5400, 9) is 00 54 09 00.
std::string entry(unsigned code, unsigned offset)
{
    return {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8),
            static_cast<char>(offset & 0xFF), static_cast<char>(offset >> 8)};
}

const std::string marker(2, '\0');

struct fault_case {
    const char *what;
    std::string input;
    // Without its line feed, which the test adds.
    std::string message;
};

void PrintTo(const fault_case &c, std::ostream *os)
{
    *os << testing::PrintToString(std::string(c.what));
}

class FaultTest : public testing::TestWithParam<fault_case> {};

// Every fault: its message alone on standard error, status 1, nothing on
// standard output, and KEYS.MAC never begun.
TEST_P(FaultTest, StopsWithTheMessage)
{
    const fault_case &c = GetParam();
    memory_setup setup;
    setup.input = c.input;
    memory_result r = run_compiler(setup);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.message + "\n") << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.writes, 0) << c.what;
    EXPECT_FALSE(r.committed) << c.what;
}

std::string definitions(int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += "F1\n}\n";
    return text;
}

// A definition of `lines` lines of `width` characters each.
std::string definition_of(int lines, unsigned width)
{
    // In the text area each line takes `width` + 2 bytes, because its line feed becomes CR LF: 64
    // lines of 253 take 16320.
    std::string text = "a\n";
    for (int i = 0; i < lines; i++)
        text += std::string(width, 'x') + "\n";
    return text + "}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    testing::Values(
        fault_case{"ctrl 1 has no code", "ctrl 1\n}\n", "Key not found ctrl 1"},
        fault_case{"alt Esc has no code", "alt Esc\n}\n", "Key not found alt Esc"},
        fault_case{"no such key", "F11\n}\n", "Key not found F11 F11"},
        fault_case{"only the first word is a modifier", "ctrl alt Del\n}\n",
                   "Key not found ctrl alt"},
        fault_case{"modifier alone", "alt\n}\n", "Premature end of file"},
        fault_case{"modifier and blanks", "alt \t \n}\n", "Premature end of file"},
        fault_case{"closing line between definitions", "}\n", "Key not found } }"},
        fault_case{"words keep their case", "SHIFT Home\n}\n", "Key not found SHIFT Home"},
        fault_case{"a long first word stands whole", "F1\n}\n" + std::string(300 - 2, 'k') + "\n",
                   "Line too long at KEYS.TXT line 3 (more than 253 characters)"},
        fault_case{"a first word of 30 characters", "abcdefghijklmnopqrstuvwxyz0123 {\n}\n",
                   "Key not found abcdefghijklmnopqrstuvwxyz0123 abcdefghijklmnopqrstuvwxyz0123"},
        fault_case{"a modifier and a long key name", "alt " + std::string(240, 'q') + "\n",
                   "Key not found alt " + std::string(240, 'q')},
        fault_case{"header line at the end", "F1\n", "Premature end of file"},
        fault_case{"closing line without line feed", "F1\ntext\n}", "Premature end of file"},
        fault_case{"closing line before Ctrl-Z", "F1\n}\x1A\n", "Premature end of file"},
        fault_case{"51 definitions", definitions(51),
                   "Too many definitions at KEYS.TXT line 101 (at most 50)"},
        fault_case{"text over 16384 bytes at a line",
                   // 64 lines of 253 + 2 bytes = 16320; one more line of 62 + 2 reaches 16384 and
                   // leaves no room for the NUL, which is the fault at the closing line.
                   definition_of(64, 253).substr(0, definition_of(64, 253).size() - 2) +
                       std::string(62, 'y') + "\n}\n",
                   "Keystroke buffer full at KEYS.TXT line 67 (at most 16384 bytes of text)"},
        fault_case{"text over 16384 bytes at a text line", definition_of(65, 253),
                   "Keystroke buffer full at KEYS.TXT line 66 (at most 16384 bytes of text)"},
        fault_case{"a NUL byte", std::string("F1\nab\0c\n}\n", 10), "NUL byte at KEYS.TXT line 2"},
        fault_case{"a NUL byte in a header line", std::string("F1\0\n}\n", 6),
                   "NUL byte at KEYS.TXT line 1"}),
    [](const testing::TestParamInfo<fault_case> &info) { return test_name(info.param.what); });

// The first text is 8 bytes and its NUL, so the second starts at 9. The blank line between the
// definitions vanishes, while the one inside the second text is kept as a bare CR LF.
TEST(Compiler, WorkedExampleOfEightLines)
{
    std::string out = run_output("F1 {\r\ndir /w\r\n}\r\n\r\nShift F1\r\ncls\r\n\r\n}\r\n");
    EXPECT_EQ(out, entry(0x3B00, 0) + entry(0x5400, 9) + marker + "dir /w\r\n" + '\0' +
                       "cls\r\n\r\n" + '\0');
}

// Empty input is no fault: it gives a file of the end marker alone.
TEST(Compiler, CompletedRunExitsZeroAndPrintsOnlyTheCompletion)
{
    memory_result r;
    run_output("", &r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, done);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.output, marker);
    EXPECT_FALSE(r.input_open_at_end) << "KEYS.TXT is closed before KEYS.MAC is written";
}

TEST(Compiler, ExactCapacitiesStillCompile)
{
    memory_result r;
    std::string out = run_output(definitions(50), &r);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(out.size(), 4u * 50 + 2 + 50);
    EXPECT_EQ(out.substr(200, 2), marker);
    // The last of the 50 entries, right before the end marker at 200; 49 texts of one NUL lie
    // before its own.
    EXPECT_EQ(out.substr(196, 4), entry(0x3B00, 49));

    // 64 lines of 253 characters (16,320 bytes) and one of 61 (63 bytes)
    // and the NUL: exactly 16,384.
    std::string full = definition_of(64, 253);
    // Goes in before the closing "}" and its line feed, the last two characters.
    full.insert(full.size() - 2, std::string(61, 'y') + "\n");
    out = run_output(full, &r);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(out.size(), 4u + 2 + 16384);
    EXPECT_EQ(out.back(), '\0');
}

TEST(Compiler, BlankLinesAndIgnoredWords)
{
    // Blank lines of blanks and tabs are skipped; everything after the key
    // name is ignored, a modifier word there included; closing lines ignore
    // what follows the brace.
    std::string out = run_output(" \t\n\nf1 shift\n}} more\n\t \nSHIFT F1 {\n{\n }\na }\n}\n\n");
    // The first text is only its NUL, so the second starts at 1. A brace closes a definition only
    // as the first character of a line, so " }" and "a }" stay text.
    EXPECT_EQ(out,
              entry(0x3B00, 0) + entry(0x5400, 1) + marker + '\0' + "{\r\n }\r\na }\r\n" + '\0');
}

// Neither entry replaces the other, and the case of the key name does not matter.
TEST(Compiler, TheSameKeyTwiceGivesTwoEntries)
{
    std::string out = run_output("Esc\n}\nesc\nx\n}\n");
    EXPECT_EQ(out, entry(0x011B, 0) + entry(0x011B, 1) + marker + '\0' + "x\r\n" + '\0');
}

// With both failures staged, the one of the buffer is reported, so the buffer must be reserved
// before the input is opened.
TEST(Compiler, FailureOrder)
{
    memory_setup both;
    both.input_exists = false;
    both.reserve_fails = true;
    memory_result r = run_compiler(both);
    EXPECT_EQ(r.err, "Unable to allocate keystroke buffer\n");
    EXPECT_EQ(r.status, 1);

    both.reserve_fails = false;
    r = run_compiler(both);
    EXPECT_EQ(r.err, "Unable to open input file KEYS.TXT\n");
    EXPECT_EQ(r.status, 1);
}

// A failed read has its own message, apart from that of an early end of file, and KEYS.MAC is not
// begun.
TEST(Compiler, ReadErrorIsReported)
{
    memory_setup setup;
    setup.input = "F1\nabc\n}\n";
    setup.read_size = 4;
    setup.fail_read_at = 4;
    memory_result r = run_compiler(setup);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Read error on KEYS.TXT\n");
    EXPECT_EQ(r.writes, 0);
}

TEST(Compiler, RunsAgainFromAFreshState)
{
    // The fixed storage is laid out anew at the start of every run: a
    // longer run before leaves nothing behind in the index.
    run_output(definitions(3));
    // Entries left over from the three definitions before would show up here as a longer index.
    EXPECT_EQ(run_output("a\n}\n"), entry(0x1E61, 0) + marker + '\0');
}

} // namespace
