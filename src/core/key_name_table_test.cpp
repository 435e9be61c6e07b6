#include "key_name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard_codes.h"

namespace {

const char *modifier_name(modifier mod)
{
    return mod == modifier_none ? "plain" : modifier_words[mod];
}

// A word in a test name: letters and digits as they are, every other byte
// as x and its two hex digits.
std::string readable_word(const std::string &word)
{
    static const char hex[] = "0123456789ABCDEF";
    if (word.empty())
        return "empty";
    std::string name;
    for (char c : word) {
        auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += c;
        } else {
            name += name.empty() ? "x" : "_x";
            name += hex[byte >> 4];
            name += hex[byte & 15];
        }
    }
    return name;
}

struct lookup_case {
    const char *word;
    modifier mod;
    keystroke_code expected;
};

void PrintTo(const lookup_case &c, std::ostream *os)
{
    *os << testing::PrintToString(std::string(c.word));
}

class LookupTest : public testing::TestWithParam<lookup_case> {};

TEST_P(LookupTest, GivesTheCodeOfTheColumn)
{
    const lookup_case &c = GetParam();
    std::string word = c.word;
    EXPECT_EQ(find_key_code(word.data(), static_cast<unsigned>(word.size()), c.mod), c.expected);
}

// The case of a word never stands for shift; only A to Z fold; a name
// matches only whole; a name without a code for the modifier gives the
// same 0 as no name at all.
INSTANTIATE_TEST_SUITE_P(
    Table, LookupTest,
    testing::Values(
        lookup_case{"a", modifier_none, 0x1E61}, lookup_case{"A", modifier_none, 0x1E61},
        lookup_case{"a", modifier_shift, 0x1E41}, lookup_case{"A", modifier_shift, 0x1E41},
        lookup_case{"a", modifier_ctrl, 0x1E01}, lookup_case{"a", modifier_alt, 0x1E00},
        lookup_case{"ESC", modifier_none, 0x011B}, lookup_case{"esc", modifier_none, 0x011B},
        lookup_case{"eSc", modifier_none, 0x011B}, lookup_case{"TAB", modifier_none, 0x0F09},
        lookup_case{"Tab", modifier_none, 0x0F09}, lookup_case{"tab", modifier_shift, 0x0F00},
        lookup_case{"f10", modifier_none, 0x4400}, lookup_case{"backspace", modifier_none, 0x0E08},
        lookup_case{"BACKSPACE", modifier_ctrl, 0x0E7F}, lookup_case{"F1", modifier_none, 0x3B00},
        lookup_case{"F1", modifier_shift, 0x5400}, lookup_case{"F1", modifier_ctrl, 0x5E00},
        lookup_case{"F1", modifier_alt, 0x6800}, lookup_case{"F10", modifier_alt, 0x7100},
        lookup_case{"F11", modifier_none, 0}, lookup_case{"Enters", modifier_none, 0},
        lookup_case{"F", modifier_none, 0x2166}, lookup_case{";", modifier_ctrl, 0},
        lookup_case{"Esc", modifier_alt, 0}, lookup_case{"tab", modifier_ctrl, 0},
        lookup_case{"tab", modifier_alt, 0}, lookup_case{"Ins", modifier_ctrl, 0},
        lookup_case{"Ins", modifier_alt, 0}, lookup_case{"Del", modifier_ctrl, 0},
        lookup_case{"Del", modifier_alt, 0}, lookup_case{"Ins", modifier_shift, 0x5230},
        lookup_case{"Del", modifier_shift, 0x532E}, lookup_case{"2", modifier_ctrl, 0x0300},
        lookup_case{"1", modifier_alt, 0x7800}, lookup_case{"1", modifier_ctrl, 0},
        lookup_case{"=", modifier_alt, 0x8300}, lookup_case{"Space", modifier_none, 0x3920},
        lookup_case{"space", modifier_shift, 0x3920}, lookup_case{"SPACE", modifier_ctrl, 0x3920},
        lookup_case{"Space", modifier_alt, 0x3920}, lookup_case{"Esc", modifier_shift, 0x011B},
        lookup_case{"Esc", modifier_ctrl, 0x011B}, lookup_case{"Enter", modifier_shift, 0x1C0D},
        lookup_case{"enter", modifier_ctrl, 0x1C0A}, lookup_case{"!", modifier_none, 0},
        lookup_case{"!", modifier_shift, 0}, lookup_case{"{", modifier_none, 0},
        lookup_case{"{", modifier_shift, 0}, lookup_case{":", modifier_shift, 0},
        lookup_case{"?", modifier_none, 0}, lookup_case{"1", modifier_shift, 0x0221},
        lookup_case{"[", modifier_shift, 0x1A7B}, lookup_case{"\\", modifier_ctrl, 0x2B1C},
        lookup_case{"'", modifier_shift, 0x2822}, lookup_case{"`", modifier_shift, 0x297E},
        lookup_case{"Home", modifier_none, 0}, lookup_case{"PgUp", modifier_none, 0},
        lookup_case{"Up", modifier_none, 0}, lookup_case{"F12", modifier_none, 0},
        lookup_case{"", modifier_none, 0}, lookup_case{"\xC1", modifier_none, 0},
        lookup_case{"F\xB1", modifier_none, 0}, lookup_case{"Esc\r", modifier_none, 0},
        lookup_case{"shift", modifier_none, 0}),
    [](const testing::TestParamInfo<lookup_case> &info) {
        return readable_word(info.param.word) + "_" + modifier_name(info.param.mod);
    });

