// Feeds arbitrary bytes to the compiler as the contents of KEYS.TXT, in
// memory, and holds what it does against the fuzzer's own account of the
// format (keys_txt_model.cpp): a file that must compile gives exactly the
// completion message and exactly the KEYS.MAC of the account, one that must
// not gives exactly the account's message and no KEYS.MAC. Every KEYS.MAC
// written also holds to the layout and reads back through the dump as a
// KEYS.TXT that compiles to the same bytes; the same input gives the same
// run twice and when read a few bytes at a time. Any departure aborts, and
// the fuzzer keeps the input.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/macro_check.h"
#include "fuzz_support.h"
#include "keys_txt_model.h"
#include "support/macro_bytes.h"
#include "support/memory_platform.h"

namespace {

const std::string done = "Processing complete!";

// What the account wanted and what the run gave, for the report.
std::string versus(const std::string &wanted, const std::string &got)
{
    return "wanted: " + wanted + " | got: " + got;
}

void check_run(const std::string &input, const memory_result &r)
{
    // A failed run ends the process, which closes KEYS.TXT; a completed one
    // has closed it itself.
    if (r.status == 0 && r.input_open_at_end)
        finding("KEYS.TXT left open", input);
    if (r.output_open_at_end)
        finding("KEYS.MAC begun and neither committed nor discarded", input);
    keys_txt_outcome want = expected_outcome(input);
    if (r.status == 0) {
        if (!want.compiles)
            finding("a file that cannot compile was accepted", versus(want.message, input));
        if (r.out != done || !r.err.empty())
            finding("a completed run without exactly the completion message", r.out + r.err);
        if (!r.committed)
            finding("a completed run without KEYS.MAC", input);
        if (const char *fault = macro_file_fault(r.output))
            finding(fault, r.output);
        if (r.output != want.mac)
            finding("KEYS.MAC is not the bytes the file compiles to", input);
        return;
    }
    if (r.status != 1)
        finding("an exit status other than 0 and 1", input);
    if (!r.out.empty())
        finding("a failed run printed on standard output", r.out);
    if (r.committed)
        finding("a failed run wrote KEYS.MAC", input);
    if (want.compiles)
        finding("a file that compiles was refused", versus(done, r.err));
    if (r.err != want.message + "\n")
        finding("the wrong message", versus(want.message, r.err));
}

bool same_run(const memory_result &a, const memory_result &b)
{
    return a.status == b.status && a.out == b.out && a.err == b.err && a.committed == b.committed &&
           a.output == b.output;
}

// Every KEYS.MAC the compiler writes is one that the reader accepts and can
// write back as a KEYS.TXT, and that KEYS.TXT compiles to the same bytes.
void check_round_trip(const std::string &mac)
{
    macro_layout layout;
    macro_fault fault;
    if (!check_macro_file(bytes_of(mac), static_cast<uint32_t>(mac.size()), &layout, &fault))
        finding("the reader refuses a KEYS.MAC the compiler wrote", mac);
    if (!check_keys_text_form(layout, &fault))
        finding("a KEYS.MAC the compiler wrote cannot be written as KEYS.TXT", mac);
    check_dump_compiles_back(layout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    memory_setup setup;
    setup.input.assign(reinterpret_cast<const char *>(data), size);
    memory_result first = run_compiler(setup);
    check_run(setup.input, first);
    if (!same_run(first, run_compiler(setup)))
        finding("the same input gave a different result the second time", setup.input);
    // How the platform cuts the file into reads changes nothing.
    setup.read_size = 1 + static_cast<unsigned>(size % 7);
    if (!same_run(first, run_compiler(setup)))
        finding("reads of a few bytes gave a different result", setup.input);
    if (first.status == 0)
        check_round_trip(first.output);
    return 0;
}
