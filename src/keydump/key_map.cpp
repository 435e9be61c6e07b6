#include "key_map.h"

#include <stddef.h>

#include "core/keystroke_name.h"

// The row of the key name table that holds the key `name`, when the
// program is compiled: a name the table lacks does not compile.
static constexpr uint8_t row_of(const char *name)
{
    int row = 0;
    while (!same_text(key_name_table[row].name, name))
        row++;
    return static_cast<uint8_t>(row);
}

// Where the keys stand: runs of consecutive rows of the key name table, from
// the row of one key to the row of another, that stand side by side, from
// column `x` on the drawing's line `line`.
struct key_run {
    uint8_t first; // row of the key name table, counted from 0
    uint8_t last;
    uint8_t line;
    uint8_t x;
    uint8_t width; // inside the borders; 0: room for the name and the marks
};

static constexpr key_run key_runs[] = {
    {row_of("F1"), row_of("F10"), 0, 0, 0},    {row_of("Esc"), row_of("BackSpace"), 5, 0, 0},
    {row_of("tab"), row_of("Enter"), 8, 2, 0}, {row_of("a"), row_of("`"), 11, 4, 0},
    {row_of("\\"), row_of("/"), 14, 6, 0},     {row_of("Space"), row_of("Space"), 17, 16, 34},
    {row_of("Ins"), row_of("Del"), 17, 65, 0},
};

#ifdef KEY_MAP_25_ROWS
// For a screen of 25 rows (KEYDUMP.COM): the function keys' bottom border is
// the top border of the row below, two lines up, and the legend takes two
// lines, so that the drawing, the legend, the count and the prompt after
// them fit.
constexpr int rows_saved = 2;
#else
constexpr int rows_saved = 0;
#endif
constexpr int drawing_lines = 21 - rows_saved;
constexpr int drawing_width = 80;
constexpr unsigned key_width = 4; // inside the borders: room for the four marks

enum paint { paint_none, paint_defined, paint_repeated };

// The characters of the drawing, all of them below 0x80; a mark in colour
// has the top bit set. Its paint follows from the mark: a letter is one
// definition, a digit or "+" several.
struct drawing {
    char cells[drawing_lines][drawing_width];
};
constexpr char painted = static_cast<char>(0x80);

static paint paint_of(char cell)
{
    if ((cell & painted) == 0)
        return paint_none;
    char mark = static_cast<char>(cell & ~painted);
    return mark >= 'a' && mark <= 'z' ? paint_defined : paint_repeated;
}

static const char mark_letters[modifier_count + 1] = "psca";

// Definitions of each keystroke, by row and column of the table.
typedef uint8_t definition_counts[key_name_count][modifier_count];

static void count_definitions(const macro_layout &layout, definition_counts counts)
{
    __builtin_memset(counts, 0, sizeof(definition_counts));
    for (int i = 0; i < layout.count; i++) {
        const key_name_entry *key;
        modifier mod;
        if (!find_keystroke(entry_code(layout, i), &key, &mod))
            continue;
        counts[key - key_name_table][mod]++;
    }
}

// The mark of one column of a key and its paint.
static char mark_of(const key_name_entry &key, int column, uint8_t count, paint *how)
{
    *how = paint_none;
    keystroke_code code = key.codes[column];
    if (code == 0)
        return ' ';
    for (int before = 0; before < column; before++)
        if (key.codes[before] == code)
            return '=';
    if (count == 0)
        return '.';
    if (count == 1) {
        *how = paint_defined;
        return mark_letters[column];
    }
    *how = paint_repeated;
    return count <= 9 ? static_cast<char>('0' + count) : '+';
}

// A border line from `at`: corners win over edges, so that the rows above
// and below share it.
static void put_border(char *at, unsigned width)
{
    at[0] = '+';
    for (unsigned i = 1; i <= width; i++)
        if (at[i] != '+')
            at[i] = '-';
    at[width + 1] = '+';
}

// The key's box with its top left corner at line `line`, column `x`: the
// name on its first line inside, the marks on the second.
static void draw_key(drawing &d, const key_name_entry &key, const uint8_t counts[modifier_count],
                     int line, unsigned x, unsigned width)
{
    // Everything from one address: the next line is a line's width on.
    constexpr ptrdiff_t next_line = drawing_width;
    char *at = &d.cells[line][x];
    put_border(at, width);
    put_border(at + 3 * next_line, width);
    for (ptrdiff_t i = 1; i <= 2; i++) {
        at[i * next_line] = '|';
        at[i * next_line + width + 1] = '|';
    }
    unsigned length = text_length_of(key.name);
    char *name = at + next_line + 1 + (width - length) / 2;
    for (unsigned i = 0; i < length; i++)
        name[i] = key.name[i];
    char *marks = at + 2 * next_line + 1 + (width - modifier_count) / 2;
    for (int column = 0; column < modifier_count; column++) {
        paint how;
        char mark = mark_of(key, column, counts[column], &how);
        marks[column] = how == paint_none ? mark : static_cast<char>(mark | painted);
    }
}

static const char *paint_start(paint how)
{
    switch (how) {
    case paint_defined:
        return "\033[32m";
    case paint_repeated:
        return "\033[1;31m";
    case paint_none:
        break;
    }
    return "\033[0m";
}

static void sink_painted(const text_sink &out, const char *text, paint how, bool colour)
{
    if (colour && how != paint_none)
        sink_text(out, paint_start(how));
    sink_text(out, text);
    if (colour && how != paint_none)
        sink_text(out, paint_start(paint_none));
}

