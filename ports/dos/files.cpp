// Files on MS-DOS 2.0 or later, through the DOS function interrupt alone.
//
// The output never leaves a broken file. The new content goes to a
// temporary file beside KEYS.MAC; every write and the close are checked.
// Only then is the old file deleted and the temporary one renamed to its
// name: DOS has no rename that replaces, so between the delete and the
// rename the new content exists only under the temporary name. A KEYS.MAC
// with the read-only attribute, or a directory of that name, is never
// replaced.
#include "platform/files.h"

#include "dos.h"

namespace {

enum : uint16_t {
    attribute_read_only = 0x01,
    attribute_directory = 0x10,
};

constexpr int32_t no_handle = -1;
constexpr uint16_t device_bit = 0x80;
// The buffer DOS fills with a name in full.
constexpr unsigned full_name_size = 128;

int32_t input_handle = no_handle;
int32_t output_handle = no_handle;
const char *target_name;
// Beside the target, in the current directory; the last character is
// varied until the name is free.
char temporary_name[] = "KEYCOMP.$$0";
bool temporary_exists;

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

bool platform_input_is_device()
{
    // The device information word: bit 7 set for a device.
    uint16_t ax = dos_device_information;
    uint16_t dx;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=d"(dx), "=@ccc"(failed)
                 : "b"(static_cast<uint16_t>(input_handle)));
    return !failed && (dx & device_bit) != 0;
}

void platform_full_name(const char *name, char *full, unsigned size)
{
    // DOS 2 has no such call: it leaves the buffer as it is.
    full[0] = '\0';
    bool failed = true;
    if (size >= full_name_size) {
        uint16_t ax = dos_full_name;
        asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "S"(name), "D"(full) : "memory");
    }
    if (failed || full[0] == '\0') {
        unsigned i = 0;
        for (; i + 1 < size && name[i] != '\0'; i++)
            full[i] = name[i];
        full[i] = '\0';
    }
}

void platform_use_standard_input()
{
    input_handle = 0;
}

void platform_close_input()
{
    if (input_handle != 0)
        dos_call(dos_close, static_cast<uint16_t>(input_handle), 0, nullptr);
    input_handle = no_handle;
}

const char *platform_input_error()
{
    return "cannot be opened or read";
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
    return dos_write_all(static_cast<uint16_t>(output_handle), bytes, size);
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

bool platform_discard_output()
{
    if (output_handle != no_handle)
        dos_call(dos_close, static_cast<uint16_t>(output_handle), 0, nullptr);
    output_handle = no_handle;
    if (temporary_exists)
        dos_call(dos_delete, 0, 0, temporary_name);
    temporary_exists = false;
    return true;
}
