#include "keystroke_name.h"

const modifier column_modifier[column_count] = {modifier_none, modifier_shift, modifier_ctrl,
                                                modifier_alt};

keystroke_code column_code(const key_name_entry &key, modifier mod)
{
    switch (mod) {
    case modifier_shift:
        return key.shift_code;
    case modifier_ctrl:
        return key.ctrl_code;
    case modifier_alt:
        return key.alt_code;
    case modifier_none:
        break;
    }
    return key.plain_code;
}

bool find_keystroke(keystroke_code code, const key_name_entry **key, modifier *mod)
{
    if (code == 0)
        return false;
    for (const key_name_entry *row = key_name_table; row->name != nullptr; row++) {
        for (int column = 0; column < column_count; column++) {
            if (column_code(*row, column_modifier[column]) == code) {
                *key = row;
                *mod = column_modifier[column];
                return true;
            }
        }
    }
    return false;
}

void sink_keystroke(const text_sink &out, const key_name_entry &key, modifier mod)
{
    switch (mod) {
    case modifier_shift:
        sink_text(out, "shift ");
        break;
    case modifier_ctrl:
        sink_text(out, "ctrl ");
        break;
    case modifier_alt:
        sink_text(out, "alt ");
        break;
    case modifier_none:
        break;
    }
    sink_text(out, key.name);
}
