/*
 * Builds small macro files in memory from lists of keystroke codes, has them checked and drawn,
 * and looks for expected fragments in the text. file_of makes the bytes and map_of turns them into
 * the drawing. The last test instead compares the drawing with what place_keys and key_marks
 * report.
 */
#include "key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_name_table.h"
#include "support/macro_bytes.h"

namespace {

// A file with one empty text for each code, in order.
std::string file_of(const std::vector<uint16_t> &codes)
{
    std::string index;
    // An empty text is just its NUL, so entry i has offset i: three codes give offsets 0, 1 and 2
    // and three zero bytes after the end marker.
    for (size_t i = 0; i < codes.size(); i++)
        index += entry(codes[i], static_cast<uint16_t>(i));
    return index + end_marker + std::string(codes.size(), '\0');
}

std::string map_of(const std::string &file, bool colour)
{
    macro_layout layout;
    macro_fault fault;
    std::string text;
    if (!check_macro_file(bytes_of(file), static_cast<uint32_t>(file.size()), &layout, &fault)) {
        // An ASSERT needs a function returning void, so a refused file is recorded here and gives
        // an empty drawing.
        ADD_FAILURE() << fault_message(file);
        return text;
    }
    sink_key_map(string_sink(&text), layout, colour);
    return text;
}

std::string without_escapes(const std::string &text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\033') {
            // Stops on the "m" that ends a colour sequence, and the loop's own step passes it;
            // every escape in the text must have one.
            while (text[i] != 'm')
                i++;
            continue;
        }
        plain += text[i];
    }
    return plain;
}

void expect_within_80_columns(const std::string &text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Must end the loop: with npos, end + 1 wraps to 0 and the scan would start over without
        // end.
        ASSERT_NE(end, std::string::npos) << "every line ends with a line feed";
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
        start = end + 1;
    }
}

// F1 twice, shift F1 once, Esc and ctrl 2 once each.
const std::vector<uint16_t> some_keys = {0x3B00, 0x5400, 0x3B00, 0x011B, 0x0300};

TEST(KeyMap, MarksEachModifierOfEachKey)
{
    std::string map = map_of(file_of(some_keys), false);
    EXPECT_NE(map.find("|2s..|"), std::string::npos) << map; // F1
    EXPECT_NE(map.find("|p== |"), std::string::npos) << map; // Esc: one code in three columns
    EXPECT_NE(map.find("|..c.|"), std::string::npos) << map; // 2
    EXPECT_NE(map.find("|.. .|"), std::string::npos) << map; // 1: no code with ctrl
    // Shift F1 is a keystroke of its own, so F1 counts 2 definitions, not 3, and is the only one
    // listed.
    EXPECT_NE(map.find("\n5 definitions\nDefined more than once: F1 (2 times)\n"),
              std::string::npos)
        << map;
    expect_within_80_columns(map);
}

TEST(KeyMap, MoreThanNineDefinitionsOfOneKeystroke)
{
    std::string map = map_of(file_of(std::vector<uint16_t>(12, 0x3920)), false);
    // Inside the 34 columns the four marks are centred: (34 - 4) / 2 = 15 blanks on either side.
    // The mark stops at "+", while the list below gives the exact 12.
    EXPECT_NE(map.find("|               +===               |"), std::string::npos) << map;
    EXPECT_NE(map.find("Defined more than once: Space (12 times)\n"), std::string::npos) << map;
}

TEST(KeyMap, NoDefinitions)
{
    std::string map = map_of(end_marker, false);
    EXPECT_NE(map.find("|....|"), std::string::npos);
    // The last 15 characters, so no list of repeats may follow the count.
    EXPECT_EQ(map.substr(map.size() - 15), "\n0 definitions\n");
}

TEST(KeyMap, ColourOnlyWhenAsked)
{
    std::string file = file_of(some_keys);
    std::string plain = map_of(file, false);
    std::string coloured = map_of(file, true);
    EXPECT_EQ(plain.find('\033'), std::string::npos);
    // Neighbouring marks change colour without a reset between them; the "m" before "s" closes the
    // green sequence, and "s" is the mark.
    EXPECT_NE(coloured.find("\033[1;31m2\033[32ms\033[0m"), std::string::npos) << coloured;
    EXPECT_EQ(without_escapes(coloured), plain);
}

// 25 keystrokes defined twice each: the list of them wraps within 80
// columns.
TEST(KeyMap, LongListOfRepeatsWraps)
{
    std::vector<uint16_t> codes;
    for (int i = 0; i < 25; i++) {
        codes.push_back(key_name_table[i].codes[modifier_shift]);
        codes.push_back(key_name_table[i].codes[modifier_shift]);
    }
    std::string map = map_of(file_of(codes), true);
    // Escapes take no column, so they go before measuring. In the list an item ends by column 79,
    // and the comma after it may fill column 80.
    expect_within_80_columns(without_escapes(map));
    EXPECT_NE(map.find(" BackSpace (2 times)"), std::string::npos);
    EXPECT_NE(map.find("shift p (2 times)\n"), std::string::npos);
}

// The picture of the page draws the keys where the drawing does, with the
// same marks.
TEST(KeyMap, PlacesAndMarksEachKeyAsTheDrawingDoes)
{
    std::string file = file_of(some_keys);
    std::string map = map_of(file, false);
    std::vector<std::string> lines;
    // The drawing drops trailing blanks; the padding makes every column of a box exist for the
    // lookups below.
    for (size_t start = 0, end; (end = map.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(map.substr(start, end - start) + std::string(80, ' '));
    std::vector<key_place> places;
    place_keys(
        [](void *context, const key_place &place) {
            static_cast<std::vector<key_place> *>(context)->push_back(place);
        },
        &places);
    ASSERT_EQ(places.size(), static_cast<size_t>(key_name_count));
    macro_layout layout;
    macro_fault fault;
    ASSERT_TRUE(
        check_macro_file(bytes_of(file), static_cast<uint32_t>(file.size()), &layout, &fault));
    // place.line does not take off the two lines saved under KEY_MAP_25_ROWS, so it matches the
    // drawing built without that macro.
    for (const key_place &place : places) {
        const std::string name = key_name_table[place.row].name;
        EXPECT_EQ(lines[place.line][place.x], '+') << name;
        EXPECT_EQ(lines[place.line][place.x + place.width + 1], '+') << name;
        EXPECT_NE(lines[place.line + 1].substr(place.x + 1, place.width).find(name),
                  std::string::npos)
            << name;
        char marks[4];
        key_marks(layout, place.row, marks);
        EXPECT_EQ(lines[place.line + 2].substr(place.x + 1 + (place.width - 4) / 2, 4),
                  std::string(marks, 4))
            << name;
    }
}

} // namespace
