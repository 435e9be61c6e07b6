#include "text_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "support/macro_bytes.h"

namespace {

TEST(TextSink, NumbersAndCodes)
{
    std::string text;
    text_sink out = string_sink(&text);
    sink_number(out, 0);
    sink_char(out, ' ');
    // The largest 32-bit number, which fills all ten places of the decimal buffer.
    sink_number(out, 4294967295u);
    sink_char(out, ' ');
    sink_hex16(out, 0x3B00);
    sink_char(out, ' ');
    sink_hex16(out, 0x00AF);
    EXPECT_EQ(text, "0 4294967295 0x3B00 0x00AF");
}

} // namespace
