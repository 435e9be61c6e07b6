#include "macro_file.h"

#include "messages.h"
#include "platform/files.h"

static const char output_name[] = "KEYS.MAC";

static const char write_error[] = "Write error on KEYS.MAC";

[[noreturn]] static void write_failed()
{
    if (platform_discard_output())
        stop(write_error);
    // The system could only write over the old file, and even putting its
    // content back failed.
    message_begin(write_error);
    message_add("\nThe old KEYS.MAC could not be kept");
    message_stop();
}

void write_macro_file(const macro_index_entry *index, int16_t count, const unsigned char *text,
                      uint16_t length)
{
    if (!platform_create_output(output_name))
        stop(write_error);
    // The entries and the two zero bytes of the end marker, as they lie.
    unsigned index_bytes =
        static_cast<unsigned>(count) * sizeof(macro_index_entry) + end_marker_size;
    if (!platform_write_output(index, index_bytes))
        write_failed();
    if (length > 0 && !platform_write_output(text, length))
        write_failed();
    if (!platform_commit_output())
        write_failed();
}
