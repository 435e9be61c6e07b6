/*
 * Checks both directions between keystroke codes and header words: each nonzero code of the table
 * is looked up and read back through find_key_code, and a list of fixed codes is compared with the
 * words they should give, or with "(none)".
 */
#include "keystroke_name.h"

#include <gtest/gtest.h>

#include <string>

#include "support/macro_bytes.h"

namespace {

std::string header_words(keystroke_code code)
{
    const key_name_entry *key;
    modifier mod;
    if (!find_keystroke(code, &key, &mod))
        return "(none)";
    std::string words;
    sink_keystroke(string_sink(&words), *key, mod);
    return words;
}

// Every code of the table comes back as words that the compiler's own
// lookup resolves to that code again, in the plainest column that holds it.
TEST(KeystrokeName, EveryCodeReadsBackToItself)
{
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
        for (int column = 0; column < modifier_count; column++) {
            keystroke_code code = row->codes[column];
            if (code == 0)
                continue;
            const key_name_entry *key;
            modifier mod;
            ASSERT_TRUE(find_keystroke(code, &key, &mod)) << row->name;
            // Holds only while no two rows share a code, as find_keystroke returns the first row
            // that has it.
            EXPECT_EQ(key, row) << row->name;
            int first = 0;
            // Ends at `column` at the latest, where the code was taken from.
            while (row->codes[first] != code)
                first++;
            EXPECT_EQ(mod, first) << row->name << " column " << column;
            std::string name = key->name;
            EXPECT_EQ(find_key_code(name.data(), static_cast<unsigned>(name.size()), mod), code);
        }
    }
}

struct name_case {
    keystroke_code code;
    const char *words;
};

TEST(KeystrokeName, HeaderWords)
{
    // The "(none)" rows near real codes show that the whole code must match: 0x3B01 differs from
    // the 0x3B00 of F1 in its low byte alone, and 0x1E41 + 0x0100 is 0x1F41.
    const name_case cases[] = {
        {0x011B, "Esc"},
        {0x3920, "Space"},
        {0x0E08, "BackSpace"},
        {0x1C0D, "Enter"},
        {0x1C0A, "ctrl Enter"},
        {0x0E7F, "ctrl BackSpace"},
        {0x5400, "shift F1"},
        {0x6800, "alt F1"},
        {0x7800, "alt 1"},
        {0x0F00, "shift tab"},
        {0x1E01, "ctrl a"},
        {0x0221, "shift 1"},
        {0x5230, "shift Ins"},
        {0x2B5C, "\\"},
        {0x0000, "(none)"},
        {0x1234, "(none)"},
        {0x3B01, "(none)"},
        {0xFFFF, "(none)"},
        {0x1E41 + 0x0100, "(none)"},
    };
    for (const name_case &c : cases)
        EXPECT_EQ(header_words(c.code), c.words) << std::hex << c.code;
}

} // namespace
