#include "keys_text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes given may follow a CR that is not theirs, as a line taken out
// of a larger buffer does: a line feed at their start ends an empty line,
// and the CR before it is no part of it.
TEST(KeysTextLines, ALineFeedAtTheStartEndsAnEmptyLine)
{
    const unsigned char bytes[] = "x\r\nF1\r\n";
    keys_text_lines lines = lines_of(bytes + 2, sizeof bytes - 3);
    text_line line{};
    ASSERT_TRUE(take_line(&lines, &line));
    EXPECT_EQ(std::string(line.start, line.length), "");
    ASSERT_TRUE(take_line(&lines, &line));
    EXPECT_EQ(std::string(line.start, line.length), "F1");
    EXPECT_FALSE(take_line(&lines, &line));
}

} // namespace
