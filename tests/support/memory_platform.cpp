#include "memory_platform.h"

#include <algorithm>
#include <csetjmp>

#include "keycomp/definition_compiler.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

static const memory_setup *setup;
static memory_result *result;
// Set only by run_in_memory, so platform_exit may be called only while that function is still
// active; use_memory_platform alone does not prepare it.
static std::jmp_buf run_ended;
static size_t input_offset;
static bool input_open;
static bool output_open;
static std::string pending_output;

void use_memory_platform(const memory_setup &s, memory_result &r)
{
    setup = &s;
    result = &r;
    input_offset = 0;
    input_open = false;
    output_open = false;
    pending_output.clear();
}

memory_result run_in_memory(const memory_setup &s, const std::function<int()> &program)
{
    memory_result r;
    use_memory_platform(s, r);
    // platform_exit does not return: it comes back here.
    if (setjmp(run_ended) == 0) // NOLINT(cert-err52-cpp)
        r.status = program();
    r.input_open_at_end = input_open;
    r.output_open_at_end = output_open;
    return r;
}

memory_result run_compiler(const memory_setup &s)
{
    return run_in_memory(s, compile_keys);
}

unsigned char *platform_reserve_block(unsigned size)
{
    // Static, so the block outlives the call; successful calls share it, and old contents stay.
    static unsigned char block[platform_block_size];
    if (setup->reserve_fails || size > sizeof block)
        return nullptr;
    return block;
}

bool platform_open_input(const char *name)
{
    result->opened = name;
    input_open = setup->input_exists;
    return input_open;
}

bool platform_input_is_device()
{
    return setup->input_is_device;
}

void platform_full_name(const char *name, char *full, unsigned size)
{
    std::string whole = setup->directory + name;
    // Leaves one byte for the terminator, so size must be at least 1; a longer name is cut.
    whole.resize(std::min<size_t>(whole.size(), size - 1));
    whole.copy(full, whole.size());
    full[whole.size()] = '\0';
}

int platform_read_input(unsigned char *buffer, unsigned size)
{
    result->reads++;
    // Needs an exact match: reads of 4 bytes start at 0, 4 and 8, so a value of 6 never fails.
    if (setup->fail_read_at >= 0 && input_offset == static_cast<size_t>(setup->fail_read_at))
        return -1;
    size_t left = setup->input.size() - input_offset;
    size_t take = size;
    if (setup->read_size > 0 && take > setup->read_size)
        take = setup->read_size;
    // Ten bytes with read_size 4 and a large buffer come as 4, 4, 2, then 0 at the end.
    if (take > left)
        take = left;
    setup->input.copy(reinterpret_cast<char *>(buffer), take, input_offset);
    input_offset += take;
    return static_cast<int>(take);
}

void platform_use_standard_input()
{
    input_open = true;
}

void platform_close_input()
{
    input_open = false;
}

const char *platform_input_error()
{
    return "Input/output error";
}

bool platform_create_output(const char * /*name*/)
{
    if (setup->create_fails)
        return false;
    output_open = true;
    pending_output.clear();
    return true;
}

bool platform_write_output(const void *bytes, unsigned size)
{
    // The failing write is counted too, but adds no bytes; -1 matches none, as the count starts at
    // 0.
    if (result->writes++ == setup->fail_write)
        return false;
    pending_output.append(static_cast<const char *>(bytes), size);
    return true;
}

bool platform_commit_output()
{
    // A failed commit leaves output_open set until the output is discarded.
    if (setup->commit_fails)
        return false;
    output_open = false;
    result->committed = true;
    result->output = pending_output;
    return true;
}

bool platform_discard_output()
{
    output_open = false;
    return true;
}

bool platform_write_raw(console_stream stream, const char *bytes, unsigned length)
{
    (stream == standard_output ? result->out : result->err).append(bytes, length);
    return true;
}

bool platform_print(console_stream stream, const char *text, unsigned length)
{
    return platform_write_raw(stream, text, length);
}

const char *platform_console_error()
{
    return "Input/output error";
}

bool platform_colour_wanted(console_stream /*stream*/)
{
    return false;
}

void platform_exit(int status)
{
    result->status = status;
    std::longjmp(run_ended, 1); // NOLINT(cert-err52-cpp)
}
