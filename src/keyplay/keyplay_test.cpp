#include "keyplay/keyplay.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/key_codes.h"
#include "support/macro_bytes.h"
#include "support/memory_platform.h"
#include "support/memory_resident.h"
#include "support/test_name.h"

namespace {

constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t f2 = 0x3C00;

// F1 types "dir"; F1 and F2 type "dir" and "cls"; a key code that no key
// has; a text line with a line feed alone, which no KEYS.TXT gives.
const std::string one_macro = entry(f1, 0) + end_marker + std::string("dir\r\n\0", 6);
const std::string two_macros =
    entry(f1, 0) + entry(f2, 6) + end_marker + std::string("dir\r\n\0cls\r\n\0", 12);
const std::string unknown_key = entry(0x1234, 0) + end_marker + std::string(1, '\0');
const std::string bare_line_feed = entry(f1, 0) + end_marker + std::string("a\nb\r\n\0", 6);

const std::string usage = "usage: keyplay [FILE]\n"
                          "       keyplay /S | /U | /?\n";
const std::string help = "\n"
                         "Loads the keyboard macros of FILE (KEYS.MAC when none is given) and\n"
                         "stays resident: each key the file defines then types its text. Loading\n"
                         "again replaces the macros.\n"
                         "\n"
                         "  /S  say what is loaded; exit status 1 when nothing is\n"
                         "  /U  unload\n"
                         "  /?  show this help\n";
const std::string hooked =
    "keyplay: another program took the keyboard after keyplay; unload it first\n";
// The copy found loaded or hooked over.
const std::string old_copy = "keyplay: loaded C:\\OLD\\KEYS.MAC: 2 macros\n"
                             "760 bytes resident and the file's 84 bytes\n";
const std::string long_name = std::string(66, 'N') + ".MAC";
// A name whose full form is longer than the copy keeps: 8 + 72 characters.
const std::string longer_name = std::string(68, 'M') + ".MAC";
const std::string longer_kept = "C:\\WORK\\" + std::string(68, 'M') + "...";

struct player_case {
    const char *what = "";
    std::string arguments{};
    // The file and the copy in memory.
    std::string file = one_macro;
    bool exists = true;
    bool device = false;
    long fail_read_at = -1;
    resident_state state = resident_none;
    // What comes of it.
    int status = 0;
    std::string out{};
    std::string err{};
    std::string calls{};  // of the resident services
    std::string opened{}; // the file opened, if any
    bool stays = false;   // with the file, under its name in full
    std::string kept{};   // the name kept, when not the full one
};

void PrintTo(const player_case &c, std::ostream *os)
{
    *os << c.what;
}

class PlayerTest : public testing::TestWithParam<player_case> {};

TEST_P(PlayerTest, MessagesStatusAndResidentCalls)
{
    const player_case &c = GetParam();
    memory_setup setup;
    setup.input = c.file;
    setup.input_exists = c.exists;
    setup.input_is_device = c.device;
    setup.fail_read_at = c.fail_read_at;
    setup.directory = "C:\\WORK\\";
    resident_setup copy;
    copy.state = c.state;
    copy.name = "C:\\OLD\\KEYS.MAC";
    copy.macro_count = 2;
    copy.file_size = 84;
    copy.overhead = 760;
    resident_record record;
    use_memory_resident(copy, record);
    memory_result r = run_in_memory(setup, [&] { return run_keyplay(c.arguments.c_str()); });

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(record.calls, c.calls);
    EXPECT_EQ(r.opened, c.opened);
    EXPECT_FALSE(r.input_open_at_end);
    if (c.device) {
        EXPECT_EQ(r.reads, 0) << "a device is read";
    }
    if (c.stays) {
        EXPECT_EQ(record.file, c.file);
        EXPECT_EQ(record.text_start, 4 * 2 + 2 - (c.file == one_macro ? 4 : 0));
        EXPECT_EQ(record.name, c.kept.empty() ? "C:\\WORK\\" + c.opened : c.kept);
        EXPECT_TRUE(record.scan_codes_built);
    }
    // Every line fits an 80-column screen, but for a word that is longer.
    std::istringstream lines(r.out + r.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(' ') != std::string::npos) {
            EXPECT_LE(line.size(), 79U) << line;
        }
    }
}