static void sink_drawing(const text_sink &out, const drawing &d, bool colour)
{
    for (int line = 0; line < drawing_lines; line++) {
        int end = drawing_width;
        while (end > 0 && d.cells[line][end - 1] == ' ')
            end--;
        paint current = paint_none;
        for (int x = 0; x < end; x++) {
            paint how = paint_of(d.cells[line][x]);
            if (colour && how != current) {
                sink_text(out, paint_start(how));
                current = how;
            }
            sink_char(out, static_cast<char>(d.cells[line][x] & ~painted));
        }
        if (colour && current != paint_none)
            sink_text(out, paint_start(paint_none));
        sink_char(out, '\n');
    }
}

static void sink_legend(const text_sink &out, bool colour)
{
#ifdef KEY_MAP_25_ROWS
    // In two lines.
    sink_painted(out, "p s c a", paint_defined, colour);
    sink_text(out, "  one definition: alone, with shift, ctrl, alt   ");
    sink_painted(out, "2-9 +", paint_repeated, colour);
    sink_text(out,
              "  that many\n"
              ".  none   =  the same keystroke as alone   (blank)  no code with that modifier\n");
#else
    sink_painted(out, "p s c a", paint_defined, colour);
    sink_text(out, "  one definition for the key alone, with shift, with ctrl, with alt\n");
    sink_painted(out, "2-9 +  ", paint_repeated, colour);
    sink_text(out, "  that many definitions for one keystroke (+ for more than 9)\n"
                   ".        no definition\n"
                   "=        the same keystroke as the key alone\n"
                   "(blank)  the key gives no code with that modifier\n");
#endif
}

static void count_bytes(void *context, const char * /*bytes*/, unsigned length)
{
    *static_cast<unsigned *>(context) += length;
}

static void sink_repeated_item(const text_sink &out, const key_name_entry &key, int column,
                               uint8_t count)
{
    sink_keystroke(out, key, static_cast<modifier>(column));
    sink_text(out, " (");
    sink_number(out, count);
    sink_text(out, " times)");
}

static void sink_totals(const text_sink &out, const macro_layout &layout,
                        const definition_counts counts)
{
    sink_number(out, static_cast<uint32_t>(layout.count));
    sink_text(out, layout.count == 1 ? " definition\n" : " definitions\n");
#ifdef KEY_MAP_25_ROWS
    // The keystrokes defined more than once take one line at most, so that
    // the whole drawing fits a screen of 25 rows with the prompt after it:
    // those that do not fit are counted at its end (", and 12 more"), for
    // which each keystroke listed leaves room.
    unsigned left = 0; // the keystrokes still to list, this one among them
    const uint8_t *count = &counts[0][0];
    for (int i = 0; i < key_name_count * modifier_count; i++)
        left += count[i] >= 2;
    constexpr unsigned more_width = 13; // ", and 99 more"
#endif
    unsigned used = 0;
    for (int row = 0; row < key_name_count; row++) {
        for (int column = 0; column < modifier_count; column++) {
            if (counts[row][column] < 2)
                continue;
            unsigned length = 0;
            text_sink counter = {count_bytes, &length};
            sink_repeated_item(counter, key_name_table[row], column, counts[row][column]);
            if (used == 0) {
                sink_text(out, "Defined more than once:");
                used = 23;
            } else {
#ifdef KEY_MAP_25_ROWS
                if (used + 2 + length + more_width > drawing_width - 1) {
                    sink_text(out, ", and ");
                    sink_number(out, left);
                    sink_text(out, " more\n");
                    return;
                }
#endif
                sink_char(out, ',');
                used++;
            }
#ifdef KEY_MAP_25_ROWS
            left--;
#else
            if (used + 1 + length > drawing_width - 1) {
                sink_text(out, "\n ");
                used = 1;
            }
#endif
            sink_char(out, ' ');
            sink_repeated_item(out, key_name_table[row], column, counts[row][column]);
            used += 1 + length;
        }
    }
    if (used > 0)
        sink_char(out, '\n');
}

// The width inside the borders of the box of table row `row` in `run`.
static unsigned box_width(const key_run &run, int row)
{
    unsigned width = text_length_of(key_name_table[row].name);
    if (width < key_width)
        width = key_width;
    if (run.width != 0)
        width = run.width;
    return width;
}

void place_keys(void (*visit)(void *context, const key_place &place), void *context)
{
    for (const key_run &run : key_runs) {
        unsigned x = run.x;
        for (int row = run.first; row <= run.last; row++) {
            unsigned width = box_width(run, row);
            visit(context, key_place{row, run.line, x, width});
            x += width + 1;
        }
    }
}

void key_marks(const macro_layout &layout, int row, char marks[modifier_count])
{
    static definition_counts counts;
    count_definitions(layout, counts);
    for (int column = 0; column < modifier_count; column++) {
        paint how;
        marks[column] = mark_of(key_name_table[row], column, counts[row][column], &how);
    }
}

void sink_key_map(const text_sink &out, const macro_layout &layout, bool colour)
{
    // Static, as the drawing: on DOS a large frame makes every access to
    // the other variables of the function longer.
    static definition_counts counts;
    count_definitions(layout, counts);

    static drawing d;
    __builtin_memset(d.cells, ' ', sizeof d.cells);
    for (const key_run &run : key_runs) {
        unsigned x = run.x;
        for (int row = run.first; row <= run.last; row++) {
            unsigned width = box_width(run, row);
            draw_key(d, key_name_table[row], counts[row], run.line == 0 ? 0 : run.line - rows_saved,
                     x, width);
            x += width + 1;
        }
    }
    sink_drawing(out, d, colour);
    sink_char(out, '\n');
    sink_legend(out, colour);
#ifndef KEY_MAP_25_ROWS
    sink_char(out, '\n');
#endif
    sink_totals(out, layout, counts);
}
