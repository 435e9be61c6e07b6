"""What takes the bytes of a DOS program: KEYCOMP.COM, KEYDUMP.COM, KEYPLAY.COM.

usage: size_report.py NAME.elf NAME.COM [TARGET [BLOCK]]

TARGET is the most bytes the .COM file may take (4096 when none is given);
exit status 1 when the file is larger. BLOCK is the size of the block the
program asks DOS for besides its own memory (the compiler's text area), 0
when none is given.
A program that stays resident (KEYPLAY.COM) has its resident part reported
too: what stays besides KEYS.MAC is that part, the first 0x60 bytes of its
program segment prefix, the file's name with its NUL (at most the copy's
room for it, the link's symbol resident_name_room) and DOS's 16-byte
header of its block, rounded up to whole paragraphs with the file; the
report gives the most that can be, against RESIDENT_LIMIT, and exit status 1
when it is more.

The .COM file is the memory image from offset 0x100 on: code, then
constants, then initialised data. The ELF file of the same link gives the
sections and symbols. The key name table is its rows and the names they
point to; messages are the other strings among the constants.
"""

import re
import subprocess
import sys

ORIGIN = 0x100
TARGET = 4096
ROW = 12  # name pointer and four 16-bit codes
# The most a copy of the player may keep besides KEYS.MAC, with the longest
# name it keeps.
RESIDENT_LIMIT = 866


def sections(elf):
    found = {}
    for line in subprocess.run(["size", "-A", elf], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0].startswith("."):
            found[parts[0]] = (int(parts[1]), int(parts[2]))
    return found


def symbols(elf):
    """(address, size, type, name) of every symbol with a size."""
    found = []
    for line in subprocess.run(["nm", "-S", "-C", elf], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        parts = line.split(None, 3)
        if len(parts) == 4:
            found.append((int(parts[0], 16), int(parts[1], 16), parts[2], parts[3]))
    return found


def symbols_all(elf):
    """(address, name) of every symbol, with or without a size."""
    found = []
    for line in subprocess.run(["nm", elf], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            found.append((int(parts[0], 16), parts[2]))
    return found


def c_string(image, address):
    start = address - ORIGIN
    return image[start:image.index(b"\0", start)]


def main():
    elf, com = sys.argv[1], sys.argv[2]
    target = int(sys.argv[3]) if len(sys.argv) > 3 else TARGET
    name = com.rsplit("/", 1)[-1]
    image = open(com, "rb").read()
    found = sections(elf)
    syms = symbols(elf)

    code = found[".text"][0]
    constants = found.get(".rodata", (0, 0))[0]
    data = found.get(".data", (0, 0))[0]

    table = next(s for s in syms if s[3] == "key_name_table")
    table_start = table[0] - ORIGIN
    names = set()
    for row in range(table[1] // ROW):
        pointer = int.from_bytes(image[table_start + row * ROW:table_start + row * ROW + 4],
                                 "little")
        if pointer:
            names.add(pointer)
    # A name may be the tail of another ("0" of "F10"): bytes count once.
    name_bytes = len({a for p in names for a in range(p, p + len(c_string(image, p)) + 1)})

    # Strings of four characters or more among constants and data, less
    # the key names.
    rodata_start = found[".rodata"][1] - ORIGIN
    rest = image[rodata_start:]
    table_range = range(table_start - rodata_start, table_start - rodata_start + table[1])
    name_ranges = [range(p - ORIGIN - rodata_start, p - ORIGIN - rodata_start
                         + len(c_string(image, p)) + 1) for p in names]
    messages, words = [], []
    for m in re.finditer(rb"[\t\n\r -~]{3,}\0", rest):
        if m.start() in table_range or any(m.start() in r for r in name_ranges):
            continue
        text = m.group()[:-1].decode("latin-1")
        # File names and modifier words are no messages.
        if re.fullmatch(r"[A-Z0-9$]+\.[A-Z0-9$]+|[a-z]+", text):
            words.append(text)
        else:
            messages.append(text)
    message_bytes = sum(len(s) + 1 for s in messages)
    word_bytes = sum(len(s) + 1 for s in words)
    other = constants + data - table[1] - name_bytes - message_bytes - word_bytes

    print("%s: %d bytes (target %d: %s)" % (
        name, len(image), target,
        "met" if len(image) <= target else "MISSED by %d" % (len(image) - target)))
    print("  code                %5d" % code)
    print("  key name table      %5d  (%d rows of %d bytes)" % (table[1], table[1] // ROW, ROW))
    print("  key names           %5d  (%d strings)" % (name_bytes, len(names)))
    print("  messages            %5d  (%d strings)" % (message_bytes, len(messages)))
    print("  words               %5d  (%s)" % (word_bytes, " ".join(words)))
    print("  other data          %5d  (handles, flags, alignment)" % other)
    every = dict((n, a) for a, n in symbols_all(elf))
    resident_met = True
    if every.get("resident_size"):
        end = every["resident_end"]
        name_room = every["resident_name_room"]
        print("  resident part       %5d  (handler, scan codes, stack; from offset %#x)"
              % (every["resident_size"], every["resident_start"]))
        most = 16 + end + name_room + 15
        resident_met = most <= RESIDENT_LIMIT
        print("stays resident with a KEYS.MAC of N bytes loaded under a name of L bytes with its"
              " NUL\n(L at most %d): 16 + 16 * ((%d + N + L + 15) / 16) - N, %d + L to %d + L"
              " bytes;\nat most %d (limit %d: %s)"
              % (name_room, end, 16 + end, 16 + end + 15, most, RESIDENT_LIMIT,
                 "met" if resident_met else "MISSED by %d" % (most - RESIDENT_LIMIT)))
    stack_top = next(s[0] for s in symbols_all(elf) if s[1] == "dos_stack_top")
    print("in memory only: %d bytes of zeroed data and the stack; with the program segment"
          % (stack_top - ORIGIN - len(image)))
    # The compiler reserves its text area as a block of its own (BLOCK); the
    # player and keydump keep the file they read in their zeroed data.
    block = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    if block:
        print("prefix and the %d-byte block, the run takes %d bytes of DOS memory"
              % (block, stack_top + 16 + block))
    else:
        print("prefix, the run takes %d bytes of DOS memory" % (stack_top + 16))
    print()
    print("largest routines:")
    routines = sorted((s for s in syms if s[2] in "tT" and s[1] > 0), key=lambda s: -s[1])
    for address, size, _, name in routines[:12]:
        print("  %5d  %s" % (size, name))
    print()
    print("messages:")
    for text in messages:
        print("  %r" % text)
    return 0 if len(image) <= target and resident_met else 1


if __name__ == "__main__":
    sys.exit(main())