std::string loaded(const std::string &name, const char *macros, unsigned file_size)
{
    std::string full = "C:\\WORK\\" + name;
    return "keyplay: loaded " + full + ": " + macros + "\n" +
           std::to_string(memory_resident_base + full.size()) + " bytes resident and the file's " +
           std::to_string(file_size) + " bytes\n";
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PlayerTest,
    testing::Values(
        // Loads.
        player_case{.what = "KEYS.MAC when no file is named",
                    .arguments = "",
                    .out = loaded("KEYS.MAC", "1 macro", 12),
                    .calls = "find stay",
                    .opened = "KEYS.MAC",
                    .stays = true},
        player_case{.what = "the file named, between blanks and tabs",
                    .arguments = " \tB.MAC\t ",
                    .file = two_macros,
                    .out = loaded("B.MAC", "2 macros", 22),
                    .calls = "find stay",
                    .opened = "B.MAC",
                    .stays = true},
        player_case{.what = "a reload says which copy it replaced",
                    .arguments = "B.MAC",
                    .file = two_macros,
                    .state = resident_loaded,
                    .out = "keyplay: replaced the copy loaded from C:\\OLD\\KEYS.MAC\n" +
                           loaded("B.MAC", "2 macros", 22),
                    .calls = "find describe unload stay",
                    .opened = "B.MAC",
                    .stays = true},
        player_case{.what = "a long name: the lines break at blanks",
                    .arguments = long_name,
                    .out = "keyplay: loaded\nC:\\WORK\\" + long_name + ":\n1 macro\n" +
                           std::to_string(memory_resident_base + 8 + long_name.size()) +
                           " bytes resident and the file's 12 bytes\n",
                    .calls = "find stay",
                    .opened = long_name,
                    .stays = true},
        player_case{.what = "a name longer than the copy keeps: its start, marked as cut",
                    .arguments = longer_name,
                    .out = "keyplay: loaded\n" + longer_kept + ":\n1 macro\n" +
                           std::to_string(memory_resident_base + longer_kept.size()) +
                           " bytes resident and the file's 12 bytes\n",
                    .calls = "find stay",
                    .opened = longer_name,
                    .stays = true,
                    .kept = longer_kept},
        // Loads refused: nothing loaded, nothing changed.
        player_case{.what = "hooked over: no reload",
                    .arguments = "",
                    .state = resident_hooked_over,
                    .status = 1,
                    .err = hooked,
                    .calls = "find",
                    .opened = "KEYS.MAC"},
        player_case{.what = "a device is not read",
                    .arguments = "CON",
                    .device = true,
                    .status = 1,
                    .err = "keyplay: CON: a device, not a file\n",
                    .opened = "CON"},
        player_case{.what = "a device while loaded: the copy stays",
                    .arguments = "NUL",
                    .device = true,
                    .state = resident_loaded,
                    .status = 1,
                    .err = "keyplay: NUL: a device, not a file\n",
                    .opened = "NUL"},
        player_case{.what = "a missing file",
                    .arguments = "NONE.MAC",
                    .exists = false,
                    .state = resident_loaded,
                    .status = 1,
                    .err = "keyplay: NONE.MAC: cannot be opened\n",
                    .opened = "NONE.MAC"},
        player_case{.what = "a read that fails",
                    .arguments = "",
                    .fail_read_at = 0,
                    .status = 1,
                    .err = "keyplay: KEYS.MAC: cannot be read\n",
                    .opened = "KEYS.MAC"},
        player_case{.what = "a damaged file, while loaded",
                    .arguments = "BAD.MAC",
                    .file = unknown_key,
                    .state = resident_loaded,
                    .status = 1,
                    .err = "keyplay: BAD.MAC: offset 0: unknown key code 0x1234\n",
                    .opened = "BAD.MAC"},
        player_case{
            .what = "a damaged file with a long name: the line breaks at a blank",
            .arguments = "DIRECTORY\\SUBDIR\\FURTHER\\DAMAGED.MAC",
            .file = unknown_key,
            .status = 1,
            .err = "keyplay: DIRECTORY\\SUBDIR\\FURTHER\\DAMAGED.MAC: offset 0: unknown key code\n"
                   "0x1234\n",
            .opened = "DIRECTORY\\SUBDIR\\FURTHER\\DAMAGED.MAC"},
        player_case{
            .what = "a file no KEYS.TXT gives",
            .arguments = "LF.MAC",
            .file = bare_line_feed,
            .status = 1,
            .err = "keyplay: LF.MAC: offset 7: cannot be written as KEYS.TXT: entry 1 (F1), text\n"
                   "line 1 holds a line feed without a carriage return before it\n",
            .opened = "LF.MAC"},
        player_case{
            .what = "an empty file",
            .arguments = "E.MAC",
            .file = "",
            .status = 1,
            .err =
                "keyplay: E.MAC: offset 0: the file ends inside the index, before its end marker\n",
            .opened = "E.MAC"},
        player_case{.what = "a file one byte longer than the longest",
                    .arguments = "",
                    .file = one_macro +
                            std::string(max_macro_file_size + 1 - one_macro.size(), 'x'),
                    .status = 1,
                    .err = "keyplay: KEYS.MAC: offset 16390: more than 16384 bytes of text\n",
                    .opened = "KEYS.MAC"},
        // /U.
        player_case{.what = "unload",
                    .arguments = "/U",
                    .state = resident_loaded,
                    .out = "keyplay: unloaded\n",
                    .calls = "find unload"},
        player_case{.what = "unload in lower case, glued to nothing",
                    .arguments = "\t/u",
                    .state = resident_loaded,
                    .out = "keyplay: unloaded\n",
                    .calls = "find unload"},
        player_case{.what = "unload with nothing loaded",
                    .arguments = "/U",
                    .status = 1,
                    .err = "keyplay: not loaded\n",
                    .calls = "find"},
        player_case{.what = "unload hooked over",
                    .arguments = "/U",
                    .state = resident_hooked_over,
                    .status = 1,
                    .err = hooked,
                    .calls = "find"},
        // /S.
        player_case{.what = "status loaded",
                    .arguments = "/S",
                    .state = resident_loaded,
                    .out = old_copy,
                    .calls = "find describe"},
        player_case{.what = "status hooked over: loaded, and says so",
                    .arguments = "/s /S",
                    .state = resident_hooked_over,
                    .out = old_copy + "another program took the keyboard after keyplay\n",
                    .calls = "find describe"},
        player_case{.what = "status with nothing loaded: exit status 1",
                    .arguments = "/S",
                    .status = 1,
                    .out = "keyplay: not loaded\n",
                    .calls = "find"},
        // /? and usage errors: the resident copy is not looked for.
        player_case{
            .what = "help", .arguments = "/?", .state = resident_loaded, .out = usage + help},
        player_case{
            .what = "help before anything else", .arguments = "/? /X A B", .out = usage + help},
        player_case{.what = "an unknown switch",
                    .arguments = "/X",
                    .status = 2,
                    .err = "keyplay: unknown switch /X\n" + usage},
        player_case{.what = "a switch of two letters",
                    .arguments = "/US",
                    .status = 2,
                    .err = "keyplay: unknown switch /US\n" + usage},
        player_case{.what = "a slash alone",
                    .arguments = "/",
                    .status = 2,
                    .err = "keyplay: unknown switch /\n" + usage},
        player_case{.what = "status and unload",
                    .arguments = "/S /U",
                    .status = 2,
                    .err = "keyplay: more than one switch: /U\n" + usage},
        player_case{.what = "two files",
                    .arguments = "A.MAC B.MAC",
                    .status = 2,
                    .err = "keyplay: more than one file: B.MAC\n" + usage},
        player_case{.what = "a file with unload, a slash ending the name",
                    .arguments = "A.MAC/U",
                    .status = 2,
                    .err = "keyplay: no file goes with /S or /U: A.MAC\n" + usage},
        player_case{.what = "a file with status",
                    .arguments = "/S A.MAC",
                    .status = 2,
                    .err = "keyplay: no file goes with /S or /U: A.MAC\n" + usage},
        player_case{.what = "a name too long",
                    .arguments = std::string(128, 'L'),
                    .status = 2,
                    .err = "keyplay: file name too long:\n" + std::string(128, 'L') + "\n" +
                           usage}),
    [](const testing::TestParamInfo<player_case> &info) { return test_name(info.param.what); });

} // namespace
