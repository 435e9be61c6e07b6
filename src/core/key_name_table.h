// The keys a definition in KEYS.TXT can name, and their keystroke codes.
#ifndef KEYCOMP_KEY_NAME_TABLE_H
#define KEYCOMP_KEY_NAME_TABLE_H

#include "key_codes.h"

struct key_name_entry {
    const char *name;                     // null in the closing row
    keystroke_code codes[modifier_count]; // by modifier; 0 where the key gives none
};

// The keyboard's keys and the codes the BIOS keyboard service gives for
// each of them alone, with shift, with ctrl and with alt (US layout, Caps
// Lock and Num Lock off): the keys in ascending order of scan code, then a
// closing row without a name. The table's test holds every row against the
// keys as the keyboard gives them, tests/cases/keyboard_codes.py, which the
// fuzzers and the player's DOS tests read instead of this table.
// clang-format off
inline constexpr key_name_entry key_name_table[] = {
    //  name           plain   shift   ctrl    alt
    {"Esc",       {0x011B, 0x011B, 0x011B, 0x0000}},
    {"1",         {0x0231, 0x0221, 0x0000, 0x7800}},
    {"2",         {0x0332, 0x0340, 0x0300, 0x7900}},
    {"3",         {0x0433, 0x0423, 0x0000, 0x7A00}},
    {"4",         {0x0534, 0x0524, 0x0000, 0x7B00}},
    {"5",         {0x0635, 0x0625, 0x0000, 0x7C00}},
    {"6",         {0x0736, 0x075E, 0x071E, 0x7D00}},
    {"7",         {0x0837, 0x0826, 0x0000, 0x7E00}},
    {"8",         {0x0938, 0x092A, 0x0000, 0x7F00}},
    {"9",         {0x0A39, 0x0A28, 0x0000, 0x8000}},
    {"0",         {0x0B30, 0x0B29, 0x0000, 0x8100}},
    {"-",         {0x0C2D, 0x0C5F, 0x0C1F, 0x8200}},
    {"=",         {0x0D3D, 0x0D2B, 0x0000, 0x8300}},
    {"BackSpace", {0x0E08, 0x0E08, 0x0E7F, 0x0000}},
    {"tab",       {0x0F09, 0x0F00, 0x0000, 0x0000}},
    {"q",         {0x1071, 0x1051, 0x1011, 0x1000}},
    {"w",         {0x1177, 0x1157, 0x1117, 0x1100}},
    {"e",         {0x1265, 0x1245, 0x1205, 0x1200}},
    {"r",         {0x1372, 0x1352, 0x1312, 0x1300}},
    {"t",         {0x1474, 0x1454, 0x1414, 0x1400}},
    {"y",         {0x1579, 0x1559, 0x1519, 0x1500}},
    {"u",         {0x1675, 0x1655, 0x1615, 0x1600}},
    {"i",         {0x1769, 0x1749, 0x1709, 0x1700}},
    {"o",         {0x186F, 0x184F, 0x180F, 0x1800}},
    {"p",         {0x1970, 0x1950, 0x1910, 0x1900}},
    {"[",         {0x1A5B, 0x1A7B, 0x1A1B, 0x0000}},
    {"]",         {0x1B5D, 0x1B7D, 0x1B1D, 0x0000}},
    {"Enter",     {0x1C0D, 0x1C0D, 0x1C0A, 0x0000}},
    {"a",         {0x1E61, 0x1E41, 0x1E01, 0x1E00}},
    {"s",         {0x1F73, 0x1F53, 0x1F13, 0x1F00}},
    {"d",         {0x2064, 0x2044, 0x2004, 0x2000}},
    {"f",         {0x2166, 0x2146, 0x2106, 0x2100}},
    {"g",         {0x2267, 0x2247, 0x2207, 0x2200}},
    {"h",         {0x2368, 0x2348, 0x2308, 0x2300}},
    {"j",         {0x246A, 0x244A, 0x240A, 0x2400}},
    {"k",         {0x256B, 0x254B, 0x250B, 0x2500}},
    {"l",         {0x266C, 0x264C, 0x260C, 0x2600}},
    {";",         {0x273B, 0x273A, 0x0000, 0x0000}},
    {"'",         {0x2827, 0x2822, 0x0000, 0x0000}},
    {"`",         {0x2960, 0x297E, 0x0000, 0x0000}},
    {"\\",        {0x2B5C, 0x2B7C, 0x2B1C, 0x0000}},
    {"z",         {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00}},
    {"x",         {0x2D78, 0x2D58, 0x2D18, 0x2D00}},
    {"c",         {0x2E63, 0x2E43, 0x2E03, 0x2E00}},
    {"v",         {0x2F76, 0x2F56, 0x2F16, 0x2F00}},
    {"b",         {0x3062, 0x3042, 0x3002, 0x3000}},
    {"n",         {0x316E, 0x314E, 0x310E, 0x3100}},
    {"m",         {0x326D, 0x324D, 0x320D, 0x3200}},
    {",",         {0x332C, 0x333C, 0x0000, 0x0000}},
    {".",         {0x342E, 0x343E, 0x0000, 0x0000}},
    {"/",         {0x352F, 0x353F, 0x0000, 0x0000}},
    {"Space",     {0x3920, 0x3920, 0x3920, 0x3920}},
    {"F1",        {0x3B00, 0x5400, 0x5E00, 0x6800}},
    {"F2",        {0x3C00, 0x5500, 0x5F00, 0x6900}},
    {"F3",        {0x3D00, 0x5600, 0x6000, 0x6A00}},
    {"F4",        {0x3E00, 0x5700, 0x6100, 0x6B00}},
    {"F5",        {0x3F00, 0x5800, 0x6200, 0x6C00}},
    {"F6",        {0x4000, 0x5900, 0x6300, 0x6D00}},
    {"F7",        {0x4100, 0x5A00, 0x6400, 0x6E00}},
    {"F8",        {0x4200, 0x5B00, 0x6500, 0x6F00}},
    {"F9",        {0x4300, 0x5C00, 0x6600, 0x7000}},
    {"F10",       {0x4400, 0x5D00, 0x6700, 0x7100}},
    {"Ins",       {0x5200, 0x5230, 0x0000, 0x0000}},
    {"Del",       {0x5300, 0x532E, 0x0000, 0x0000}},
    {nullptr, {0, 0, 0, 0}},
};
// clang-format on
constexpr int key_name_count = sizeof key_name_table / sizeof key_name_table[0] - 1;

// True when the two words are equal, taking A to Z as a to z (no other byte
// is folded).
bool same_word(const char *a, unsigned a_length, const char *b, unsigned b_length);

// The word of each modifier in a header line, by modifier ("shift"); empty
// for none.
extern const char *const modifier_words[modifier_count];

// The modifier that `word` names, taking A to Z as a to z; modifier_none
// when it names none.
modifier find_modifier(const char *word, unsigned length);

// The code of the key named by `word` under `mod`; 0 when no key has that
// name or the key has no code under that modifier.
keystroke_code find_key_code(const char *word, unsigned length, modifier mod);

#endif
