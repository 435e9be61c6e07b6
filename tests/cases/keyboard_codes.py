"""The 64 keys that KEYS.TXT can name and their keystroke codes, written
from the keyboard rather than from the compiler: each key's scan code and
what the BIOS keyboard service gives for it alone, with shift, with ctrl
and with alt, on the US layout with Caps Lock and Num Lock off. A code is
the scan code in the high byte and the character in the low byte.

The compiler's key name table is held against this one, row by row and
code by code (src/core/key_name_table_test.cpp); the KEYS.TXT fuzzer's
account of the format and the seeds of both fuzzers take their keys and
codes from here, never from the compiler.

A cell is one of:
  a character        that character with the key's own scan code: "<"
                     with shift on the key "," is 0x333C
  ^ and a character  that control character with the key's own scan code,
                     in caret notation: "^@" is 0x00, "^M" 0x0D, "^[" 0x1B,
                     "^?" 0x7F
  four hex digits    the code itself: the codes without a character (the
                     function keys, Ins and Del, alt with a letter or a
                     digit, shift with tab), and Space, whose blank cannot
                     stand in a cell
  none               the service gives nothing for the key and modifier:
                     code 0

usage: keyboard_codes.py HEADER
writes the table as C++ rows, for the tests and the fuzzers.
"""

import os
import sys

TABLE = r"""
key        scan  alone  shift  ctrl   alt
Esc        01    ^[     ^[     ^[     none
1          02    1      !      none   7800
2          03    2      @      ^@     7900
3          04    3      #      none   7A00
4          05    4      $      none   7B00
5          06    5      %      none   7C00
6          07    6      ^      ^^     7D00
7          08    7      &      none   7E00
8          09    8      *      none   7F00
9          0A    9      (      none   8000
0          0B    0      )      none   8100
-          0C    -      _      ^_     8200
=          0D    =      +      none   8300
BackSpace  0E    ^H     ^H     ^?     none
tab        0F    ^I     0F00   none   none
q          10    q      Q      ^Q     1000
w          11    w      W      ^W     1100
e          12    e      E      ^E     1200
r          13    r      R      ^R     1300
t          14    t      T      ^T     1400
y          15    y      Y      ^Y     1500
u          16    u      U      ^U     1600
i          17    i      I      ^I     1700
o          18    o      O      ^O     1800
p          19    p      P      ^P     1900
[          1A    [      {      ^[     none
]          1B    ]      }      ^]     none
Enter      1C    ^M     ^M     ^J     none
a          1E    a      A      ^A     1E00
s          1F    s      S      ^S     1F00
d          20    d      D      ^D     2000
f          21    f      F      ^F     2100
g          22    g      G      ^G     2200
h          23    h      H      ^H     2300
j          24    j      J      ^J     2400
k          25    k      K      ^K     2500
l          26    l      L      ^L     2600
;          27    ;      :      none   none
'          28    '      "      none   none
`          29    `      ~      none   none
\          2B    \      |      ^\     none
z          2C    z      Z      ^Z     2C00
x          2D    x      X      ^X     2D00
c          2E    c      C      ^C     2E00
v          2F    v      V      ^V     2F00
b          30    b      B      ^B     3000
n          31    n      N      ^N     3100
m          32    m      M      ^M     3200
,          33    ,      <      none   none
.          34    .      >      none   none
/          35    /      ?      none   none
Space      39    3920   3920   3920   3920
F1         3B    3B00   5400   5E00   6800
F2         3C    3C00   5500   5F00   6900
F3         3D    3D00   5600   6000   6A00
F4         3E    3E00   5700   6100   6B00
F5         3F    3F00   5800   6200   6C00
F6         40    4000   5900   6300   6D00
F7         41    4100   5A00   6400   6E00
F8         42    4200   5B00   6500   6F00
F9         43    4300   5C00   6600   7000
F10        44    4400   5D00   6700   7100
Ins        52    5200   0      none   none
Del        53    5300   .      none   none
"""

# The modifier word of each code column, in the order of the table.
MODIFIER_WORDS = ["", "shift ", "ctrl ", "alt "]


def code_of(scan, cell):
    if cell == "none":
        return 0
    if len(cell) == 4:
        return int(cell, 16)
    if len(cell) == 2 and cell[0] == "^":
        return scan << 8 | (ord(cell[1]) ^ 0x40)
    if len(cell) == 1:
        return scan << 8 | ord(cell)
    raise ValueError("not a cell: %r" % cell)


def _keys():
    lines = TABLE.strip().splitlines()
    assert lines[0].split() == ["key", "scan", "alone", "shift", "ctrl", "alt"]
    keys = []
    for line in lines[1:]:
        name, scan, *cells = line.split()
        assert len(cells) == 4, line
        keys.append((name, [code_of(int(scan, 16), cell) for cell in cells]))
    assert len(keys) == 64, "64 keys"
    return keys


# (name, [alone, shift, ctrl, alt]) for each key, in the order of the table.
KEYS = _keys()


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_header(path):
    rows = "".join("    {%s, {0x%04X, 0x%04X, 0x%04X, 0x%04X}},\n" % (c_string(name), *codes)
                   for name, codes in KEYS)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="ascii") as f:
        f.write("// The keys of tests/cases/keyboard_codes.py and their codes, written\n"
                "// from its table by that script.\n"
                "#ifndef KEYCOMP_KEYBOARD_CODES_H\n#define KEYCOMP_KEYBOARD_CODES_H\n\n"
                "#include <stdint.h>\n\n"
                "struct keyboard_key {\n    const char *name;\n"
                "    uint16_t codes[4]; // alone, shift, ctrl, alt; 0 for none\n};\n\n"
                "constexpr int keyboard_key_count = %d;\n"
                "constexpr keyboard_key keyboard_keys[keyboard_key_count] = {\n%s};\n\n"
                "#endif\n" % (len(KEYS), rows))


if __name__ == "__main__":
    write_header(sys.argv[1])
