"""Writes the seed corpus of a fuzzer into a directory, one file per seed.

keys-txt: the KEYS.TXT of every end-to-end case, files near the limits
(50 definitions that fill the text area, with a CR LF across the reader's
16 KiB refill, and the same padded with blank lines to nearly 48 KiB), and
every key under every modifier: those with a code 50 to a file, each
without one in a file of its own.

keys-mac: the KEYS.MAC of every successful end-to-end case (the worked
example among them), the largest file the format holds, one file for each
refusal of keydump's checks, files that use every key code, and keystrokes
defined many times over for the map.

The keys and their codes are the keyboard's own
(tests/cases/keyboard_codes.py), never the compiler's table.

usage: make_seeds.py keys-txt|keys-mac DIRECTORY
"""

import os
import re
import sys

import end_to_end_cases as table
from end_to_end_cases import MARKER, entry
from keyboard_codes import KEYS, MODIFIER_WORDS

MAX_DEFINITIONS = 50
TEXT_AREA = 16384
MAX_LINE = 253
REFILL = 16384  # bytes the reader takes from KEYS.TXT at a time
LARGEST_KEYS_TXT = 48 * 1024


def keystrokes(rows):
    """Every distinct nonzero code with the words of its plainest column."""
    seen = {}
    for name, codes in rows:
        for column, code in enumerate(codes):
            if code != 0 and code not in seen:
                seen[code] = MODIFIER_WORDS[column] + name
    return list(seen.items())


def definition_text(words, lines):
    """A definition as KEYS.TXT holds it: header line, text lines, "}"."""
    return (words.encode("latin-1") + b"\r\n" + b"".join(line + b"\r\n" for line in lines)
            + b"}\r\n")


def compile_definitions(definitions):
    """The KEYS.MAC of the definitions (code, words, lines)."""
    index = b""
    text = b""
    for code, _, lines in definitions:
        index += entry(code, len(text))
        text += b"".join(line + b"\r\n" for line in lines) + b"\x00"
    return index + MARKER + text


