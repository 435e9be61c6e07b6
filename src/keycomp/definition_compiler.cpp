#include "definition_compiler.h"

#include "core/decimal.h"
#include "core/exit_status.h"
#include "core/key_name_table.h"
#include "core/macro_format.h"
#include "keys_text.h"
#include "macro_file.h"
#include "messages.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

// All storage of the run, laid out before the first line is read.
static const char *line_buffer; // the line last read, where the reader keeps it
// One slot more than the capacity: the slot after the last entry holds zero
// and is the end marker.
static macro_index_entry macro_index[max_definitions + 1];
static int16_t definition_count;
static uint16_t text_length;
static unsigned char *text_area;

static const char input_name[] = "KEYS.TXT";
static const char completion_message[] = "Processing complete!";

// The limits as the messages give them.
static constexpr char line_limit[] = " (more than 253 characters)";
static constexpr char definitions_limit[] = " (at most 50)";
static constexpr char text_limit[] = " (at most 16384 bytes of text)";
static_assert(spells_number(line_limit, max_line_length));
static_assert(spells_number(definitions_limit, max_definitions));
static_assert(spells_number(text_limit, text_area_size));

[[noreturn]] static void stop_at_line(const char *what, const char *limit)
{
    message_begin(what);
    message_add(" at KEYS.TXT line ");
    message_add_number(current_line_number());
    message_add(limit);
    message_stop();
}

// Stops the run on a line that read_line could not give.
[[noreturn, gnu::cold]] static void line_fault(line_status status)
{
    if (status == line_too_long)
        stop_at_line("Line too long", line_limit);
    if (status == line_nul_byte)
        stop_at_line("NUL byte", "");
    stop("Read error on KEYS.TXT");
}

// Reads the next line into line_buffer; stops the run on a line the format
// cannot hold. Returns false at the end of the input.
static bool next_line(unsigned *length)
{
    line_status status = read_line(&line_buffer, length);
    if (status == line_read)
        return true;
    if (status != line_end_of_file)
        line_fault(status);
    return false;
}

// A header line: resolves its key and opens the definition's index entry.
// Returns false for a blank line.
static bool begin_definition(unsigned length)
{
    header_words words;
    split_header(line_buffer, length, &words);
    if (words.first.length == 0)
        return false;
    if (words.key_name.length == 0)
        stop("Premature end of file");
    keystroke_code code = find_key_code(words.key_name.start, words.key_name.length, words.mod);
    if (code == 0) {
        // The first word stands in the message as the line holds it,
        // whatever its length.
        message_begin("Key not found ");
        message_add_bytes(words.first.start, words.first.length);
        message_add(" ");
        message_add_bytes(words.key_name.start, words.key_name.length);
        message_stop();
    }
    if (definition_count == max_definitions)
        stop_at_line("Too many definitions", definitions_limit);
    macro_index[definition_count].key_code = code;
    macro_index[definition_count].text_offset = text_length;
    return true;
}

[[noreturn, gnu::cold]] static void text_area_full()
{
    stop_at_line("Keystroke buffer full", text_limit);
}

// The lines of a definition up to its closing line: each goes into the
// text area followed by CR LF, the text then by a NUL.
static void read_definition_text()
{
    unsigned used = text_length;
    unsigned length;
    for (;;) {
        if (!next_line(&length))
            stop("Premature end of file");
        if (is_closing_line(line_buffer))
            break;
        if (length + 2 > text_area_size - used)
            text_area_full();
        unsigned char *to = text_area + used;
        __builtin_memcpy(to, line_buffer, length);
        to[length] = '\r';
        to[length + 1] = '\n';
        used += length + 2;
    }
    if (used == text_area_size)
        text_area_full();
    text_area[used] = '\0';
    text_length = static_cast<uint16_t>(used + 1);
    definition_count++;
}

int compile_keys()
{
    text_area = platform_reserve_block(text_area_size);
    if (text_area == nullptr)
        stop("Unable to allocate keystroke buffer");
    if (!platform_open_input(input_name))
        stop("Unable to open input file KEYS.TXT");
    for (macro_index_entry &entry : macro_index)
        entry = macro_index_entry{0, 0};
    definition_count = 0;
    text_length = 0;
    begin_reading();

    unsigned length;
    while (next_line(&length))
        if (begin_definition(length))
            read_definition_text();

    platform_close_input();
    write_macro_file(macro_index, definition_count, text_area, text_length);
    (void)platform_print(standard_output, completion_message, sizeof completion_message - 1);
    return exit_success;
}
