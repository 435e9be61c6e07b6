/*
 * Drives the macro file writer against an in-memory platform, through a whole compiler run or by a
 * direct call, and checks the bytes, the writes made and the messages. The fault cases share one
 * test body, which makes one step fail at a time.
 */
#include "macro_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_platform.h"
#include "support/test_name.h"

namespace {

const char worked_example[] = "F1\ndir\n}\nctrl a\nab\nc\n}\n";

// The example of two definitions, byte for byte.
TEST(MacroFile, WorkedExampleOfTwentyFourBytes)
{
    memory_setup setup;
    setup.input = worked_example;
    memory_result r = run_compiler(setup);
    // Two entries of 4 bytes (code, then text offset, low byte first), 2 zero bytes of end marker,
    // then texts of 6 and 8 bytes: 24. The second offset is 6 because "dir", CR, LF and NUL take 6
    // bytes.
    const unsigned char expected[] = {0x00, 0x3B, 0x00, 0x00, 0x01, 0x1E, 0x06, 0x00,
                                      0x00, 0x00, 0x64, 0x69, 0x72, 0x0D, 0x0A, 0x00,
                                      0x61, 0x62, 0x0D, 0x0A, 0x63, 0x0D, 0x0A, 0x00};
    EXPECT_EQ(r.output, std::string(reinterpret_cast<const char *>(expected), sizeof expected));
    EXPECT_EQ(r.out, "Processing complete!");
    EXPECT_EQ(r.writes, 2) << "the index with its end marker, then the text area";
}

TEST(MacroFile, NoTextIsNoTextWrite)
{
    // With a count of 0, index[0] is the end marker itself, and its first two zero bytes are the
    // whole file.
    macro_index_entry index[1] = {{0, 0}};
    memory_setup setup;
    memory_result r;
    use_memory_platform(setup, r);
    write_macro_file(index, 0, nullptr, 0);
    EXPECT_EQ(r.output, std::string(2, '\0'));
    EXPECT_EQ(r.writes, 1);
    EXPECT_EQ(r.out, "") << "the completion message is the program's, not the writer's";
}

struct write_fault {
    const char *what;
    bool create_fails;
    // Number of the write to fail, counted from 0 (index 0, text 1); -1 fails neither.
    int fail_write;
    bool commit_fails;
};

// Without this, googletest prints the parameter as raw bytes, the pointer's among them.
void PrintTo(const write_fault &c, std::ostream *os)
{
    *os << testing::PrintToString(std::string(c.what));
}

class WriteFaultTest : public testing::TestWithParam<write_fault> {};

// Any failure on the way: the write error, status 1, no completion, and
// nothing put in place or left open.
TEST_P(WriteFaultTest, GivesTheWriteError)
{
    const write_fault &f = GetParam();
    memory_setup setup;
    setup.input = worked_example;
    setup.create_fails = f.create_fails;
    setup.fail_write = f.fail_write;
    setup.commit_fails = f.commit_fails;
    memory_result r = run_compiler(setup);
    EXPECT_EQ(r.status, 1) << f.what;
    EXPECT_EQ(r.err, "Write error on KEYS.MAC\n") << f.what;
    EXPECT_EQ(r.out, "") << f.what;
    EXPECT_FALSE(r.committed) << f.what;
    EXPECT_FALSE(r.output_open_at_end) << f.what;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFaultTest,
    testing::Values(write_fault{"create", true, -1, false}, write_fault{"index", false, 0, false},
                    write_fault{"text", false, 1, false}, write_fault{"commit", false, -1, true}),
    [](const testing::TestParamInfo<write_fault> &info) { return test_name(info.param.what); });

} // namespace