// A code as the table writes it, for the messages.
std::string hex_code(unsigned code)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += hex[(code >> shift) & 15];
    return text;
}

// The whole table against the keys as the keyboard gives them, written
// apart from it (tests/cases/keyboard_codes.py): the same keys in the same
// order, every code of every column the same, and each key's name finding
// that key's codes whatever the case of the word.
TEST(KeyNameTable, HoldsTheCodesTheKeyboardGives)
{
    static_assert(keyboard_key_count == key_name_count);
    for (int row = 0; row < key_name_count; row++) {
        const keyboard_key &key = keyboard_keys[row];
        const key_name_entry &e = key_name_table[row];
        ASSERT_STREQ(e.name, key.name) << "row " << row;
        std::string upper = key.name;
        for (char &c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        const std::string stored = key.name;
        for (int column = 0; column < modifier_count; column++) {
            const auto mod = static_cast<modifier>(column);
            const char *with = modifier_name(mod);
            EXPECT_EQ(hex_code(e.codes[column]), hex_code(key.codes[column]))
                << key.name << " " << with;
            const std::string &word = column % 2 == 0 ? stored : upper;
            EXPECT_EQ(hex_code(find_key_code(word.data(), static_cast<unsigned>(word.size()), mod)),
                      hex_code(key.codes[column]))
                << word << " " << with;
        }
    }
    EXPECT_EQ(key_name_table[key_name_count].name, nullptr);
}

// The keyboard's keys that give no code under `mod`.
int keys_without(modifier mod)
{
    int count = 0;
    for (const keyboard_key &key : keyboard_keys)
        if (key.codes[mod] == 0)
            count++;
    return count;
}

// What readers of KEYS.MAC rely on: no code stands in two rows, rows rise
// by scan code, and plain and shift codes are never 0.
TEST(KeyNameTable, RowsKeepTheirProperties)
{
    int ctrl_zero = 0;
    int alt_zero = 0;
    for (int row = 0; row < key_name_count; row++) {
        const key_name_entry &e = key_name_table[row];
        EXPECT_NE(e.codes[modifier_none], 0) << e.name;
        EXPECT_NE(e.codes[modifier_shift], 0) << e.name;
        if (e.codes[modifier_ctrl] == 0)
            ctrl_zero++;
        if (e.codes[modifier_alt] == 0)
            alt_zero++;
        if (row > 0) {
            EXPECT_GT(e.codes[modifier_none] >> 8,
                      key_name_table[row - 1].codes[modifier_none] >> 8)
                << e.name;
        }
        for (int other = 0; other < row; other++) {
            const key_name_entry &o = key_name_table[other];
            for (keystroke_code a : e.codes) {
                for (keystroke_code b : o.codes) {
                    if (a != 0) {
                        EXPECT_NE(a, b) << e.name << " and " << o.name;
                    }
                }
            }
        }
    }
    EXPECT_EQ(ctrl_zero, keys_without(modifier_ctrl));
    EXPECT_EQ(alt_zero, keys_without(modifier_alt));
    EXPECT_EQ(key_name_table[0].codes[modifier_none] >> 8, 0x01);
    EXPECT_EQ(key_name_table[key_name_count - 1].codes[modifier_none] >> 8,
              keyboard_keys[keyboard_key_count - 1].codes[0] >> 8);
}

// The lookup against the search it stands for: every row in the order of
// the table, the word compared with the whole name, A to Z taken as a to z
// and no other byte folded. Plain codes are never 0 and never stand in two
// rows, so an equal plain code is the same row; the other columns check
// that the row's own code is given.
const key_name_entry *straight_search(const std::vector<char> &word)
{
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
        std::string name = row->name;
        if (name.size() != word.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size(); i++)
            same = same && fold(name[i]) == fold(word[i]);
        if (same)
            return row;
    }
    return nullptr;
}

