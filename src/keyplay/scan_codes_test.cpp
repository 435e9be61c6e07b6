#include "keyplay/scan_codes.h"

#include <gtest/gtest.h>

#include "support/test_name.h"

namespace {

struct typed {
    const char *name;
    unsigned char byte;
    uint8_t scan_code;
};

// What typing a byte gives: the key alone first, then with shift, then with
// ctrl, in the table's row order. Every byte below 0x80 has a key.
const typed typed_bytes[] = {
    {"a lower-case letter, plain", 'a', 0x1E},
    {"a capital, with shift", 'A', 0x1E},
    {"shifted punctuation", '!', 0x02},
    {"a brace, shift [", '{', 0x1A},
    {"a colon, shift ;", ':', 0x27},
    {"a tilde, shift `", '~', 0x29},
    {"tab", '\t', 0x0F},
    {"carriage return, Enter", '\r', 0x1C},
    {"line feed, ctrl Enter before ctrl j", '\n', 0x1C},
    {"Esc, plain before its shift and ctrl", 0x1B, 0x01},
    {"a control character, ctrl a", 0x01, 0x1E},
    {"ctrl BackSpace", 0x7F, 0x0E},
    {"space, plain", ' ', 0x39},
    {"a digit", '7', 0x08},
    {"shift Del gives the full stop after the full stop key", '.', 0x34},
    {"shift Ins gives 0 after the 0 key", '0', 0x0B},
    {"ctrl backslash", 0x1C, 0x2B},
};

class ScanCodeTest : public testing::TestWithParam<typed> {};

TEST_P(ScanCodeTest, TypingTheByteGivesTheFirstKey)
{
    uint8_t scan_codes[scan_code_count];
    build_scan_codes(scan_codes);
    EXPECT_EQ(scan_codes[GetParam().byte], GetParam().scan_code);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ScanCodeTest, testing::ValuesIn(typed_bytes),
                         [](const testing::TestParamInfo<typed> &info) {
                             return test_name(info.param.name);
                         });

} // namespace
