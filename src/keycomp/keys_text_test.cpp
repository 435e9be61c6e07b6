#include "keys_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_platform.h"
#include "support/test_name.h"

namespace {

// What one read_line gave: "L:text" for a line, or a status word.
std::vector<std::string> read_all(const std::string &input, unsigned read_size)
{
    memory_setup setup;
    setup.input = input;
    setup.read_size = read_size;
    memory_result result;
    use_memory_platform(setup, result);
    begin_reading();
    std::vector<std::string> got;
    for (int guard = 0; guard < 1000; guard++) {
        const char *line = nullptr;
        unsigned length = 0;
        line_status status = read_line(&line, &length);
        switch (status) {
        case line_read:
            EXPECT_EQ(line[length], '\0');
            got.push_back("L:" + std::string(line, length));
            continue;
        case line_end_of_file:
            got.push_back("EOF");
            break;
        case line_too_long:
            got.push_back("TOO LONG " + std::to_string(current_line_number()));
            break;
        case line_nul_byte:
            got.push_back("NUL " + std::to_string(current_line_number()));
            break;
        case line_read_error:
            got.push_back("ERROR");
            break;
        }
        break;
    }
    return got;
}

struct text_case {
    const char *what;
    std::string input;
    std::vector<std::string> lines;
};

void PrintTo(const text_case &c, std::ostream *os)
{
    *os << testing::PrintToString(std::string(c.what));
}

class TextRulesTest : public testing::TestWithParam<text_case> {};

// Every case is read in one large read and in reads of 1, 2 and 3 bytes, so
// that a CR LF pair or a Ctrl-Z falls across the boundary of two reads.
TEST_P(TextRulesTest, ReadsTheLinesOfTheFile)
{
    const text_case &c = GetParam();
    for (unsigned read_size : {0u, 1u, 2u, 3u})
        EXPECT_EQ(read_all(c.input, read_size), c.lines) << c.what << ", reads of " << read_size;
}

const std::string long_line(253, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rules, TextRulesTest,
    testing::Values(
        text_case{"empty file", "", {"EOF"}},
        text_case{"CR LF is one line feed", "ab\r\ncd\r\n", {"L:ab", "L:cd", "EOF"}},
        text_case{"bare LF ends a line too", "ab\ncd\n", {"L:ab", "L:cd", "EOF"}},
        text_case{"bare CR is a character", "a\rb\r\n", {"L:a\rb", "EOF"}},
        text_case{"CR CR LF keeps one CR", "a\r\r\n", {"L:a\r", "EOF"}},
        text_case{"LF CR: the CR starts the next line", "a\n\rb\n", {"L:a", "L:\rb", "EOF"}},
        text_case{"CR at the very end is dropped with its line", "a\n\r", {"L:a", "EOF"}},
        text_case{"last line without line feed is dropped", "a\nbc", {"L:a", "EOF"}},
        text_case{"Ctrl-Z ends the file",
                  "a\n\x1A"
                  "b\n",
                  {"L:a", "EOF"}},
        text_case{"Ctrl-Z inside a line drops the line", "a\nb\x1A\n", {"L:a", "EOF"}},
        text_case{"Ctrl-Z after a CR", "a\r\x1A\n", {"EOF"}},
        text_case{"empty lines", "\n\r\n\n", {"L:", "L:", "L:", "EOF"}},
        text_case{"blanks, tabs, form feeds and high bytes stay",
                  " \t\f\xE9 \n",
                  {"L: \t\f\xE9 ", "EOF"}},
        text_case{"253 characters fit", long_line + "\r\n", {"L:" + long_line, "EOF"}},
        text_case{"254 characters do not", "a\n" + long_line + "y\n", {"L:a", "TOO LONG 2"}},
        text_case{"253 characters and a bare CR do not",
                  long_line + "\r\n\r\n" + long_line + "\rz\n",
                  {"L:" + long_line, "L:", "TOO LONG 3"}},
        text_case{"a NUL byte in a line", std::string("a\nb\0c\n", 6), {"L:a", "NUL 2"}},
        text_case{"a NUL, then a Ctrl-Z: the file still ends at the Ctrl-Z",
                  std::string("a\n\0\x1A"
                              "b\n",
                              6),
                  {"L:a", "EOF"}},
        text_case{"a NUL byte after the last line feed is no line",
                  std::string("a\n\0", 3),
                  {"L:a", "EOF"}}),
    [](const testing::TestParamInfo<text_case> &info) { return test_name(info.param.what); });

// Characters after the last line feed form no line, however many there are;
// a line that has its line feed keeps its limit. Each case is read at every
// size of read, so that a read ends at every place of the run.
class LastLineFeedTest : public testing::TestWithParam<text_case> {};

TEST_P(LastLineFeedTest, ReadsTheLinesOfTheFile)
{
    const text_case &c = GetParam();
    for (unsigned read_size = 0; read_size <= c.input.size(); read_size++)
        EXPECT_EQ(read_all(c.input, read_size), c.lines) << c.what << ", reads of " << read_size;
}

const std::string run_254(254, 'y');
const std::string run_300(300, 'y');

INSTANTIATE_TEST_SUITE_P(
    Rules, LastLineFeedTest,
    testing::Values(
        text_case{"254 characters and no line feed", "a\n" + run_254, {"L:a", "EOF"}},
        text_case{"300 characters and no line feed", "a\n" + run_300, {"L:a", "EOF"}},
        text_case{"254 characters, a Ctrl-Z and more lines",
                  "a\n" + run_254 + "\x1A\nb\n",
                  {"L:a", "EOF"}},
        text_case{"300 characters, a Ctrl-Z and more lines",
                  "a\n" + run_300 + "\x1A\r\nb\r\n",
                  {"L:a", "EOF"}},
        text_case{"300 characters holding a NUL and no line feed",
                  "a\n" + run_300 + std::string(1, '\0') + run_300,
                  {"L:a", "EOF"}},
        text_case{"300 CRs and no line feed", "a\n" + std::string(300, '\r'), {"L:a", "EOF"}},
        text_case{"300 characters and a CR at the end", "a\n" + run_300 + "\r", {"L:a", "EOF"}},
        text_case{
            "300 characters and a line feed", "a\n" + run_300 + "\nb\n", {"L:a", "TOO LONG 2"}},
        text_case{"254 characters and a CR LF", "a\n" + run_254 + "\r\nb\n", {"L:a", "TOO LONG 2"}},
        text_case{"253 characters and a CR LF",
                  "a\n" + long_line + "\r\n",
                  {"L:a", "L:" + long_line, "EOF"}},
        text_case{"300 characters holding a NUL and a line feed",
                  "a\n" + run_300 + std::string(1, '\0') + "\n",
                  {"L:a", "TOO LONG 2"}},
        text_case{"254 characters from a NUL to a line feed",
                  "a\n" + std::string(1, '\0') + std::string(253, 'y') + "\n",
                  {"L:a", "TOO LONG 2"}},
        text_case{"a NUL in a line with its line feed",
                  "a\n" + std::string("b\0c\r\n", 5) + run_300,
                  {"L:a", "NUL 2"}}),
    [](const testing::TestParamInfo<text_case> &info) { return test_name(info.param.what); });

// The same where the reader's own large read ends inside the run: the lines
// before it are read, then what the run gives.
TEST(TextRules, RunAcrossTheEndOfALargeRead)
{
    const unsigned large_read = 16384;
    for (unsigned start :
         {large_read - 300, large_read - 150, large_read - 1, large_read, large_read + 1}) {
        // Lines of 100 characters and a shorter one up to `start`.
        std::string lines;
        unsigned count = 0;
        while (lines.size() < start) {
            unsigned left = start - static_cast<unsigned>(lines.size());
            lines += std::string(left > 101 ? 100 : left - 1, 'p') + "\n";
            count++;
        }
        ASSERT_EQ(lines.size(), start);
        auto after_the_lines = [&](const std::string &run) {
            std::vector<std::string> got = read_all(lines + run, 0);
            if (got.size() != count + 1)
                return "after " + std::to_string(got.size() - 1) + " lines";
            return got.back();
        };
        std::string too_long = "TOO LONG " + std::to_string(count + 1);
        EXPECT_EQ(after_the_lines(run_300), "EOF") << start;
        EXPECT_EQ(after_the_lines(std::string(20000, 'y')), "EOF") << start;
        EXPECT_EQ(after_the_lines(run_300 + "\x1A\n"), "EOF") << start;
        EXPECT_EQ(after_the_lines(run_300 + "\r\n"), too_long) << start;
    }
}

// Ordinary characters take a path of their own; each byte that the rules
// are about must still be seen wherever it stands among them, also where a
// read ends next to it.
TEST(TextRules, SpecialBytesAnywhereInALongLine)
{
    struct special {
        char byte;
        const char *becomes; // what the line reads as, the byte's place marked by '@'
    };
    const special specials[] = {
        {'\r', "L:@"},   {'\n', "L:|L:"}, {'\0', "NUL 1"}, {'\x1A', "EOF"}, {'\t', "L:@"},
        {'\x1F', "L:@"}, {' ', "L:@"},    {'\x7F', "L:@"}, {'\x80', "L:@"}, {'\xFF', "L:@"},
    };
    for (const special &sp : specials)
        for (unsigned at = 0; at < 20; at++) {
            std::string before(at, 'x');
            std::string after(24 - at, 'y');
            std::string line = before;
            line += sp.byte;
            line += after;
            std::string input = line + "\r\n";
            std::vector<std::string> want;
            std::string rule = sp.becomes;
            if (rule == "L:@")
                want = {"L:" + line};
            else if (rule == "L:|L:")
                want = {"L:" + before, "L:" + after};
            else if (rule == "NUL 1")
                want = {"NUL 1"};
            if (want.empty() || want.back() != "NUL 1")
                want.push_back("EOF");
            for (unsigned read_size : {0u, 5u, 7u, 13u})
                EXPECT_EQ(read_all(input, read_size), want)
                    << "byte " << int(static_cast<unsigned char>(sp.byte)) << " after " << at
                    << " characters, reads of " << read_size;
        }
}

// The limit of a line holds wherever the line starts in the buffer.
TEST(TextRules, LineLimitAtEveryAlignment)
{
    for (unsigned lead = 0; lead < 9; lead++) {
        std::string lines = std::string(lead, '\n');
        std::vector<std::string> fits(lead, "L:");
        std::vector<std::string> too_long(lead, "L:");
        fits.push_back("L:" + long_line);
        fits.push_back("EOF");
        too_long.push_back("TOO LONG " + std::to_string(lead + 1));
        for (unsigned read_size : {0u, 9u}) {
            EXPECT_EQ(read_all(lines + long_line + "\n", read_size), fits) << lead;
            EXPECT_EQ(read_all(lines + long_line + "zz\n", read_size), too_long) << lead;
        }
    }
}

TEST(TextRules, EndOfFileStaysOnceRaised)
{
    memory_setup setup;
    setup.input = "a\n";
    memory_result result;
    use_memory_platform(setup, result);
    begin_reading();
    const char *line = nullptr;
    unsigned length;
    EXPECT_EQ(read_line(&line, &length), line_read);
    EXPECT_EQ(read_line(&line, &length), line_end_of_file);
    int reads = result.reads;
    EXPECT_EQ(read_line(&line, &length), line_end_of_file);
    EXPECT_EQ(read_line(&line, &length), line_end_of_file);
    // read_line counts into result through the platform, out of sight.
    // cppcheck-suppress knownConditionTrueFalse
    EXPECT_EQ(result.reads, reads) << "the input is not read again after its end";
}

// A failed read is an error, not the end of the file, also where it comes
// while looking for the LF after a CR, and inside a run longer than a line
// before any line feed: whether the run is a line too long is not known yet.
TEST(TextRules, ReadErrorIsNotTheEndOfTheFile)
{
    struct failing_read {
        std::string input;
        unsigned read_size;
        long fail_at;     // the offset of the read that fails
        int lines_before; // lines read before it
    };
    const failing_read cases[] = {
        {"ab\r\ncd\n", 1, 0, 0},
        {"ab\r\ncd\n", 1, 2, 0},
        {"ab\r\ncd\n", 1, 3, 0},
        {"a\n" + std::string(300, 'y') + "\n", 100, 300, 1},
    };
    for (const failing_read &c : cases) {
        memory_setup setup;
        setup.input = c.input;
        setup.read_size = c.read_size;
        setup.fail_read_at = c.fail_at;
        memory_result result;
        use_memory_platform(setup, result);
        begin_reading();
        const char *line = nullptr;
        unsigned length;
        for (int i = 0; i < c.lines_before; i++)
            EXPECT_EQ(read_line(&line, &length), line_read) << "failing at " << c.fail_at;
        EXPECT_EQ(read_line(&line, &length), line_read_error) << "failing at " << c.fail_at;
    }
}

TEST(TextRules, LargeReads)
{
    memory_setup setup;
    setup.input = std::string(40000, '\n');
    memory_result result;
    use_memory_platform(setup, result);
    begin_reading();
    const char *line = nullptr;
    unsigned length;
    int lines = 0;
    while (read_line(&line, &length) == line_read)
        lines++;
    EXPECT_EQ(lines, 40000);
    EXPECT_LE(result.reads, 4) << "the input is read in large blocks";
}

} // namespace