def full_definitions(rows):
    """50 definitions of 50 keystrokes whose texts fill the text area
    exactly: a line of 253 characters and a shorter one each, of varied
    bytes (blanks, tabs, braces, a bare CR, high bytes)."""
    strokes = keystrokes(rows)
    step = len(strokes) // MAX_DEFINITIONS
    chosen = [strokes[i * step] for i in range(MAX_DEFINITIONS)]
    # Each text: 253 + 2, then the second line + 2, then the NUL.
    rest = TEXT_AREA - MAX_DEFINITIONS * (MAX_LINE + 2 + 2 + 1)
    definitions = []
    for i, (code, words) in enumerate(chosen):
        first = bytes([0x20 + (i * 7 + k) % 95 for k in range(MAX_LINE)]).replace(b"}", b"{")
        second = (b"\t }\r\x80\xff" * 20)[:rest // MAX_DEFINITIONS + (i < rest % MAX_DEFINITIONS)]
        definitions.append((code, words, [first, second]))
    assert len(compile_definitions(definitions)) == 4 * MAX_DEFINITIONS + 2 + TEXT_AREA
    return definitions


def blank_lines(size):
    """Blank lines of `size` bytes in all (0, or at least 2): blanks and
    tabs, each line at most 253 characters. The first line takes what is
    left over from full lines, so one byte more moves every line end."""
    if size == 0:
        return b""
    longest = MAX_LINE + 2
    count = -(-size // longest)
    sizes = [size - longest * (count - 1)] + [longest] * (count - 1)
    if sizes[0] == 1:
        sizes[0:2] = [128, 128]
    return b"".join((b" \t" * MAX_LINE)[:n - 2] + b"\r\n" for n in sizes)


def crosses(txt, boundary):
    return txt[boundary - 1:boundary + 1] == b"\r\n"


def lay_out(definitions, gap, boundaries):
    """The KEYS.TXT of the definitions with blank lines of `gap` bytes
    between each two, and more in front of a definition wherever a CR LF
    would not stand across a boundary (its CR the last byte before, its LF
    the first after). Blank lines between definitions change nothing that
    the file compiles to."""
    texts = [definition_text(words, lines) for _, words, lines in definitions]
    gaps = [0] + [gap] * (len(texts) - 1)

    def join():
        return b"".join(blank_lines(g) + t for g, t in zip(gaps, texts))

    for boundary in boundaries:
        if crosses(join(), boundary):
            continue
        starts = [sum(gaps[:k]) + sum(len(t) for t in texts[:k]) for k in range(len(texts))]
        last = max(k for k, start in enumerate(starts) if start < boundary - 1)
        base = gaps[last]
        for more in range(2, boundary + 2):
            gaps[last] = base + more
            if crosses(join(), boundary):
                break
        assert crosses(join(), boundary)
    return join()


def keys_txt_seeds(rows):
    seeds = {}
    for case in table.CASES:
        if case.keys_txt is not None:
            seeds[case.name] = case.keys_txt
    full = full_definitions(rows)
    crossing = lay_out(full, 2, [REFILL])
    seeds["near the limits: 50 definitions, a full text area, CR LF across the refill"] = crossing
    # Blank lines between the definitions up to nearly the largest input,
    # a CR LF across every refill on the way.
    gap = (LARGEST_KEYS_TXT - 1024 - len(crossing)) // (MAX_DEFINITIONS - 1)
    padded = lay_out(full, gap, range(REFILL, LARGEST_KEYS_TXT, REFILL))
    assert len(padded) <= LARGEST_KEYS_TXT
    seeds["near the limits: the same padded with blank lines"] = padded
    # Every key under every modifier, each definition's text its words.
    having = [MODIFIER_WORDS[column] + name for name, codes in rows
              for column, code in enumerate(codes) if code != 0]
    for first in range(0, len(having), MAX_DEFINITIONS):
        seeds["every key with a code from %d" % (first + 1)] = b"".join(
            definition_text(words, [words.encode("latin-1")])
            for words in having[first:first + MAX_DEFINITIONS])
    for number, (name, codes) in enumerate(rows, 1):
        for column, code in enumerate(codes):
            if code == 0:
                seeds["no code: key %d %s" % (number, MODIFIER_WORDS[column])] = definition_text(
                    MODIFIER_WORDS[column] + name, [])
    return seeds


def refusal_seeds(rows):
    """One file per message of keydump's checks, named for the fault."""
    f1 = entry(0x3B00, 0)
    nul = b"\x00"
    many = b"".join(entry(code, i) for i, (code, _) in enumerate(keystrokes(rows)[:51]))
    largest = compile_definitions(full_definitions(rows))
    return {
        "index cut short": f1,
        "no end marker after 50 entries": many + MARKER + nul * 51,
        "unknown key code": f1 + entry(0x1234, 1) + MARKER + nul * 2,
        "first offset not 0": entry(0x3B00, 1) + MARKER + nul * 2,
        "offsets not increasing": f1 + entry(0x3C00, 0) + MARKER + nul * 2,
        "text area too long": largest + nul,
        "text without entries": MARKER + nul,
        "offset beyond the text area": f1 + entry(0x3C00, 1) + MARKER + nul,
        "text without NUL": f1 + MARKER + b"ab\r\n",
        "text without CR LF": f1 + MARKER + b"x" + nul,
        "line begins with a brace": f1 + MARKER + b"}\r\n" + nul,
        "line holds a NUL": f1 + MARKER + b"a\x00b\r\n" + nul,
        "line holds a line feed": f1 + MARKER + b"a\nb\r\n" + nul,
        "line holds a Ctrl-Z": f1 + MARKER + b"a\x1ab\r\n" + nul,
        "line of 254 characters": f1 + MARKER + b"z" * (MAX_LINE + 1) + b"\r\n" + nul,
    }


def keys_mac_seeds(rows):
    seeds = {}
    for case in table.CASES:
        if case.status == 0 and isinstance(case.keys_mac, bytes):
            seeds[case.name] = case.keys_mac
    seeds["the largest file"] = compile_definitions(full_definitions(rows))
    for what, mac in refusal_seeds(rows).items():
        seeds["refused: " + what] = mac
    strokes = keystrokes(rows)
    # For the map: one keystroke 50 times ("+"), and 25 twice each, a list
    # of repeated keystrokes over several lines.
    seeds["one keystroke 50 times"] = compile_definitions(
        [(0x5E00, "ctrl F1", [b"%d" % i]) for i in range(MAX_DEFINITIONS)])
    seeds["25 keystrokes twice each"] = compile_definitions(
        [(code, words, []) for code, words in strokes[-25:] * 2])
    # Every key code, 50 to a file, each text the words of its key.
    for first in range(0, len(strokes), MAX_DEFINITIONS):
        chunk = strokes[first:first + MAX_DEFINITIONS]
        seeds["every key code from %d" % (first + 1)] = compile_definitions(
            [(code, words, [words.encode("latin-1")]) for code, words in chunk])
    return seeds


def main():
    kind, directory = sys.argv[1:3]
    seeds = {"keys-txt": keys_txt_seeds, "keys-mac": keys_mac_seeds}[kind](KEYS)
    os.makedirs(directory, exist_ok=True)
    for old in os.listdir(directory):
        os.remove(os.path.join(directory, old))
    for name, data in seeds.items():
        file_name = re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_")
        with open(os.path.join(directory, file_name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
