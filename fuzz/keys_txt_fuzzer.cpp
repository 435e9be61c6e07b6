// Feeds arbitrary bytes to the compiler as the contents of KEYS.TXT, in
// memory, and checks what every run must give: on success a KEYS.MAC that
// holds to its layout and that the reader writes back as a KEYS.TXT that
// compiles to the same bytes, on failure one of the known messages and no
// KEYS.MAC. Any departure aborts, and the fuzzer keeps the input.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "core/key_name_table.h"
#include "core/keys_text_format.h"
#include "core/macro_check.h"
#include "core/macro_format.h"
#include "keydump/macro_dump.h"
#include "support/memory_platform.h"

namespace {

const std::string done = "Processing complete!";

[[noreturn]] void finding(const char *what, const std::string &detail)
{
    (void)fprintf(stderr, "keys_txt_fuzzer: %s\n", what);
    if (!detail.empty()) {
        (void)fprintf(stderr, "  [");
        for (unsigned char c : detail.substr(0, 200))
            (void)fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
        (void)fprintf(stderr, "]\n");
    }
    abort();
}

unsigned read16(const std::string &bytes, size_t at)
{
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

bool is_key_code(unsigned code)
{
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++)
        if (code == row->plain_code || code == row->shift_code || code == row->ctrl_code ||
            code == row->alt_code)
            return true;
    return false;
}

// A text of KEYS.MAC: lines of at most 253 characters, each followed by CR
// LF, then one NUL. A line holds no NUL, no line feed and no Ctrl-Z (the
// reader ends the file there); a bare CR is an ordinary character.
const char *text_fault(const std::string &text)
{
    if (text.empty() || text.back() != '\0')
        return "a text does not end with its NUL";
    size_t line_start = 0;
    size_t end = text.size() - 1;
    for (size_t i = 0; i < end; i++) {
        char c = text[i];
        if (c == '\0')
            return "a NUL inside a text";
        if (c == '\x1a')
            return "a Ctrl-Z inside a text";
        if (c != '\n')
            continue;
        if (i == line_start || text[i - 1] != '\r')
            return "a line feed without CR before it in a text";
        if (i - 1 - line_start > max_line_length)
            return "a text line longer than 253 characters";
        line_start = i + 1;
    }
    if (line_start != end)
        return "a text whose last line has no CR LF";
    return nullptr;
}

} // namespace

// What every KEYS.MAC must be, whatever KEYS.TXT held: N entries of
// nonzero key codes that the key name table knows, the 16-bit 0 at 4*N,
// text offsets that begin at 0 and strictly increase, texts that fill the
// text area exactly, N <= 50, N <= L <= 16384, and a length of 4*N + 2 + L.
// Returns null, or what is wrong.
const char *macro_file_fault(const std::string &mac)
{
    size_t count = 0;
    for (;;) {
        if (mac.size() < 4 * count + 2)
            return "the index has no end marker";
        if (read16(mac, 4 * count) == 0)
            break;
        if (mac.size() < 4 * count + 4)
            return "an index entry is cut short";
        if (!is_key_code(read16(mac, 4 * count)))
            return "a key code that no key has";
        count++;
    }
    if (count > max_definitions)
        return "more than 50 entries";
    size_t text_start = 4 * count + 2;
    size_t length = mac.size() - text_start;
    if (length > text_area_size)
        return "more than 16384 bytes of text";
    if (length < count)
        return "fewer text bytes than entries";
    if (count == 0)
        return length == 0 ? nullptr : "text without entries";
    if (read16(mac, 2) != 0)
        return "the first text offset is not 0";
    for (size_t i = 0; i < count; i++) {
        size_t begin = read16(mac, 4 * i + 2);
        size_t end = i + 1 < count ? read16(mac, 4 * i + 6) : length;
        if (end <= begin)
            return "text offsets do not strictly increase";
        if (end > length)
            return "a text offset beyond the text area";
        if (const char *fault = text_fault(mac.substr(text_start + begin, end - begin)))
            return fault;
    }
    return nullptr;
}

namespace {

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

void append_to_string(void *context, const char *bytes, unsigned length)
{
    static_cast<std::string *>(context)->append(bytes, length);
}

// Every KEYS.MAC the compiler writes is one that the reader accepts and can
// write back as a KEYS.TXT, and that KEYS.TXT compiles to the same bytes.
void check_round_trip(const std::string &mac)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(mac.data());
    macro_layout layout;
    macro_fault fault;
    if (!check_macro_file(bytes, static_cast<uint32_t>(mac.size()), &layout, &fault))
        finding("the reader refuses a KEYS.MAC the compiler wrote", mac);
    if (!check_keys_text_form(layout, &fault))
        finding("a KEYS.MAC the compiler wrote cannot be written as KEYS.TXT", mac);
    memory_setup again;
    text_sink sink{append_to_string, &again.input};
    sink_keys_text(sink, layout);
    memory_result r = run_compiler(again);
    if (r.status != 0 || r.output != mac)
        finding("the written-back KEYS.TXT does not compile to the same bytes", again.input);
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
