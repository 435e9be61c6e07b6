// Building KEYS.MAC bytes in tests, and checking them.
#ifndef KEYCOMP_MACRO_BYTES_H
#define KEYCOMP_MACRO_BYTES_H

#include <stdint.h>

#include <string>

#include "core/macro_check.h"

// One index entry: key code and text offset, little-endian.
inline std::string entry(uint16_t code, uint16_t offset)
{
    return std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8),
                       static_cast<char>(offset & 0xFF), static_cast<char>(offset >> 8)};
}

inline const std::string end_marker(2, '\0');

inline const unsigned char *bytes_of(const std::string &file)
{
    return reinterpret_cast<const unsigned char *>(file.data());
}

inline void append_to_string(void *context, const char *bytes, unsigned length)
{
    static_cast<std::string *>(context)->append(bytes, length);
}

inline text_sink string_sink(std::string *text)
{
    return text_sink{append_to_string, text};
}

// The message of the first fault of `file`, the layout check and then the
// KEYS.TXT check; empty when there is none.
inline std::string fault_message(const std::string &file)
{
    macro_layout layout;
    macro_fault fault;
    auto size = static_cast<uint32_t>(file.size());
    if (check_macro_file(bytes_of(file), size, &layout, &fault) &&
        check_keys_text_form(layout, &fault))
        return "";
    std::string message;
    sink_fault(string_sink(&message), layout, fault);
    return message;
}

#endif
