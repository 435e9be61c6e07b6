// The platform services on MS-DOS 2.0 or later, in real mode, through the
// DOS function interrupt alone.
//
// The output never leaves a broken file. The new content goes to a
// temporary file beside KEYS.MAC; every write and the close are checked.
// Only then is the old file deleted and the temporary one renamed to its
// name: DOS has no rename that replaces, so between the delete and the
// rename the new content exists only under the temporary name. A KEYS.MAC
// with the read-only attribute, or a directory of that name, is never
// replaced.
#include "platform.h"

#include "dos.h"

namespace {

enum : uint16_t {
    attribute_read_only = 0x01,
    attribute_directory = 0x10,
};

constexpr int32_t no_handle = -1;

int32_t input_handle = no_handle;
int32_t output_handle = no_handle;
const char *target_name;
// Beside the target, in the current directory; the last character is
// varied until the name is free.
char temporary_name[] = "KEYCOMP.$$0";
bool temporary_exists;

bool write_handle(uint16_t handle, const void *bytes, unsigned size)
{
    // A write of 0 bytes would cut the file short at its position.
    return size == 0 || dos_call(dos_write, handle, static_cast<uint16_t>(size), bytes) ==
                            static_cast<int32_t>(size);
}

// The attributes of a file or directory, or -1 when there is none of that
// name (or it cannot be looked up).
int32_t attributes(const char *name)
{
    uint16_t ax = dos_get_attributes;
    uint16_t cx;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=@ccc"(failed) : "d"(name) : "memory");
    return failed ? -1 : cx;
}

} // namespace

unsigned char *platform_reserve_block(unsigned size)
{
    // A .COM program owns all the memory DOS had free; it keeps what it
    // needs for itself and asks for the block. Addresses are offsets in
    // the program's segment, so the block must lie wholly within 64 KB of
    // its start.
    uint16_t program = dos_program_segment();
    uint16_t own = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_program_paragraphs));
    if (dos_call(dos_resize, own, 0, nullptr) < 0)
        return nullptr;
    uint16_t paragraphs = static_cast<uint16_t>((size + 15) / 16);
    int32_t segment = dos_call(dos_allocate, paragraphs, 0, nullptr);
    if (segment < 0)
        return nullptr;
    uint16_t distance = static_cast<uint16_t>(segment - program);
    if (distance > 0x1000 - paragraphs)
        return nullptr;
    return reinterpret_cast<unsigned char *>(static_cast<uintptr_t>(distance) * 16);
}

bool platform_open_input(const char *name)
{
    input_handle = dos_call(dos_open_read, 0, 0, name);
    return input_handle >= 0;
}

int platform_read_input(unsigned char *buffer, unsigned size)
{
    return dos_call(dos_read, static_cast<uint16_t>(input_handle), static_cast<uint16_t>(size),
                    buffer);
}

void platform_close_input()
{
    dos_call(dos_close, static_cast<uint16_t>(input_handle), 0, nullptr);
    input_handle = no_handle;
}

bool platform_create_output(const char *name)
{
    target_name = name;
    // Creating a file empties any file of that name, so the temporary name
    // must be one that is not there.
    while (attributes(temporary_name) >= 0)
        if (temporary_name[10]++ == '9')
            return false;
    output_handle = dos_call(dos_create, 0, 0, temporary_name);
    temporary_exists = output_handle >= 0;
    return temporary_exists;
}

bool platform_write_output(const void *bytes, unsigned size)
{
    return write_handle(static_cast<uint16_t>(output_handle), bytes, size);
}

bool platform_commit_output()
{
    // Closing writes out what DOS still holds of the file.
    int32_t closed = dos_call(dos_close, static_cast<uint16_t>(output_handle), 0, nullptr);
    output_handle = no_handle;
    if (closed < 0)
        return false;
    int32_t target = attributes(target_name);
    if (target >= 0) {
        if (target & (attribute_read_only | attribute_directory))
            return false;
        if (dos_call(dos_delete, 0, 0, target_name) < 0)
            return false;
        // From here on the temporary file is the only copy of the content:
        // it stays whatever happens.
        temporary_exists = false;
    }
    uint16_t ax = dos_rename;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "d"(temporary_name), "D"(target_name)
                 : "memory");
    if (failed)
        return false;
    temporary_exists = false;
    return true;
}

void platform_discard_output()
{
    if (output_handle != no_handle)
        dos_call(dos_close, static_cast<uint16_t>(output_handle), 0, nullptr);
    output_handle = no_handle;
    if (temporary_exists)
        dos_call(dos_delete, 0, 0, temporary_name);
    temporary_exists = false;
}

void platform_print(console_stream stream, const char *text, unsigned length)
{
    // Handles 1 and 2 are standard output and standard error. Each line
    // feed goes out as CR LF.
    uint16_t handle = stream == standard_output ? 1 : 2;
    unsigned start = 0;
    for (unsigned i = 0; i < length; i++) {
        if (text[i] != '\n')
            continue;
        write_handle(handle, text + start, i - start);
        write_handle(handle, "\r\n", 2);
        start = i + 1;
    }
    write_handle(handle, text + start, length - start);
}

void platform_exit(int status)
{
    dos_call(static_cast<uint16_t>(dos_exit | (status & 0xFF)), 0, 0, nullptr);
    __builtin_unreachable();
}
