/*
 * Checks the scan code table one byte at a time, each row a test of its own. The test builds the
 * whole table afresh, so rows share no state. The row's name labels both the test and its failure
 * message.
 */
#include "keyplay/scan_codes.h"

#include <gtest/gtest.h>

#include "support/test_name.h"

namespace {

struct typed {
    const char *name;
    unsigned char byte;
    uint8_t scan_code;
};

// GoogleTest finds this through the argument's type and prints the name in place of the struct's
// raw bytes.
void PrintTo(const typed &row, std::ostream *os)
{
    *os << row.name;
}

class ScanCodeTest : public testing::TestWithParam<typed> {};

TEST_P(ScanCodeTest, TypingTheByteGivesTheFirstKey)
{
    uint8_t scan_codes[scan_code_count];
    build_scan_codes(scan_codes);
    const typed &row = GetParam();
    // The byte is the index, so a row must keep it below scan_code_count (128): 'A' reads entry
    // 0x41 and expects 0x1E, the same key as 'a'.
    EXPECT_EQ(scan_codes[row.byte], row.scan_code) << row.name;
}

// What typing a byte gives: the key alone first, then with shift, then with
// ctrl, in the table's row order. Every byte below 0x80 has a key.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ScanCodeTest,
    testing::Values(
        typed{"a lower-case letter, plain", 'a', 0x1E}, typed{"a capital, with shift", 'A', 0x1E},
        typed{"shifted punctuation", '!', 0x02}, typed{"a brace, shift [", '{', 0x1A},
        typed{"a colon, shift ;", ':', 0x27}, typed{"a tilde, shift `", '~', 0x29},
        typed{"tab", '\t', 0x0F}, typed{"carriage return, Enter", '\r', 0x1C},
        typed{"line feed, ctrl Enter before ctrl j", '\n', 0x1C},
        typed{"Esc, plain before its shift and ctrl", 0x1B, 0x01},
        typed{"a control character, ctrl a", 0x01, 0x1E}, typed{"ctrl BackSpace", 0x7F, 0x0E},
        typed{"space, plain", ' ', 0x39}, typed{"a digit", '7', 0x08},
        typed{"shift Del gives the full stop after the full stop key", '.', 0x34},
        typed{"shift Ins gives 0 after the 0 key", '0', 0x0B}, typed{"ctrl backslash", 0x1C, 0x2B}),
    [](const testing::TestParamInfo<typed> &info) { return test_name(info.param.name); });

} // namespace
