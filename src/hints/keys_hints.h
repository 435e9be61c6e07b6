// Hints for the writer of a KEYS.TXT, beyond the one message of keycomp:
// the mistakes that compile to something other than was meant, and those
// that keycomp stops at with a message that does not say what to change.
// The whole file is read, past any fault that keycomp would stop at, under
// the reader's rules: CR LF or a bare LF ends a line, a Ctrl-Z ends the
// file, and characters after the last line feed form no line. Nothing here
// changes what keycomp does or prints.
#ifndef KEYCOMP_KEYS_HINTS_H
#define KEYCOMP_KEYS_HINTS_H

#include <stdint.h>

#include "core/key_codes.h"
#include "core/key_name_table.h"
#include "core/text_sink.h"

enum hint_kind : uint8_t {
    hint_header_in_text,   // a text line that reads as a header: a } may be missing before it
    hint_indented_brace,   // a text line whose first character that is not blank is a }
    hint_not_closed,       // the file ends inside the definition begun on this line
    hint_defined_twice,    // the keystroke has a definition on an earlier line, which plays
    hint_no_code,          // the key gives no code with the modifier
    hint_unknown_key,      // no key has the name
    hint_no_key_name,      // a modifier word with no key name after it
    hint_brace_outside,    // a } with no definition open
    hint_ignored_words,    // words after the key name of a definition with no text
    hint_no_line_break,    // characters with no line feed after them, which form no line
    hint_after_ctrl_z,     // a Ctrl-Z ends the file on this line, and more follows
    hint_not_in_code_page, // characters that code page 437 lacks, written as ?
    hint_dosbox_key,       // a keystroke DOSBox keeps for itself: it never reaches the DOS there
};

struct keys_hint {
    hint_kind kind;
    uint32_t line;       // the line it is about, counted from 1
    uint32_t other_line; // header_in_text: the header of the definition; defined_twice: the first
    const char *word;    // the key name or the word it is about, in the file's bytes
    unsigned word_length;
    const key_name_entry *key; // no_code, defined_twice, dosbox_key; unknown_key: the key that
                               // types the character with shift, or null
    modifier mod;              // no_code, defined_twice, dosbox_key
    uint32_t count;            // not_in_code_page: how many characters
};

struct keys_hint_visitor {
    void (*hint)(void *context, const keys_hint &hint);
    // Each header line whose key and modifier give a code, in file order.
    void (*definition)(void *context, uint32_t line, keystroke_code code);
    void *context;
};

// What the reader of keycomp makes of the file's lines.
struct keys_text_summary {
    uint32_t lines;           // the lines it reads: line feeds before the end of the file
    uint32_t open_definition; // the header line of the definition the file ends inside; 0: none
};

// Finds the hints of the `size` bytes of a KEYS.TXT, in the order of their
// lines, except that the definition a file ends inside comes last. `lost`
// holds the offsets (ascending, `lost_count` of them) of the bytes that
// stand for characters the code page lacks.
keys_text_summary find_hints(const unsigned char *bytes, uint32_t size, const uint32_t *lost,
                             unsigned lost_count, const keys_hint_visitor &visitor);

// What a hint says, one line without its line feed.
void sink_hint(const text_sink &out, const keys_hint &hint);

// The line a fault of keycomp is about, given the line its reader had come
// to when it stopped: that line, or, past the last line, the header of the
// definition the file ends inside; 0 when the fault is about no line.
uint32_t fault_line(const keys_text_summary &summary, uint32_t reached);

#endif
