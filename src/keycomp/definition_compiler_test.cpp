#include "definition_compiler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/exported_table.h"
#include "support/macro_bytes.h"
#include "support/memory_platform.h"
#include "support/test_name.h"

namespace {

// A case of the end-to-end table, as tests/cases/end_to_end_cases.py
// exports it: the cases that a run over the platform in memory can give.
struct table_case {
    std::string name;
    std::optional<std::string> keys_txt;
    int status;
    std::string out;
    std::string err;
    std::optional<std::string> keys_mac; // what the run writes; none when it writes nothing
};

void PrintTo(const table_case &c, std::ostream *os)
{
    *os << testing::PrintToString(c.name);
}

std::vector<table_case> end_to_end_table()
{
    std::string data = exported_table(END_TO_END_CASES);
    std::vector<table_case> cases;
    for (size_t at = 0; at < data.size();) {
        table_case c;
        c.name = take_field(data, &at).value();
        c.keys_txt = take_field(data, &at);
        c.status = std::stoi(take_field(data, &at).value());
        c.out = take_field(data, &at).value();
        c.err = take_field(data, &at).value();
        c.keys_mac = take_field(data, &at);
        cases.push_back(c);
    }
    return cases;
}

class EndToEndTable : public testing::TestWithParam<table_case> {};

// Each case of the table, run in this process: the same status, console
// text and KEYS.MAC as the built programs give.
TEST_P(EndToEndTable, GivesWhatTheTableSays)
{
    const table_case &c = GetParam();
    memory_setup setup;
    setup.input_exists = c.keys_txt.has_value();
    setup.input = c.keys_txt.value_or("");
    memory_result r = run_compiler(setup);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.committed, c.keys_mac.has_value());
    if (c.keys_mac.has_value())
        EXPECT_EQ(r.output, *c.keys_mac);
    else
        EXPECT_EQ(r.writes, 0) << "KEYS.MAC is not begun";
    EXPECT_FALSE(r.output_open_at_end);
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndTable, testing::ValuesIn(end_to_end_table()),
                         [](const testing::TestParamInfo<table_case> &info) {
                             return test_name(info.param.name);
                         });

const std::string done = "Processing complete!";

std::string run_output(const std::string &input, memory_result *out = nullptr)
{
    memory_setup setup;
    setup.input = input;
    memory_result r = run_compiler(setup);
    if (out != nullptr)
        *out = r;
    return r.output;
}

struct fault_case {
    const char *what;
    std::string input;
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
    std::string text = "a\n";
    for (int i = 0; i < lines; i++)
        text += std::string(width, 'x') + "\n";
    return text + "}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    testing::Values(
        fault_case{"words keep their case", "SHIFT Home\n}\n", "Key not found SHIFT Home"},
        fault_case{"a long first word stands whole", "F1\n}\n" + std::string(300 - 2, 'k') + "\n",
                   "Line too long at KEYS.TXT line 3 (more than 253 characters)"},
        fault_case{"a modifier and a long key name", "alt " + std::string(240, 'q') + "\n",
                   "Key not found alt " + std::string(240, 'q')},
        fault_case{"text over 16384 bytes at a text line", definition_of(65, 253),
                   "Keystroke buffer full at KEYS.TXT line 66 (at most 16384 bytes of text)"},
        fault_case{"a NUL byte in a header line", std::string("F1\0\n}\n", 6),
                   "NUL byte at KEYS.TXT line 1"}),
    [](const testing::TestParamInfo<fault_case> &info) { return test_name(info.param.what); });

TEST(Compiler, CompletedRunExitsZeroAndPrintsOnlyTheCompletion)
{
    memory_result r;
    run_output("", &r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, done);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.output, end_marker);
    EXPECT_FALSE(r.input_open_at_end) << "KEYS.TXT is closed before KEYS.MAC is written";
}

TEST(Compiler, BlankLinesAndIgnoredWords)
{
    // Blank lines of blanks and tabs are skipped; everything after the key
    // name is ignored, a modifier word there included; closing lines ignore
    // what follows the brace.
    std::string out = run_output(" \t\n\nf1 shift\n}} more\n\t \nSHIFT F1 {\n{\n }\na }\n}\n\n");
    EXPECT_EQ(out, entry(0x3B00, 0) + entry(0x5400, 1) + end_marker + '\0' + "{\r\n }\r\na }\r\n" +
                       '\0');
}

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
    EXPECT_EQ(run_output("a\n}\n"), entry(0x1E61, 0) + end_marker + '\0');
}

} // namespace
