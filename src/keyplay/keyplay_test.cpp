/*
 * Runs the whole of run_keyplay over a platform and resident services kept in memory, and compares
 * the exit status, both output streams and the order of the resident calls. Two tables drive it:
 * player_case, written out here, and table_case, read from an exported table. Both go through
 * run_player, which sets up the copy found in memory, splits the command tail into words and
 * starts the program. The record of calls belongs to the test, which reads it once the run is
 * over.
 */
#include "keyplay/keyplay.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/key_codes.h"
#include "dos/command_tail.h"
#include "support/exported_table.h"
#include "support/macro_bytes.h"
#include "support/memory_platform.h"
#include "support/memory_resident.h"
#include "support/test_name.h"

namespace {

constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t f2 = 0x3C00;

// F1 types "dir"; F1 and F2 type "dir" and "cls".
const std::string one_macro = entry(f1, 0) + end_marker + std::string("dir\r\n\0", 6);
// The length is given because the text holds NULs, at which a plain literal would stop. "dir", CR
// LF and NUL take 6 bytes, so the text of F2 starts at offset 6.
const std::string two_macros =
    entry(f1, 0) + entry(f2, 6) + end_marker + std::string("dir\r\n\0cls\r\n\0", 12);
// The copy found loaded or hooked over.
const std::string old_copy = "keyplay: loaded C:\\OLD\\KEYS.MAC: 2 macros\n"
                             "760 bytes resident and the file's 84 bytes\n";
const std::string long_name = std::string(66, 'N') + ".MAC";
// A name whose full form is longer than the copy keeps: 8 + 72 characters.
const std::string longer_name = std::string(68, 'M') + ".MAC";
// The full name has 80 characters and the copy keeps 79: the first 76, which end just before
// ".MAC", and the three dots.
const std::string longer_kept = "C:\\WORK\\" + std::string(68, 'M') + "...";

// The defaults describe a load of one_macro that finds no copy in memory and ends with status 0,
// so a case names only what differs from that.
struct player_case {
    const char *what = "";
    std::string arguments{};
    // The file and the copy in memory.
    std::string file = one_macro;
    // False makes the open itself fail, which is a different refusal from a device or a failed
    // read.
    bool exists = true;
    bool device = false;
    // -1 lets the load read its file; 0 makes it end in "cannot be read".
    long fail_read_at = -1;
    resident_state state = resident_none;
    // What comes of it.
    int status = 0;
    std::string out{};
    std::string err{};
    // The names stand in the order of the calls, with a blank between them; empty means that the
    // run ended before it looked for a copy.
    std::string calls{};  // of the resident services
    // A device counts as opened, since the program can tell what it is only after the open.
    std::string opened{}; // the file opened, if any
    bool stays = false;   // with the file, under its name in full
    std::string kept{};   // the name kept, when not the full one
};

void PrintTo(const player_case &c, std::ostream *os)
{
    *os << c.what;
}

// A run of the player with the command tail `arguments` over the platform
// in memory, in the directory C:\WORK,
// with the resident services in memory finding a copy loaded from
// C:\OLD\KEYS.MAC (2 macros of 84 bytes) in `state`; the record of their
// calls in *record.
memory_result run_player(memory_setup setup, resident_state state, const std::string &arguments,
                         resident_record *record)
{
    // The directory that full names begin with; the expected texts spell out the same one.
    setup.directory = "C:\\WORK\\";
    resident_setup copy;
    copy.state = state;
    copy.name = "C:\\OLD\\KEYS.MAC";
    copy.macro_count = 2;
    copy.file_size = 84;
    copy.overhead = 760;
    // Must come before the run, whose first resident call already needs the copy's state and the
    // record.
    use_memory_resident(copy, *record);
    // The words, as the DOS start splits the command tail.
    std::vector<char> words(2 * arguments.size() + 1);
    // Room for the program's name, for as many words as there are characters, and for the null at
    // the end. An empty tail gives two places: the name and the null.
    std::vector<char *> argv(1 + arguments.size() + 1);
    // The cast only satisfies the type of argv: run_keyplay starts at argv[1] and does not touch
    // this word.
    argv[0] = const_cast<char *>("KEYPLAY");
    int count =
        split_command_tail(arguments.data(), static_cast<unsigned>(arguments.size()), words.data(),
                           argv.data() + 1, static_cast<int>(arguments.size()));
    argv[1 + count] = nullptr;
    // run_keyplay does not return after a load, the help or a usage error, so the status is taken
    // from the result of run_in_memory and not from the call.
    return run_in_memory(setup, [&] { return run_keyplay(1 + count, argv.data()); });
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
    resident_record record;
    memory_result r = run_player(setup, c.state, c.arguments, &record);

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // The order matters as much as the names: a reload must describe the old copy before it
    // unloads it, or the name for the "replaced" line would be gone.
    EXPECT_EQ(record.calls, c.calls);
    EXPECT_EQ(r.opened, c.opened);
    // Holds for refused files too; load closes a device itself before it reports it.
    EXPECT_FALSE(r.input_open_at_end);
    if (c.device) {
        EXPECT_EQ(r.reads, 0) << "a device is read";
    }
    // What the program handed over to stay resident: the file's bytes unchanged, where its text
    // begins, the name and the scan codes.
    if (c.stays) {
        EXPECT_EQ(record.file, c.file);
        // An entry takes 4 bytes and the end marker 2, so the text begins at 10 in two_macros and
        // at 6 in one_macro. A case that stays with another file needs this sum extended.
        EXPECT_EQ(record.text_start, 4 * 2 + 2 - (c.file == one_macro ? 4 : 0));
        EXPECT_EQ(record.name, c.kept.empty() ? "C:\\WORK\\" + c.opened : c.kept);
        EXPECT_TRUE(record.scan_codes_built);
    }
    // Every line fits an 80-column screen, but for a word that is longer.
    std::istringstream lines(r.out + r.err);
    for (std::string line; std::getline(lines, line);) {
        // Lines break only at blanks, so a line without one may be wider: the cut name and its
        // colon make 80 characters.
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

// Loads that fail on the file expect no resident calls, because the file is opened, read and
// checked before a copy is looked for; that order keeps a loaded copy in place when the new file
// is bad. "/s /S" is accepted because both words give the same letter, whereas two different
// switches are a usage error.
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
        player_case{.what = "a read that fails",
                    .arguments = "",
                    .fail_read_at = 0,
                    .status = 1,
                    .err = "keyplay: KEYS.MAC: cannot be read\n",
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
                    .calls = "find describe"}),
    [](const testing::TestParamInfo<player_case> &info) { return test_name(info.param.what); });

// A case of the player's table, as tests/cases/keyplay_cases.py exports it.
struct table_case {
    std::string name;
    std::string arguments;
    // An empty file and a missing one are different cases, which a plain string could not tell
    // apart.
    std::optional<std::string> file; // the file the run opens; none: no such file
    std::string state;               // of the copy in memory: none, loaded, hooked over
    int status;
    std::string out;
    std::string err;
    std::string calls;
};

void PrintTo(const table_case &c, std::ostream *os)
{
    *os << testing::PrintToString(c.name);
}

// Reads the fields one after another, so the order here must match that of the export. value()
// throws when a field is absent, which stops a malformed table from passing as a shorter one.
std::vector<table_case> player_table()
{
    std::string data = exported_table(KEYPLAY_CASES);
    std::vector<table_case> cases;
    // There is no count of cases: take_field moves `at` forward, and the loop ends when the data
    // is used up.
    for (size_t at = 0; at < data.size();) {
        table_case c;
        c.name = take_field(data, &at).value();
        c.arguments = take_field(data, &at).value();
        // Kept as an optional, without value(), since this is the one field that may be absent.
        c.file = take_field(data, &at);
        c.state = take_field(data, &at).value();
        c.status = std::stoi(take_field(data, &at).value());
        c.out = take_field(data, &at).value();
        c.err = take_field(data, &at).value();
        c.calls = take_field(data, &at).value();
        cases.push_back(c);
    }
    return cases;
}

class PlayerTable : public testing::TestWithParam<table_case> {};

// Each case of the table, run over the platform and the resident services
// in memory: what the DOS runner sees in DOSBox, and the calls.
TEST_P(PlayerTable, GivesWhatTheTableSays)
{
    const table_case &c = GetParam();
    memory_setup setup;
    setup.input = c.file.value_or("");
    // Whether the file exists is decided here; the empty input given for a missing file is only a
    // filler.
    setup.input_exists = c.file.has_value();
    // Any word other than these two, "none" included, runs without a copy in memory.
    resident_state state = c.state == "loaded"        ? resident_loaded
                           : c.state == "hooked over" ? resident_hooked_over
                                                      : resident_none;
    resident_record record;
    memory_result r = run_player(setup, state, c.arguments, &record);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(record.calls, c.calls);
    EXPECT_FALSE(r.input_open_at_end);
}

INSTANTIATE_TEST_SUITE_P(Table, PlayerTable, testing::ValuesIn(player_table()),
                         [](const testing::TestParamInfo<table_case> &info) {
                             // GoogleTest needs a distinct name for each case, so names in the
                             // table must still differ after test_name has turned them into test
                             // names.
                             return test_name(info.param.name);
                         });

} // namespace
