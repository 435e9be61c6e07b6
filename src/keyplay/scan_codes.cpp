#include "scan_codes.h"

#include "core/key_name_table.h"

// Plain, shift and ctrl: the columns that give characters. The alt column
// gives only character code 0, and Space's 0x20, which its plain column
// gives first.
constexpr int typing_columns = 3;

static uint8_t scan_code_of(unsigned byte)
{
    for (int column = 0; column < typing_columns; column++) {
        for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
            keystroke_code code = row->codes[column];
            if (code != 0 && (code & 0xFF) == byte)
                return static_cast<uint8_t>(code >> 8);
        }
    }
    return 0;
}

void build_scan_codes(uint8_t scan_codes[scan_code_count])
{
    for (unsigned byte = 0; byte < scan_code_count; byte++)
        scan_codes[byte] = scan_code_of(byte);
}
