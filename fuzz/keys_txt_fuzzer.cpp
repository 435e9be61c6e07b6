// Feeds arbitrary bytes to the compiler as the contents of KEYS.TXT, in
// memory, and checks what every run must give: on success a KEYS.MAC that
// holds to its layout and that the reader writes back as a KEYS.TXT that
// compiles to the same bytes, on failure one of the known messages and no
// KEYS.MAC. Any departure aborts, and the fuzzer keeps the input.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/macro_check.h"
#include "fuzz_support.h"
#include "support/macro_bytes.h"
#include "support/memory_platform.h"

namespace {

const std::string done = "Processing complete!";

// "<what> at KEYS.TXT line <n><tail>", with n a line of the input.
bool is_limit_message(const std::string &message, const std::string &what, const std::string &tail,
                      size_t lines)
{
    std::string head = what + " at KEYS.TXT line ";
    if (message.compare(0, head.size(), head) != 0 || message.size() < head.size() + tail.size())
        return false;
    if (message.compare(message.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string number = message.substr(head.size(), message.size() - head.size() - tail.size());
    if (number.empty() || number.size() > 10 || number[0] == '0')
        return false;
    unsigned long long n = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n >= 1 && n <= lines;
}

bool is_word(const std::string &word)
{
    return !word.empty() && word.find_first_of(" \t\n") == std::string::npos;
}

// The message of a failed run: one the compiler can give for a KEYS.TXT in
// memory (no open, read or write fault happens there).
bool is_known_failure(const std::string &input, const std::string &err)
{
    if (err.empty() || err.back() != '\n')
        return false;
    std::string message = err.substr(0, err.size() - 1);
    if (message == "Premature end of file")
        return true;
    std::string key = "Key not found ";
    if (message.compare(0, key.size(), key) == 0) {
        std::string words = message.substr(key.size());
        size_t blank = words.find(' ');
        return blank != std::string::npos && is_word(words.substr(0, blank)) &&
               is_word(words.substr(blank + 1));
    }
    size_t lines = 1;
    for (char c : input)
        if (c == '\n')
            lines++;
    return is_limit_message(message, "Too many definitions", " (at most 50)", lines) ||
           is_limit_message(message, "Keystroke buffer full", " (at most 16384 bytes of text)",
                            lines) ||
           is_limit_message(message, "Line too long", " (more than 253 characters)", lines) ||
           is_limit_message(message, "NUL byte", "", lines);
}

void check_run(const std::string &input, const memory_result &r)
{
    // A failed run ends the process, which closes KEYS.TXT; a completed one
    // has closed it itself.
    if (r.status == 0 && r.input_open_at_end)
        finding("KEYS.TXT left open", input);
    if (r.output_open_at_end)
        finding("KEYS.MAC begun and neither committed nor discarded", input);
    if (r.status == 0) {
        if (r.out != done || !r.err.empty())
            finding("a completed run without exactly the completion message", r.out + r.err);
        if (!r.committed)
            finding("a completed run without KEYS.MAC", input);
        if (const char *fault = macro_file_fault(r.output))
            finding(fault, r.output);
        return;
    }
    if (r.status != 1)
        finding("an exit status other than 0 and 1", input);
    if (!r.out.empty())
        finding("a failed run printed on standard output", r.out);
    if (r.committed)
        finding("a failed run wrote KEYS.MAC", input);
    if (!is_known_failure(input, r.err))
        finding("an unknown message", r.err);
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
