// keycomp.wasm: the compiler as the page and Node run it, and the hints of
// the page. One instance serves run after run: each run lays out its own
// state before it reads (compile_keys, find_hints), and after a run that
// ends in platform_exit JavaScript puts the exported stack pointer back.
#include "hints/keys_hints.h"
#include "keycomp/definition_compiler.h"
#include "keycomp/keys_text.h"
#include "web/imports.h"

extern "C" {
// A hint: its line, its kind (hint_kind of hints/keys_hints.h) and what it
// says, as the page shows it.
WEB_IMPORT(hint) void web_hint(uint32_t line, unsigned kind, const char *text, unsigned length);
// A definition's header line and its keystroke code.
WEB_IMPORT(definition) void web_definition(uint32_t line, unsigned code);
}

// Compiles KEYS.TXT to KEYS.MAC; the exit status of a run that completes.
WEB_EXPORT(keycomp_run) int keycomp_run()
{
    return compile_keys();
}

// The line the reader had come to when the run ended.
WEB_EXPORT(keycomp_reached_line) uint32_t keycomp_reached_line()
{
    return current_line_number();
}

namespace {

char hint_text[768];

void to_hint_text(void *context, const char *bytes, unsigned length)
{
    unsigned &used = *static_cast<unsigned *>(context);
    for (unsigned i = 0; i < length && used < sizeof hint_text; i++)
        hint_text[used++] = bytes[i];
}

void found_hint(void * /*context*/, const keys_hint &hint)
{
    unsigned used = 0;
    sink_hint(text_sink{to_hint_text, &used}, hint);
    web_hint(hint.line, hint.kind, hint_text, used);
}

void found_definition(void * /*context*/, uint32_t line, keystroke_code code)
{
    web_definition(line, code);
}

keys_text_summary summary;

} // namespace

// The hints of the `size` bytes at `bytes`, each through the import hint,
// and each definition's header line through definition; `lost` holds the
// offsets of the characters the code page lacks. The number of lines.
WEB_EXPORT(keycomp_hints)
uint32_t keycomp_hints(const unsigned char *bytes, uint32_t size, const uint32_t *lost,
                       unsigned lost_count)
{
    summary = find_hints(bytes, size, lost, lost_count,
                         keys_hint_visitor{found_hint, found_definition, nullptr});
    return summary.lines;
}

// The line a fault is about, after keycomp_hints of the same bytes, from
// the line a run of keycomp had come to; 0 for none.
WEB_EXPORT(keycomp_fault_line) uint32_t keycomp_fault_line(uint32_t reached)
{
    return fault_line(summary, reached);
}
