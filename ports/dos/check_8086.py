"""Checks that the start of a DOS program runs on an 8086.

usage: check_8086.py PROGRAM.elf [FROM [TO]]

Disassembles the program from the symbol FROM (default _start) up to the
symbol TO (default dos_cpu_checked), the code that runs before the
processor is known to be a 386, and refuses every instruction that an 8086
lacks: the operand-size, address-size, FS and GS prefixes, the two-byte
opcodes (0F), the opcodes the 80186 and later added (60 to 6F, C0, C1, C8,
C9), and moves to and from FS or GS. Exit status 1 with the instructions
found, 0 when there are none.

A program that stays resident (its ELF file has the symbols
resident_code_start and resident_code_end) has its resident code checked
the same way, whatever FROM and TO are: the routines from
resident_code_start to resident_code_end and from resident_launch_low to
resident_launch_low_end, in the .resident section. They must not name a
32-bit register either. The resident code runs inside whatever program
called it, so it keeps to 8086 instructions and 16-bit registers.
"""

import re
import subprocess
import sys

PREFIXES_8086 = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
LATER_PREFIXES = {0x64, 0x65, 0x66, 0x67}
LATER_OPCODES = {0x0F, 0xC0, 0xC1, 0xC8, 0xC9, *range(0x60, 0x70)}
SEGMENT_MOVES = {0x8C, 0x8E}  # reg field 4 and 5 are FS and GS


RESIDENT_RANGES = [("resident_code_start", "resident_code_end"),
                   ("resident_launch_low", "resident_launch_low_end")]
REGISTER_32 = re.compile(r"%e(?:ax|bx|cx|dx|si|di|bp|sp)\b")


def symbol(elf, name, required=True):
    for line in subprocess.run(["nm", elf], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == name:
            return int(parts[0], 16)
    if not required:
        return None
    raise SystemExit("check_8086.py: %s: no symbol %s" % (elf, name))


def instructions(elf, start, stop, section=".text"):
    """(address, bytes, text) of each instruction from start to stop, in
    one section alone: the resident code of a program that stays resident
    has addresses of its own, which may overlap those of the start code."""
    out = subprocess.run(["objdump", "-d", "-j", section, "-m", "i8086", "--insn-width=15",
                          "--start-address=%d" % start, "--stop-address=%d" % stop, elf],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)", line)
        if m:
            yield int(m.group(1), 16), bytes.fromhex(m.group(2)), m.group(3).strip()


def needs_more_than_8086(code):
    i = 0
    while i < len(code) and code[i] in PREFIXES_8086 | LATER_PREFIXES:
        if code[i] in LATER_PREFIXES:
            return True
        i += 1
    if i == len(code):
        return False
    if code[i] in LATER_OPCODES:
        return True
    return code[i] in SEGMENT_MOVES and i + 1 < len(code) and (code[i + 1] >> 3) & 7 > 3


def main():
    elf = sys.argv[1]
    first = sys.argv[2] if len(sys.argv) > 2 else "_start"
    last = sys.argv[3] if len(sys.argv) > 3 else "dos_cpu_checked"
    start, stop = symbol(elf, first), symbol(elf, last)
    found = list(instructions(elf, start, stop))
    if not found:
        print("check_8086.py: %s: no code from %s to %s" % (elf, first, last))
        return 1
    bad = [(a, c, t) for a, c, t in found if needs_more_than_8086(c)]
    for address, code, text in bad:
        print("%s: %#x: %s  %s: not an 8086 instruction, before the processor check"
              % (elf, address, code.hex(" "), text))
    if symbol(elf, RESIDENT_RANGES[0][0], required=False) is not None:
        for first, last in RESIDENT_RANGES:
            start, stop = symbol(elf, first), symbol(elf, last)
            code = list(instructions(elf, start, stop, ".resident"))
            if not code:
                print("check_8086.py: %s: no resident code from %s to %s" % (elf, first, last))
                return 1
            wrong = [(a, c, t) for a, c, t in code
                     if needs_more_than_8086(c) or REGISTER_32.search(t)]
            for address, code_bytes, text in wrong:
                print("%s: %#x: %s  %s: not 16-bit 8086 code, in the resident part"
                      % (elf, address, code_bytes.hex(" "), text))
            bad += wrong
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