keystroke_code straight_code(const std::vector<char> &word, modifier mod)
{
    const key_name_entry *row = straight_search(word);
    if (row == nullptr)
        return 0;
    return row->codes[mod];
}

// Every case of every name: each letter A to Z or a to z of the name in
// both cases, in every combination.
std::vector<std::string> every_case_of_every_name()
{
    std::vector<std::string> words;
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
        std::string name = row->name;
        std::vector<size_t> letters;
        for (size_t i = 0; i < name.size(); i++)
            if ((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= 'A' && name[i] <= 'Z'))
                letters.push_back(i);
        for (unsigned long mask = 0; mask < (1ul << letters.size()); mask++) {
            std::string word = name;
            for (size_t bit = 0; bit < letters.size(); bit++) {
                char &c = word[letters[bit]];
                bool upper = ((mask >> bit) & 1) != 0;
                c = static_cast<char>(upper ? (c & ~0x20) : (c | 0x20));
            }
            words.push_back(word);
        }
    }
    return words;
}

// Every name with one byte changed to each of the 256 values.
std::vector<std::string> every_name_one_byte_changed()
{
    std::vector<std::string> words;
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++)
        for (size_t at = 0; row->name[at] != '\0'; at++)
            for (int byte = 0; byte < 256; byte++) {
                std::string word = row->name;
                word[at] = static_cast<char>(byte);
                words.push_back(word);
            }
    return words;
}

// Every name with one byte of each of the 256 values put in at each place,
// the end included.
std::vector<std::string> every_name_one_byte_added()
{
    std::vector<std::string> words;
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
        std::string name = row->name;
        for (size_t at = 0; at <= name.size(); at++)
            for (int byte = 0; byte < 256; byte++)
                words.push_back(name.substr(0, at) + static_cast<char>(byte) + name.substr(at));
    }
    return words;
}

// Every name with one of its bytes left out.
std::vector<std::string> every_name_one_byte_dropped()
{
    std::vector<std::string> words;
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
        std::string name = row->name;
        for (size_t at = 0; at < name.size(); at++)
            words.push_back(name.substr(0, at) + name.substr(at + 1));
    }
    return words;
}

struct word_family {
    const char *what;
    // The test calls it through GetParam(), out of cppcheck's sight.
    // cppcheck-suppress unusedStructMember
    std::vector<std::string> (*make)();
};

void PrintTo(const word_family &f, std::ostream *os)
{
    *os << f.what;
}

class StraightSearchTest : public testing::TestWithParam<word_family> {};

TEST_P(StraightSearchTest, LookupGivesTheRowOfTheStraightSearch)
{
    const std::vector<std::string> words = GetParam().make();
    ASSERT_FALSE(words.empty());
    const modifier mods[] = {modifier_none, modifier_shift, modifier_ctrl, modifier_alt};
    int found = 0;
    for (const std::string &text : words) {
        // Exactly the word's bytes, with nothing after them that a read
        // past the end could meet by chance.
        std::vector<char> word(text.begin(), text.end());
        if (straight_search(word) != nullptr)
            found++;
        for (modifier mod : mods)
            ASSERT_EQ(find_key_code(word.data(), static_cast<unsigned>(word.size()), mod),
                      straight_code(word, mod))
                << testing::PrintToString(text) << " " << modifier_name(mod);
    }
    // Each family holds words that are names and words that are not,
    // except the cases of the names, which all are.
    EXPECT_GT(found, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Words, StraightSearchTest,
    testing::Values(word_family{"every_case_of_every_name", every_case_of_every_name},
                    word_family{"every_name_one_byte_changed", every_name_one_byte_changed},
                    word_family{"every_name_one_byte_added", every_name_one_byte_added},
                    word_family{"every_name_one_byte_dropped", every_name_one_byte_dropped}),
    [](const testing::TestParamInfo<word_family> &info) { return std::string(info.param.what); });

} // namespace
