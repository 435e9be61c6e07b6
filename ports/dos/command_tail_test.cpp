#include "dos/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_name.h"

namespace {

struct tail_case {
    const char *what;
    std::string tail;
    std::vector<std::string> words;
    int most = 64;
};

void PrintTo(const tail_case &c, std::ostream *os)
{
    *os << c.what;
}

class CommandTail : public testing::TestWithParam<tail_case> {};

TEST_P(CommandTail, SplitsAsDosUsersTypeIt)
{
    const tail_case &c = GetParam();
    // Room for exactly what the interface asks, so that a word copied past
    // it is seen by the sanitizers of the asan build.
    std::vector<char> words(2 * c.tail.size());
    std::vector<char *> word(static_cast<size_t>(c.most));
    int count = split_command_tail(c.tail.data(), static_cast<unsigned>(c.tail.size()),
                                   words.data(), word.data(), c.most);
    std::vector<std::string> got(word.begin(), word.begin() + count);
    EXPECT_EQ(got, c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandTail,
    testing::Values(tail_case{"nothing", "", {}}, tail_case{"blanks alone", " \t ", {}},
                    tail_case{"one word between blanks", " KEYS.MAC ", {"KEYS.MAC"}},
                    tail_case{"tabs between words", "\tA\tB\t", {"A", "B"}},
                    tail_case{
                        "a switch after a name without a blank", " KEYS.MAC/U", {"KEYS.MAC", "/U"}},
                    tail_case{"switches one after another", "/M/?", {"/M", "/?"}},
                    tail_case{"a slash at the end of a word", "A/", {"A", "/"}},
                    tail_case{"slashes alone: a word each", "///", {"/", "/", "/"}},
                    tail_case{"a carriage return ends the tail", " A\rB", {"A"}},
                    tail_case{"a carriage return right after a word", "A\r", {"A"}},
                    tail_case{"words beyond the most are not taken", "A B C", {"A", "B"}, 2},
                    tail_case{"the longest tail of one-byte words", std::string(127, '/'),
                              std::vector<std::string>(127, "/"), 127}),
    [](const testing::TestParamInfo<tail_case> &info) { return test_name(info.param.what); });

} // namespace
