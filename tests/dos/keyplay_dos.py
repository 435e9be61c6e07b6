"""The player's cases in DOSBox, in the emulator start of dos_end_to_end.py.

Each play case compiles its KEYS.TXT with KEYCOMP.COM, loads the result
with KEYPLAY.COM, puts keystrokes in the BIOS buffer with KEYFEED.COM and
reads back what the keyboard gives: through INT 16h with two peeks before
every read (functions 01h and 00h, then 11h and 10h), through DOS (INT
21h function 08h), and once more with a call of function 02h before every
peek, each call made with every register but AX set to a pattern and on a
small stack of the caller's, to see that the handler keeps the registers
and adds only a few bytes to the caller's stack. Then it unloads the
player. Free memory
and the INT 16h vector are taken before the first case and after every
load and unload. The lifecycle cases load, reload and unload in a row,
with the refusals in between, a child COMMAND.COM types a command from
a macro, and a file is loaded under the longest name DOS gives one (its
resident bytes are reported apart from those of the short names).

First, the player beside a resident timer program that uses the stack
each tick interrupts (TICKUSE.COM, 160 to 768 bytes of it), while
programs wait for keys in the BIOS, in DOS and at a child shell's prompt,
the largest legal file loaded low and high; then /U and reloads while a
macro plays, from a program and from the macro's own command lines at a
shell's prompt.

The console cases read as DOS programs do (INT 21h 06h polling, 0Bh then
07h, 01h, 07h, 0Ah, 0Ch in the middle of a macro, the BIOS buffer read
directly, a read waiting in the BIOS while a resident timer program peeks,
keys stuffed at random ticks while a 16 KiB macro plays). The upper memory
cases load with the shell's LH and LOADHIGH (DOSBox runs with umb=true;
in DOSBox-X RUNCASE loads high instead, see LOADED_HIGH),
reload, unload, and find a copy in upper memory hooked over, with free
conventional memory, the largest upper memory block, the allocation
strategy and the link state measured around them.

The emptied cases empty the BIOS buffer as programs do (its pointers
written three ways) and press Ctrl-Break, while a macro plays and while
none does, each beside its control: the same steps with the macro's text
typed ahead by hand and no player, whose result the player's must be.
They measure the stack a timer tick takes, without the player, with it
and after /U, too.

The keystrokes a case expects are written out where the text is short;
typed() derives them from the key name table's codes for long texts.
"""

import os
import struct

import keyboard_codes
import keyplay_cases

F1, F2, F3 = 0x3B00, 0x3C00, 0x3D00
ENTER = 0x1C0D
# The most a copy keeps besides KEYS.MAC, the longest name it keeps among
# them (the size report checks the same bound from the link).
TARGET_RESIDENT = 866
KEYPLAY_LIMIT = 8192
# The caller's stack a peek or a read may use: its own INT frame and the two
# words the handler puts there before it moves to its own stack, and, when
# it goes on to the BIOS, what the BIOS uses there: as much as function
# 02h, which the handler passes on at once, uses (its INT frame and the
# BIOS's own). The probe masks the timer meanwhile, so that only the call
# uses that stack.
CALLER_STACK = 10
REGISTERS = ["the high half of EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "DS", "ES", "FS",
             "GS", "SS", "SP"]


# The DOSes the table runs in: DOSBox, and DOSBox-X (dosbox_x.py).
NAMES = {"dosbox": "DOSBox", "dosbox-x": "DOSBox-X"}

# The rows that depend on a difference between the two DOSes: for each, by
# DOS, what that DOS does where it differs. A row looks up its own values
# with per_dos(); its name in the report carries the note.
DIFFERENCES = {
    "a child COMMAND.COM runs the command a macro types": {
        "dosbox": "the child reads the macro's two command lines, then the keys typed after "
                  "them are left",
        "dosbox-x": "its shell drops what was typed ahead once it has read a command line, "
                    "the rest of a macro too: the macro types one command, a batch file that "
                    "writes the file and ends the child, and nothing typed is left",
    },
}


def per_dos(dos, values):
    """The value for this DOS: values[dos], else values["dosbox"]."""
    return values.get(dos, values["dosbox"])


def row(name, dos):
    """A row's name in the report, with the note on what this DOS does if the
    row depends on a difference."""
    if name not in DIFFERENCES:
        return name
    return "%s (%s: %s)" % (name, NAMES[dos], DIFFERENCES[name][dos])


def crlf(text):
    return text.replace("\n", "\r\n").encode("latin-1")


def scan_codes():
    """The scan code typing each byte gives: the first key that types it
    alone, then with shift, then with ctrl, keys in the table's order, from
    the account of the keyboard in tests/cases/keyboard_codes.py (not from
    the compiler's table, which the player's own scan codes come from)."""
    found = {}
    for column in range(3):
        for _, codes in keyboard_codes.KEYS:
            code = codes[column]
            if code and (code & 0xFF) not in found:
                found[code & 0xFF] = code >> 8
    return found


SCAN = scan_codes()


def typed(text):
    """The keystrokes that typing the bytes of a text gives."""
    codes, i = [], 0
    while i < len(text):
        if text[i:i + 2] == b"\r\n":
            codes.append(ENTER)
            i += 2
            continue
        codes.append(SCAN.get(text[i], 0) << 8 | text[i])
        i += 1
    return codes


def dos_bytes(codes):
    """What DOS's console reads give for keystrokes: the character, or 0
    and the scan code for a keystroke without one."""
    out = bytearray()
    for code in codes:
        out += bytes([code & 0xFF]) if code & 0xFF else bytes([0, code >> 8])
    return bytes(out)


def largest_text():
    """16,383 bytes of text lines and the NUL: 64 lines of 253 characters
    and one of 61, cycling through the printable characters; no line begins
    with "}"."""
    chars = bytes(c for c in range(0x20, 0x7F) if c != ord("}"))
    lines = []
    n = 0
    for length in [253] * 64 + [61]:
        lines.append(bytes(chars[(n + k) % len(chars)] for k in range(length)))
        n += length
    return b"".join(line + b"\r\n" for line in lines)


LARGEST = largest_text()
assert len(LARGEST) + 1 == 16384

# (name, KEYS.TXT, keystrokes put in the buffer, keystrokes expected back)
PLAY_CASES = [
    ("one macro", crlf("F1\ndir\n}\n"), [F1], [0x2064, 0x1769, 0x1372, ENTER]),
    ("two in a row", crlf("F1\ndir\n}\n"), [F1, F1],
     [0x2064, 0x1769, 0x1372, ENTER] * 2),
    ("a macro, then a real key after it", crlf("F1\ndir\n}\n"), [F1, 0x1071],
     [0x2064, 0x1769, 0x1372, ENTER, 0x1071]),
    ("an undefined key passes through", crlf("F1\ndir\n}\n"), [F2, 0x1E61, 0x011B],
     [F2, 0x1E61, 0x011B]),
    ("an empty macro swallows its key", crlf("F2\n}\nF1\nx\n}\n"), [F2, 0x1071, F2, F1, F2],
     [0x1071, 0x2D78, ENTER]),
    ("only empty macros: nothing waits", crlf("F2\n}\n"), [F2, F2], []),
    ("the first of a key defined twice plays", crlf("F1\none\n}\nF1\ntwo\n}\n"), [F1],
     [0x186F, 0x316E, 0x1265, ENTER]),
    ("tab and a lone CR", b"F1\r\na\tb\rc\r\n}\r\n", [F1],
     [0x1E61, 0x0F09, 0x3062, ENTER, 0x2E63, ENTER]),
    ("high bytes have scan code 0", b"F1\r\n\xe9\x80\xff\xe0\r\n}\r\n", [F1],
     [0x00E9, 0x0080, 0x00FF, 0x00E0, ENTER]),
    ("capitals and shifted punctuation", crlf('F1\nA!{:?~"|\n}\n'), [F1],
     [0x1E41, 0x0221, 0x1A7B, 0x273A, 0x353F, 0x297E, 0x2822, 0x2B7C, ENTER]),
    ("a text holding a defined key does not nest", crlf("F1\nab\n}\na\nzz\n}\n"), [F1, 0x1E61],
     [0x1E61, 0x3062, ENTER, 0x2C7A, 0x2C7A, ENTER]),
    ("ctrl, alt and shift keys", crlf("ctrl a\n1\n}\nalt x\n2\n}\nshift F10\n3\n}\n"),
     [0x1E01, 0x2D00, 0x5D00], [0x0231, ENTER, 0x0332, ENTER, 0x0433, ENTER]),
    ("the largest text", b"F1\r\n" + LARGEST + b"}\r\n", [F1], typed(LARGEST)),
    # The buffer holds 15 keystrokes; with 13 waiting behind the macro's
    # key (and F11 after them for the DOS reads) there is little or no
    # room for the macro's keystrokes there, which then come from the text.
    ("a full buffer behind a macro: the macro, then every key", crlf("F1\ndir\n}\n"),
     [F1] + [0x1071, 0x1177, 0x1265, 0x1372, 0x1474, 0x1579, 0x1675, 0x1769, 0x186F, 0x1970,
             0x1E61, 0x1F73, 0x2064],
     [0x2064, 0x1769, 0x1372, ENTER, 0x1071, 0x1177, 0x1265, 0x1372, 0x1474, 0x1579, 0x1675,
      0x1769, 0x186F, 0x1970, 0x1E61, 0x1F73, 0x2064]),
    # Function 10h gives the gray keys' own codes: they are looked up as
    # function 00h gives them.
    ("gray Ins, gray Del, keypad Enter and keypad / play the macros of Ins, Del, Enter and /",
     crlf("Ins\ni\n}\nDel\nd\n}\nEnter\ne\n}\n/\ns\n}\n"), [0x52E0, 0x53E0, 0xE00D, 0xE02F],
     [0x1769, ENTER, 0x2064, ENTER, 0x1265, ENTER, 0x1F73, ENTER]),
]

DIR_W = crlf("F1\ndir /w\n}\n")
STUFFED = [0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368]
# (name, KEYS.TXT, KEYFEED mode, codes, what the reads give: bytes, or
# keystrokes for /B, /E, /I and /W). Programs that read the keyboard through DOS as real
# programs do; DOSBox's DOS answers 06h's test, 0Bh and 0Ch from the BIOS
# buffer itself, not through INT 16h.
CONSOLE_CASES = [
    ("INT 21h 06h polling gets the whole macro", DIR_W, "P", [F1], b"dir /w\r"),
    ("INT 21h 0Bh, then 07h, gets the whole macro", DIR_W, "K", [F1], b"dir /w\r"),
    ("INT 21h 01h gets the whole macro", DIR_W, "D1", [F1], b"dir /w\r"),
    ("INT 21h 07h gets the whole macro", DIR_W, "D7", [F1], b"dir /w\r"),
    ("INT 21h 0Ah reads the line a macro types", DIR_W, "L", [F1], b"\x06dir /w"),
    ("INT 21h 0Ch discards the rest of a macro along with what waits", DIR_W, "C",
     [F1, 0x2D78], b"diq"),
    ("a 16 KiB macro through 06h polling, keys stuffed at random ticks: the macro whole, "
     "then every key", b"F1\r\n" + LARGEST + b"}\r\n", "PS", [F1] + STUFFED,
     None),
    ("a 16 KiB macro through 0Bh and 07h, keys stuffed at random ticks: the macro whole, "
     "then every key", b"F1\r\n" + LARGEST + b"}\r\n", "KS", [F1] + STUFFED, None),
    # A program that reads the buffer itself takes the keystroke of a macro
    # begun by a peek that waits there; the player cannot tell that from a
    # program that empties the buffer (the head set to the tail), and ends
    # the macro as it does then.
    ("a program that reads the BIOS buffer itself takes the keystroke of a macro that waits "
     "there, and the macro ends, as when a program empties the buffer",
     DIR_W, "I", [F1], [0x2064, 0x2064]),
    # Keys without a macro come back as the BIOS gives them: function 00h
    # the old codes, 10h the gray keys' own.
    ("gray keys without a macro through 01h and 00h", DIR_W, "B",
     [0x52E0, 0x53E0, 0xE00D, 0xE02F], [0x5200, 0x5300, 0x1C0D, 0x352F]),
    ("gray keys without a macro through 11h and 10h", DIR_W, "E",
     [0x52E0, 0x53E0, 0xE00D, 0xE02F], [0x52E0, 0x53E0, 0xE00D, 0xE02F]),
    ("a read waiting in the BIOS while a timer program peeks: the macro, then the key "
     "typed after", crlf("F1\ndir\n}\n"), "W", [F1, 0x1E61], [0x2064, 0x1769, 0x1372, ENTER,
                                                             0x1E61]),
]

# Beside other resident programs. TICKUSE.COM uses, on every timer tick,
# the given bytes of the stack it interrupts, as disk caches, mouse
# drivers and clocks do; programs wait for keys meanwhile, in the BIOS
# (KEYFEED /W), in DOS (/WD) and at a child shell's prompt, while macros
# play. What such a program may use with no player loaded (the first
# row shows it): 768 bytes beside reads in the BIOS and in DOS, 512 at a
# child shell's prompt (DOSBox's shell breaks at 768, DOSBox-X's too).
STACK_USES = [160, 256, 384, 512, 768]
STACK_MOST = 768
PROMPT_MOST = 512
F2 = 0x3C00
F11 = 0x8500
ESC = 0x011B
STACK_TEXT = b"zyx{|}~\r\n"
# The prompt's macro: a command and exit, read by a child COMMAND.COM
# (DOSBox-X's shell reads one command line of a macro: there the command
# is a batch file that does both).
STACK_CLIENTS = {"dosbox": "echo ran>C:\\OUT\\%s.TXT\nexit\n",
                 "dosbox-x": "C:\\S\\%s\\RAN\n"}
DIFFERENCES["beside a timer program using the stack it interrupts"] = {
    "dosbox": "the child shell reads the macro's command and exit",
    "dosbox-x": "the child shell reads one command line of the macro: a batch file that "
                "writes the file and ends the child",
}


def stack_keys(dos, case):
    return crlf("F1\n" + STACK_TEXT.decode().replace("\r\n", "\n") + "}\nF2\n"
                + per_dos(dos, STACK_CLIENTS) % case + "}\n")


def largest_file():
    """The largest legal KEYS.TXT: 50 definitions whose texts, each with its
    NUL, fill the 16,384 bytes of text; printable lines of up to 60
    characters. Gives the text and the keys that play the macros, in the
    order of the definitions."""
    chars = bytes(c for c in range(0x20, 0x7F) if c != ord("}"))
    keys = ([("", "F%d" % n, 0x3A00 + (n << 8)) for n in range(1, 11)]
            + [("shift ", "F%d" % n, 0x5300 + (n << 8)) for n in range(1, 11)]
            + [("ctrl ", "F%d" % n, 0x5D00 + (n << 8)) for n in range(1, 11)]
            + [("alt ", "F%d" % n, 0x6700 + (n << 8)) for n in range(1, 11)]
            + [("ctrl ", c, SCAN[ord(c)] << 8 | (ord(c) - 0x60)) for c in "abcdefghij"])
    source, texts, n = b"", [], 0
    for number, (modifier, name, _) in enumerate(keys):
        size = 16384 // 50 + (1 if number < 16384 % 50 else 0)  # with its NUL
        text = b""
        while len(text) + 1 < size:
            length = min(60, size - 1 - len(text) - 2)
            line = bytes(chars[(n + k) % len(chars)] for k in range(length))
            n += length
            text += line + b"\r\n"
        texts.append(text)
        source += (modifier + name + "\n").encode() + text.replace(b"\r\n", b"\n") + b"}\n"
    assert sum(len(t) + 1 for t in texts) == 16384
    return crlf(source.decode()), [code for _, _, code in keys], texts


LARGEST_FILE, LARGEST_KEYS, LARGEST_TEXTS = largest_file()
LARGEST_PLAYED = [code for text in LARGEST_TEXTS for code in typed(text)]

# Ending or replacing a copy while a macro plays: the rest of the macro is
# dropped, its keystroke waiting in the buffer too; what was typed after
# it stays, in order. (name, KEYS.TXT, codes stuffed, reads before the
# KEYPLAY run, its arguments, keys stuffed after, what is read after.)
ABCDEF = crlf("F1\nabcdef\n}\n")
# The new file defines c, the keystroke that waited for the old copy, so
# that the new copy would play a macro if that keystroke were left.
NEW_FILE = crlf("F1\nnew\n}\nc\nC!\n}\n")
TYPED_AFTER = [0x1071, 0x1177, 0x1265, 0x1372, 0x1474, 0x1579, 0x1675, 0x1769, 0x186F,
               0x1970, 0x1E61, 0x1F73, 0x2064, 0x2166]
MID_MACRO_CASES = [
    ("/U in the middle of a macro: the rest of it dropped, the key typed after it kept",
     ABCDEF, [F1, 0x1071], 2, "/U", [], [0x1071]),
    ("a reload in the middle of a macro: the rest of it dropped, the key typed after it "
     "kept, the new file's macros", ABCDEF, [F1, 0x1071], 2, "C:\\U\\NEW\\KEYS.MAC", [F1],
     [0x1071] + typed(b"new\r\n")),
    ("/U in the middle of a macro played from its text, the buffer full behind it: "
     "every key typed after it kept, in order", ABCDEF, [F1] + TYPED_AFTER, 2, "/U", [],
     TYPED_AFTER),
]
# A macro typed at a child shell that reloads the player and goes on with
# another command line: the macro ends at the reload, so the line after it
# never runs; the exit typed after the macro, twice, ends the child once
# and is left once. The same from the macro's last command line, an
# unload.
RELOAD_AT_PROMPT = {
    "dosbox": "C:\\KEYPLAY.COM C:\\U\\NEW\\KEYS.MAC>C:\\OUT\\URP.OUT\n"
              "echo more>C:\\OUT\\MORE.TXT\nexit\n",
    "dosbox-x": "C:\\U\\RELOAD\necho more>C:\\OUT\\MORE.TXT\n",
}
RELOAD_BATCH = crlf("C:\\KEYPLAY.COM C:\\U\\NEW\\KEYS.MAC>C:\\OUT\\URP.OUT\nexit\n")
UNLOAD_AT_PROMPT = {
    "dosbox": "echo one>C:\\OUT\\ONE.TXT\nC:\\KEYPLAY.COM /U>C:\\OUT\\ULP.OUT\n",
    "dosbox-x": "C:\\U\\UNLOAD\n",
}
UNLOAD_BATCH = crlf("echo one>C:\\OUT\\ONE.TXT\nC:\\KEYPLAY.COM /U>C:\\OUT\\ULP.OUT\nexit\n")
EXIT_TYPED = typed(b"exit\r\n")
PROMPT_TYPED_AFTER = {"dosbox": EXIT_TYPED * 2, "dosbox-x": []}
PROMPT_LEFT = {"dosbox": EXIT_TYPED, "dosbox-x": []}
RELOAD_ROW = ("a macro that reloads the player at a shell's prompt and goes on: it ends at "
              "the reload, nothing of it left, the keys typed after it read")
UNLOAD_ROW = "a macro whose last command line unloads the player: unloaded, nothing left"
DIFFERENCES[RELOAD_ROW] = {
    "dosbox": "the child shell reads the reload, then the exit typed after the macro",
    "dosbox-x": "its shell reads one command line of a macro and drops what was typed "
                "ahead: the macro's line is a batch file that reloads and ends the child",
}
DIFFERENCES[UNLOAD_ROW] = {
    "dosbox": "the child shell reads the macro's two command lines, then the exit typed "
              "after it",
    "dosbox-x": "the macro's one command line is a batch file that does both and ends the "
                "child",
}

HOOKED = keyplay_cases.HOOKED
# Devices that open as files: reading them would never end (CON waits for
# the keyboard, AUX for the serial line, CLOCK$ gives the time for ever) or
# gives nothing (NUL). DOSBox's DOS has no CLOCK$, and DOSBox-X's (its
# WebAssembly build, with no serial or parallel port) none of CLOCK$, AUX,
# PRN, LPT1 and COM1: there the name is one of no file, which does not open.
DEVICES = [("N", "NUL"), ("A", "AUX"), ("P", "PRN"), ("L", "LPT1"), ("C", "COM1"),
           ("K", "CLOCK$")]
NO_SUCH_DEVICE = {"dosbox": {"CLOCK$"}, "dosbox-x": {"AUX", "PRN", "LPT1", "COM1", "CLOCK$"}}
for _device in ("AUX", "PRN", "LPT1", "COM1", "CLOCK$"):
    _absent = {dos: "no such device: the name opens no file" if _device in absent
               else "the device opens, and is refused"
               for dos, absent in NO_SUCH_DEVICE.items()}
    DIFFERENCES["the device %s, nothing loaded: refused" % _device] = _absent
    DIFFERENCES["the device %s while loaded: refused, keys unchanged" % _device] = _absent
# Keys left in the BIOS buffer for a read of CON, so that a player that
# reads it gets a line and an end of file instead of waiting: Ctrl-Z, Enter.
CON_KEYS = [0x2C1A, 0x1C0D]

BAD_MAC = bytes.fromhex("34 12 00 00 00 00 00")
# A sound layout whose text has a line feed without a carriage return.
BARE_LF_MAC = bytes.fromhex("00 3B 00 00 00 00") + b"a\nb\r\n\x00"

# The lifecycle's files, each compiled in a directory of its own.
SMALL = crlf("F1\nsmall\n}\n")
BIGGER = crlf("F1\nbigger\n}\nF2\n" + "x" * 60 + "\n}\n")
CLIENT = crlf("F1\necho ran>C:\\OUT\\CLIENT.TXT\nexit\n}\n")
# A text holding a Ctrl-C, read through INT 21h 08h.
CTRL_C_TEXT = b"x\x03y\r\n"
CTRL_C = b"F1\r\n" + CTRL_C_TEXT + b"}\r\n"
# What the program reads, and what a read after it gets: in DOSBox, 08h
# gives the Ctrl-C as a character; in DOSBox-X it breaks the program off
# (INT 23h), the rest of the macro goes to the next program that reads,
# and the F11 that came after the macro is dropped by the shell.
CTRL_C_READ = {"dosbox": typed(CTRL_C_TEXT), "dosbox-x": None}
CTRL_C_LEFT = {"dosbox": [], "dosbox-x": typed(b"y\r\n")}
DIFFERENCES["a Ctrl-C that a macro types, read through INT 21h 08h"] = {
    "dosbox": "08h gives the Ctrl-C as a character, and the program reads the whole macro",
    "dosbox-x": "the Ctrl-C breaks the program off; the rest of the macro comes to the "
                "next program that reads",
}
# For a shell that reads nothing more once it has read a command line: the
# macro types one, that of a batch file doing both.
CLIENT_BATCH = crlf("echo ran>C:\\OUT\\CLIENT.TXT\nexit\n")
CLIENTS = {"dosbox": CLIENT, "dosbox-x": crlf("F1\nC:\\R\\CLIENT\\RAN\n}\n")}
CLIENT_LEFT = {"dosbox": b"exit\r\n", "dosbox-x": b""}
# The longest name a file has on a local drive: the drive, a directory path
# of 64 characters and an 8.3 name, 79 characters. The copy keeps it whole.
DEEP_DIRS = ["LONGDIR%d" % n for n in range(1, 7)] + ["LONGDI7.8"]
DEEP_NAME = "C:\\" + "\\".join(DEEP_DIRS + ["LONGNAME.MAC"])
assert len(DEEP_NAME) == 79
DEEP_MAC = bytes.fromhex("00 3B 00 00 00 00") + b"deep\r\n\x00"
SCREEN_WIDTH = 79


# DOSBox-X's WebAssembly build dies now and then when its shell's LH runs a
# program while a resident program is in memory; there RUNCASE loads the
# player high as LOADHIGH does (/H), or with conventional memory full (/U).
LOADED_HIGH = {
    "dosbox": "the shell's LH and LOADHIGH",
    "dosbox-x": "RUNCASE loads it high as LOADHIGH does (the upper memory linked, the "
                "strategy high first, both put back after): this emulator dies now and then "
                "when its shell's LH runs a program while one is resident",
}
LH_ROW = "LH KEYPLAY: the copy in upper memory, free conventional memory unchanged"
LOADHIGH_ROW = "LOADHIGH KEYPLAY, then /U"
FILLED_ROW = ("a copy that DOS put in upper memory, hooked over: neither unload nor reload; "
              "then unloaded")
DIFFERENCES[LH_ROW] = DIFFERENCES[LOADHIGH_ROW] = LOADED_HIGH
DIFFERENCES[FILLED_ROW] = {
    "dosbox": "a resident program holds the conventional memory; the shell's LH",
    "dosbox-x": "RUNCASE holds the conventional memory and loads it high (/U), as above",
}


def load_high(shell, prefix, arguments, dos):
    """A load high: by the shell's command in DOSBox, by RUNCASE in DOSBox-X."""
    if dos == "dosbox-x":
        return ["C:\\RUNCASE.COM /H C:\\OUT\\%s C:\\KEYPLAY.COM %s" % (prefix, arguments)]
    return ["%s C:\\KEYPLAY.COM %s>C:\\OUT\\%s.OUT" % (shell, arguments, prefix)]


def run(prefix, arguments):
    return "C:\\RUNCASE.COM C:\\OUT\\%s C:\\KEYPLAY.COM %s" % (prefix, arguments)


def feed(mode, name, codes=()):
    return "C:\\KEYFEED.COM /%s C:\\OUT\\%s %s" % (mode, name, " ".join("%04X" % c for c in codes))


def load(prefix, arguments=""):
    """A load straight from the shell, so that nothing of another program
    lies in memory around it; its status is written only when it is not 0."""
    return ["C:\\KEYPLAY.COM %s>C:\\OUT\\%s.OUT" % (arguments, prefix),
            "IF ERRORLEVEL 1 ECHO failed>C:\\OUT\\%s.ST" % prefix,
            feed("M", prefix + ".MEM")]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def commands(host_dir, dos="dosbox"):
    """Writes the cases' files under host_dir (drive C:) and a batch file of
    the commands that run them (DOSBox's own start-up commands have room for
    few); returns the command that calls it."""
    write(os.path.join(host_dir, "PLAYER.BAT"), "".join(
        line + "\r\n" for line in case_commands(host_dir, dos)).encode("latin-1"))
    return ["CALL C:\\PLAYER.BAT"]


def case_commands(host_dir, dos):
    lines = ["c:", feed("M", "BASE.MEM")] + beside_commands(host_dir, dos)
    for number, (name, keys_txt, stuffed, _) in enumerate(PLAY_CASES, 1):
        case = "P%02d" % number
        write(os.path.join(host_dir, "P", case, "KEYS.TXT"), keys_txt)
        lines += ["cd \\P\\%s" % case, "C:\\RUNCASE.COM C:\\OUT\\%sC C:\\KEYCOMP.COM" % case]
        lines += load(case + "L")
        lines += [feed("B", case + ".B", stuffed), feed("E", case + ".E", stuffed),
                  feed("D", case + ".D", stuffed), feed("R", case + ".R", stuffed),
                  feed("J", case + ".J"),
                  run(case + "U", "/U"), feed("M", case + "U.MEM")]
    write(os.path.join(host_dir, "R", "CLIENT", "RAN.BAT"), CLIENT_BATCH)
    for number, (name, keys_txt, mode, codes, _) in enumerate(CONSOLE_CASES, 1):
        case = "Q%02d" % number
        write(os.path.join(host_dir, "Q", case, "KEYS.TXT"), keys_txt)
        lines += ["cd \\Q\\%s" % case, "C:\\RUNCASE.COM C:\\OUT\\%sC C:\\KEYCOMP.COM" % case]
        lines += load(case + "L")
        if mode == "W":
            # The timer program hooks the tick after the player: the
            # player cannot be unloaded until it is gone.
            lines += ["C:\\KEYFEED.COM /T", feed(mode, case + ".K", codes),
                      run(case + "H", "/U"), "C:\\KEYFEED.COM /Y"]
        else:
            lines.append(feed(mode, case + ".K", codes))
        lines += [run(case + "U", "/U"), feed("M", case + "U.MEM")]
    lines += emptied_commands(dos) + pressed_commands(host_dir, dos)
    for name, keys_txt in (("SMALL", SMALL), ("BIGGER", BIGGER),
                           ("CLIENT", per_dos(dos, CLIENTS)), ("CTRLC", CTRL_C)):
        write(os.path.join(host_dir, "R", name, "KEYS.TXT"), keys_txt)
        lines += ["cd \\R\\%s" % name, "C:\\RUNCASE.COM C:\\OUT\\%sC C:\\KEYCOMP.COM" % name[:5]]
    write(os.path.join(host_dir, "R", "BAD.MAC"), BAD_MAC)
    write(os.path.join(host_dir, "R", "BARELF.MAC"), BARE_LF_MAC)
    small, bigger = "\\R\\SMALL\\KEYS.MAC", "\\R\\BIGGER\\KEYS.MAC"
    lines += table_commands(host_dir)
    lines += ["cd \\R"]
    lines += [run("DEV%s0" % letter, device) for letter, device in DEVICES]
    # Load and reload, back and forth: no memory lost.
    for i, path in enumerate([small, bigger, small, bigger, small]):
        lines += load("RL%d" % i, path)
    lines += [run("DAMAGED", "BAD.MAC"), run("BARELF", "BARELF.MAC")]
    # Less memory than KEYPLAY.COM itself needs, while loaded: the start's
    # message, and the copy as it was (RELOAD.B below).
    lines.append("C:\\RUNCASE.COM /S C:\\OUT\\SHORT C:\\KEYPLAY.COM /U")
    lines += [run("DEV%s1" % letter, device) for letter, device in DEVICES]
    # /S from another directory than the file's.
    lines += ["cd \\", run("STATL", "/s"), "cd \\R", feed("M", "DAMAGED.MEM"),
              feed("B", "RELOAD.B", [F1])]
    # Another program hooks the keyboard after the player.
    lines += ["C:\\KEYFEED.COM /H", run("HOOKU", "/U"), run("HOOKL", bigger), run("HOOKS", "/S"),
              feed("B", "HOOKED.B", [F1]), "C:\\KEYFEED.COM /X", run("AFTERU", "/u"),
              feed("M", "AFTER.MEM"), feed("B", "AFTER.B", [F1])]
    # A child COMMAND.COM reads a macro that types a command and exit; the
    # same keys typed after it are left over if it works, and end the
    # child if it does not.
    lines += load("CL", "\\R\\CLIENT\\KEYS.MAC")
    lines += ["C:\\KEYFEED.COM /S %04X 1265 2D78 1769 1474 1C0D" % F1, "COMMAND",
              feed("B", "CLIENT.B"), run("CLIENTU", "/U")]
    # A macro that types a Ctrl-C to a program reading with 08h; what is
    # left of it is read after.
    lines += load("CC", "\\R\\CTRLC\\KEYS.MAC")
    lines += [feed("D", "CTRLC.D", [F1]), feed("B", "CTRLC.B"), run("CCU", "/U")]
    # A file under the longest name DOS gives one: loaded, /S, played,
    # unloaded.
    write(os.path.join(host_dir, *DEEP_DIRS, "LONGNAME.MAC"), DEEP_MAC)
    lines += load("DEEP", DEEP_NAME)
    lines += [run("DEEPS", "/S"), feed("B", "DEEP.B", [F1]), run("DEEPU", "/U"),
              feed("M", "DEEPU.MEM")]
    # Upper memory: the shell's LH and LOADHIGH (load_high); a reload from a plain
    # command line; a high copy hooked over, found with the upper memory
    # not linked; unloads.
    lines += ["cd \\R", feed("N", "LH0.MEM")]
    lines += load_high("LH", "LH1", small, dos)
    lines += [feed("N", "LH1.MEM"), feed("B", "LH1.B", [F1]),
              "C:\\KEYPLAY.COM %s>C:\\OUT\\LH2.OUT" % bigger, feed("N", "LH2.MEM"),
              feed("B", "LH2.B", [F1]),
              "C:\\KEYFEED.COM /H", run("LHHU", "/U"), run("LHHL", small), "C:\\KEYFEED.COM /X",
              run("LHU", "/U"), feed("N", "LH3.MEM")]
    lines += load_high("LOADHIGH", "LH4", small, dos)
    lines += [feed("N", "LH4.MEM"), run("LHU2", "/U"), feed("N", "LH5.MEM")]
    # A copy that DOS itself put in upper memory, conventional memory being
    # full, then hooked over.
    lines.append(feed("N", "UF0.MEM"))
    if dos == "dosbox-x":
        lines.append("C:\\RUNCASE.COM /U C:\\OUT\\UF1 C:\\KEYPLAY.COM %s" % small)
    else:
        lines += [feed("G", "FILL.SEG"), "LH C:\\KEYPLAY.COM %s>C:\\OUT\\UF1.OUT" % small,
                  "LH C:\\KEYFEED.COM /Z C:\\OUT\\FILL.SEG"]
    lines += [feed("N", "UF1.MEM"),
              "C:\\KEYFEED.COM /H", run("UFHU", "/U"), run("UFHL", small), "C:\\KEYFEED.COM /X",
              run("UFU", "/U"), feed("N", "UF2.MEM")]
    # CON last: a player that reads it waits for the keyboard, and should the
    # keys left for it not end the read, the run ends at its time limit.
    lines += ["C:\\KEYFEED.COM /S %s" % " ".join("%04X" % c for c in CON_KEYS),
              run("CON0", "CON"), feed("B", "CON0.B")]
    lines += load("CONL", small)
    lines += ["C:\\KEYFEED.COM /S %s" % " ".join("%04X" % c for c in CON_KEYS),
              run("CON1", "con"), feed("B", "CON1.B"), feed("B", "CONL.B", [F1]),
              run("CONU", "/U")]
    return lines



# The rows of the player's case table that a DOS command line can give,
# each from a directory of its own holding its file; a copy loaded from
# C:\\T\\OLD.MAC before it when the row finds one, hooked over by KEYFEED
# /H when the row says so, and unloaded after it (which shows that it was
# still there). The rows' calls of the resident services are the in-memory
# runner's to check.
TABLE = [case for case in keyplay_cases.CASES if not case.memory_only]


def table_commands(host_dir):
    write(os.path.join(host_dir, "T", "OLD.MAC"), keyplay_cases.ONE_MACRO)
    lines = []
    for number, case in enumerate(TABLE, 1):
        prefix = "T%02d" % number
        directory = os.path.join(host_dir, "T", prefix)
        os.makedirs(directory, exist_ok=True)
        if case.file is not None and case.opened():
            write(os.path.join(directory, *case.opened().split("\\")), case.file)
        lines.append("cd \\T\\%s" % prefix)
        if case.state != keyplay_cases.NONE:
            lines += ["C:\\KEYPLAY.COM C:\\T\\OLD.MAC>C:\\OUT\\%sL.OUT" % prefix]
        if case.state == keyplay_cases.HOOKED_OVER:
            lines.append("C:\\KEYFEED.COM /H")
        lines.append(run(prefix, case.arguments))
        if case.state == keyplay_cases.HOOKED_OVER:
            lines.append("C:\\KEYFEED.COM /X")
        if case.state != keyplay_cases.NONE:
            lines.append(run(prefix + "U", "/U"))
        lines.append(feed("M", prefix + ".MEM"))
    return lines


def check_table(out_dir, report, loads):
    for number, case in enumerate(TABLE, 1):
        prefix = "T%02d" % number
        problems = expect_run(out_dir, prefix, case.status, case.stdout, case.stderr)
        if case.state != keyplay_cases.NONE:
            problems += expect_run(out_dir, prefix + "U", 0, "keyplay: unloaded\n")
        problems += loads.expect_back(prefix + ".MEM")
        report.check("table: " + case.name, problems)


def beside_commands(host_dir, dos):
    """The player beside a timer program that uses the stack it
    interrupts, and ended or replaced while a macro plays."""
    exit_keys = " ".join("%04X" % c for c in EXIT_TYPED)
    lines = ["C:\\TICKUSE.COM %d %s" % (PROMPT_MOST, exit_keys), "COMMAND", "C:\\TICKUSE.COM /U",
             "C:\\TICKUSE.COM %d" % STACK_MOST, feed("W", "S00.W", [F1, 0x1E61]),
             feed("WD", "S00.V", [F1, 0x1E61]), "C:\\TICKUSE.COM /U", feed("B", "S00.B")]
    for number, size in enumerate(STACK_USES, 1):
        case = "S%02d" % number
        write(os.path.join(host_dir, "S", case, "KEYS.TXT"), stack_keys(dos, case))
        write(os.path.join(host_dir, "S", case, "RAN.BAT"),
              crlf("echo ran>C:\\OUT\\%s.TXT\nexit\n" % case))
        lines += ["cd \\S\\%s" % case, "C:\\RUNCASE.COM C:\\OUT\\%sC C:\\KEYCOMP.COM" % case]
        lines += load(case + "L")
        if size <= PROMPT_MOST:
            lines += ["C:\\TICKUSE.COM %d %04X" % (size, F2), "COMMAND"]
        else:
            lines += ["C:\\TICKUSE.COM %d" % size]
        lines += [feed("W", case + ".W", [F1, 0x1E61]), feed("WD", case + ".V", [F1, 0x1E61]),
                  "C:\\TICKUSE.COM /U", run(case + "U", "/U"), feed("M", case + "U.MEM")]
    write(os.path.join(host_dir, "S", "BIG", "KEYS.TXT"), LARGEST_FILE)
    # More codes than a command line holds; Esc (no text types it) ends the
    # reads of INT 16h 00h, which gives no F11.
    write(os.path.join(host_dir, "S", "BIG", "W.KEY"), struct.pack("<51H", *LARGEST_KEYS, ESC))
    write(os.path.join(host_dir, "S", "BIG", "V.KEY"), struct.pack("<50H", *LARGEST_KEYS))
    lines += ["cd \\S\\BIG", "C:\\RUNCASE.COM C:\\OUT\\BIGC C:\\KEYCOMP.COM"]
    for where in ("LOW", "HIGH"):
        prefix = "B" + where[0]
        if where == "LOW":
            lines += load(prefix + "L", "C:\\S\\BIG\\KEYS.MAC")
        else:
            lines += load_high("LH", prefix + "L", "C:\\S\\BIG\\KEYS.MAC", dos)
            lines.append(feed("N", prefix + "L.UMB"))
        lines += ["C:\\TICKUSE.COM %d" % STACK_MOST,
                  "C:\\KEYFEED.COM /W C:\\OUT\\%s.W @C:\\S\\BIG\\W.KEY" % prefix,
                  "C:\\KEYFEED.COM /WD C:\\OUT\\%s.V @C:\\S\\BIG\\V.KEY" % prefix,
                  "C:\\TICKUSE.COM /U", run(prefix + "U", "/U"), feed("M", prefix + "U.MEM")]

    write(os.path.join(host_dir, "U", "NEW", "KEYS.TXT"), NEW_FILE)
    write(os.path.join(host_dir, "U", "MID", "KEYS.TXT"), ABCDEF)
    write(os.path.join(host_dir, "U", "RP", "KEYS.TXT"),
          crlf("F1\n" + per_dos(dos, RELOAD_AT_PROMPT) + "}\n"))
    write(os.path.join(host_dir, "U", "LP", "KEYS.TXT"),
          crlf("F1\n" + per_dos(dos, UNLOAD_AT_PROMPT) + "}\n"))
    write(os.path.join(host_dir, "U", "RELOAD.BAT"), RELOAD_BATCH)
    write(os.path.join(host_dir, "U", "UNLOAD.BAT"), UNLOAD_BATCH)
    for name in ("NEW", "MID", "RP", "LP"):
        lines += ["cd \\U\\%s" % name, "C:\\RUNCASE.COM C:\\OUT\\U%sC C:\\KEYCOMP.COM" % name]
    lines.append("cd \\U")
    for number, (_, _, stuffed, reads, arguments, after, _) in enumerate(MID_MACRO_CASES, 1):
        case = "M%02d" % number
        lines += load(case + "L", "C:\\U\\MID\\KEYS.MAC")
        lines += ["C:\\KEYFEED.COM /O C:\\OUT\\%s.O %d %s"
                  % (case, reads, " ".join("%04X" % c for c in stuffed)),
                  run(case + "K", arguments), feed("B", case + ".B", after),
                  run(case + "U", "/U"), feed("M", case + "U.MEM")]
    typed_after = " ".join("%04X" % c for c in per_dos(dos, PROMPT_TYPED_AFTER))
    lines += load("RPL", "C:\\U\\RP\\KEYS.MAC")
    lines += ["C:\\KEYFEED.COM /S %04X %s" % (F1, typed_after), "COMMAND",
              feed("B", "RP.B"), run("RPS", "/S"), run("RPU", "/U"), feed("M", "RPU.MEM")]
    lines += load("LPL", "C:\\U\\LP\\KEYS.MAC")
    lines += ["C:\\KEYFEED.COM /S %04X %s" % (F1, typed_after), "COMMAND",
              feed("B", "LP.B"), run("LPS", "/S"), feed("M", "LPU.MEM")]
    return lines


# Programs empty the BIOS buffer themselves, writing its pointers, and the
# BIOS does on Ctrl-Break: while F1's macro abcdef plays and ab has been
# read, and while no macro plays. Each row has its control, the same steps
# with the macro's text typed ahead by hand and no player, and the player
# must give what the control gives: nothing of the macro after the flush
# or the break, and the key typed after it. (way, KEYFEED's letter)
EMPTY_WAYS = [("the tail set to the head", "T"), ("the head set to the tail", "H"),
              ("both set to the buffer's start", "S")]
MID_MAC = "C:\\U\\MID\\KEYS.MAC"
ABCDEF_TYPED = typed(b"abcdef\r\n")
TYPED_BEFORE = [0x2D78, 0x1579]  # x y, typed ahead while no macro plays
Z = 0x2C7A
# Ctrl-Break while a program reads, through DOS (INT 21h 01h) or the BIOS
# (INT 16h 00h): the program's reads, then what the next program reads.
BREAK_READS = [("INT 21h 01h", "D"), ("INT 16h 00h", "B")]
BREAK_ROW = "Ctrl-Break while a macro plays, a program reading through %s: the break, " \
            "nothing more of the macro, as when typed ahead by hand; while none plays, " \
            "what it gives without the player"
BREAK_PRESSED = {
    "dosbox": "the program does what an AT BIOS does on Ctrl-Break (the buffer emptied to "
              "its start, the break flag, INT 1Bh, 0000h stored): nothing presses DOSBox's "
              "keyboard from outside, and its keyboard controller takes no keyboard byte "
              "from a program",
    "dosbox-x": "Ctrl and Pause pressed on the emulated keyboard: its keyboard controller, "
                "INT 9 and the BIOS's own handling of the buffer",
}
for _read, _ in BREAK_READS:
    DIFFERENCES[BREAK_ROW % _read] = BREAK_PRESSED
# The stack a timer tick takes of the program it interrupts, besides what
# it takes without the player: the tick handler's three registers, its
# call of the look at the buffer, that look's three registers, and the
# deepest call it makes, two words (resident.S). INT 16h's is CALLER_STACK.
TICK_STACK = 18


def emptied_commands(dos):
    lines = ["cd \\U", feed("Q", "TICK0.Q")]
    for _, how in EMPTY_WAYS:
        prefix = "E" + how
        # The control: no player, the macro's text typed ahead by hand.
        lines += ["C:\\KEYFEED.COM /O C:\\OUT\\%sC.O 2 %s"
                  % (prefix, " ".join("%04X" % c for c in ABCDEF_TYPED)),
                  "C:\\KEYFEED.COM /F" + how, feed("B", prefix + "C.B", [Z]),
                  "C:\\KEYFEED.COM /S %s" % " ".join("%04X" % c for c in TYPED_BEFORE),
                  "C:\\KEYFEED.COM /F" + how, feed("B", prefix + "C.I", [Z])]
        lines += load(prefix + "L", MID_MAC)
        lines += ["C:\\KEYFEED.COM /O C:\\OUT\\%sP.O 2 %04X" % (prefix, F1),
                  "C:\\KEYFEED.COM /F" + how, feed("B", prefix + "P.B", [Z]),
                  "C:\\KEYFEED.COM /S %s" % " ".join("%04X" % c for c in TYPED_BEFORE),
                  "C:\\KEYFEED.COM /F" + how, feed("B", prefix + "P.I", [Z]),
                  run(prefix + "U", "/U"), feed("M", prefix + "U.MEM")]
    pressed = "K" if dos == "dosbox-x" else "P"
    for _, function in BREAK_READS:
        prefix = "K" + function
        ask = ["echo KEYFEED: press Ctrl-Break"] if pressed == "K" else []
        lines += ask + ["C:\\RUNCASE.COM C:\\OUT\\%sCR C:\\KEYFEED.COM /A%s%s C:\\OUT\\%sC.K %s"
                        % (prefix, function, pressed, prefix,
                           " ".join("%04X" % c for c in ABCDEF_TYPED)),
                        feed("B", prefix + "C.B")]
        lines += load(prefix + "L", MID_MAC)
        lines += ask + ["C:\\RUNCASE.COM C:\\OUT\\%sPR C:\\KEYFEED.COM /A%s%s C:\\OUT\\%sP.K %04X"
                        % (prefix, function, pressed, prefix, F1),
                        feed("B", prefix + "P.B")]
        # No macro plays: the same text typed ahead, the player loaded.
        lines += ask + ["C:\\RUNCASE.COM C:\\OUT\\%sIR C:\\KEYFEED.COM /A%s%s C:\\OUT\\%sI.K %s"
                        % (prefix, function, pressed, prefix,
                           " ".join("%04X" % c for c in ABCDEF_TYPED)),
                        feed("B", prefix + "I.B"),
                        run(prefix + "U", "/U"), feed("M", prefix + "U.MEM")]
    lines += load("TICKL", MID_MAC)
    lines += [feed("Q", "TICK1.Q"), feed("Q", "TICK2.Q", [F1]), run("TICKU", "/U"),
              feed("Q", "TICK3.Q"), feed("M", "TICKU.MEM")]
    return lines


def check_emptied(host_dir, out_dir, report, loads, dos):
    mid = read(os.path.join(host_dir, "U", "MID"), "KEYS.MAC")
    for way, how in EMPTY_WAYS:
        prefix = "E" + how
        # Before the flush, both read a and b (KEYFEED /O: the codes taken,
        # then the reads).
        problems = loads.expect(prefix + "L", MID_MAC, mid)
        for who, taken, name in (("control", len(ABCDEF_TYPED), "C"), ("player", 1, "P")):
            before = read(out_dir, prefix + name + ".O")
            if words(before or b"") != [taken] + ABCDEF_TYPED[:2]:
                problems.append("%s: read %r before the flush" % (who, before))
        problems += ["control: " + p for p in expect_bios(read(out_dir, prefix + "C.B"), [Z], [Z])]
        problems += expect_bios(read(out_dir, prefix + "P.B"), [Z], [Z])
        report.check("a program empties the buffer while a macro plays, %s: nothing more of "
                     "the macro, the key typed after it read, as when typed ahead by hand"
                     % way, problems)
        idle = (["control: " + p for p in expect_bios(read(out_dir, prefix + "C.I"), [Z], [Z])]
                + expect_bios(read(out_dir, prefix + "P.I"), [Z], [Z])
                + expect_run(out_dir, prefix + "U", 0, "keyplay: unloaded\n")
                + loads.expect_back(prefix + "U.MEM"))
        report.check("a program empties the buffer while no macro plays, %s: the keys typed "
                     "before it gone, the key typed after it read, as without the player" % way,
                     idle)
    for name, function in BREAK_READS:
        prefix = "K" + function
        control = read(out_dir, prefix + "C.K")
        player = read(out_dir, prefix + "P.K")
        first = b"ab" if function == "D" else struct.pack("<2H", *ABCDEF_TYPED[:2])
        problems = loads.expect(prefix + "L", MID_MAC, mid)
        if not (control or b"").startswith(first):
            problems.append("control: the program read %r" % control)
        if player != control:
            problems.append("the program read %r, typed ahead by hand %r" % (player, control))
        after = (read(out_dir, prefix + "P.B"), read(out_dir, prefix + "C.B"))
        if after[0] != after[1] or after[0] is None:
            problems.append("the next program read %r, typed ahead by hand %r" % after)
        if function == "B" and set(words(player or b"")[2:]) & set(ABCDEF_TYPED[2:]):
            problems.append("the rest of the macro came after the break: %r" % player)
        for kind, what in ((".K", "the program"), (".B", "the next program")):
            idle, by_hand = read(out_dir, prefix + "I" + kind), read(out_dir, prefix + "C" + kind)
            if idle != by_hand:
                problems.append("no macro playing: %s read %r, without the player %r"
                                % (what, idle, by_hand))
        problems += (expect_run(out_dir, prefix + "U", 0, "keyplay: unloaded\n")
                     + loads.expect_back(prefix + "U.MEM"))
        report.check(row(BREAK_ROW % name, dos), problems)
    ticks = [read(out_dir, "TICK%d.Q" % n) for n in range(4)]
    ticks = [words(t)[0] if t and len(t) == 2 else None for t in ticks]
    problems = loads.expect("TICKL", MID_MAC, mid)
    if None in ticks:
        problems.append("no measure: %s" % ticks)
    else:
        for n, when in ((1, "idle"), (2, "while a macro plays")):
            if ticks[n] - ticks[0] > TICK_STACK:
                problems.append("%s: a tick took %d bytes of the stack it interrupts, %d "
                                "without the player: more than %d besides"
                                % (when, ticks[n], ticks[0], TICK_STACK))
        if ticks[3] != ticks[0]:
            problems.append("after /U a tick took %d bytes, before the load %d"
                            % (ticks[3], ticks[0]))
        print("a timer tick: %d bytes of the stack it interrupts without the player, %d with it "
              "idle, %d while a macro plays, %d after /U (at most %d more)"
              % (ticks[0], ticks[1], ticks[2], ticks[3], TICK_STACK))
    report.check("a timer tick takes at most %d bytes more of the stack it interrupts than "
                 "without the player, idle and while a macro plays, and none after /U"
                 % TICK_STACK,
                 problems + expect_run(out_dir, "TICKU", 0, "keyplay: unloaded\n")
                 + loads.expect_back("TICKU.MEM"))


# Every keystroke KEYS.TXT can define, pressed on DOSBox-X's emulated
# keyboard (by its runner, tests/dos/dosbox-x/dosbox_x_run.js) while a
# program waits in the BIOS (INT 16h 00h), no player loaded: a keystroke the
# emulator keeps for itself never reaches the program. Nothing presses
# DOSBox's keyboard from outside, so the row is DOSBox-X's alone. The
# emulator's key codes (those of its keyboard mapping): a character key's is
# its character, upper case for a letter; Ins and Del are the keypad's (the
# table's codes with shift are theirs, Num Lock off).
EMULATOR_KEYS = {"Esc": 256, "Enter": 257, "tab": 258, "BackSpace": 259, "Space": 32,
                 "Ins": 320, "Del": 330}
EMULATOR_F1 = 290
EMULATOR_MODIFIERS = [[], [340], [341], [342]]  # none, left shift, left ctrl, left alt
PRESSED_FILE = "PRESSED.KEY"
PRESSED_ROW = "every keystroke KEYS.TXT can define, pressed on the emulated keyboard, reaches " \
              "a program reading INT 16h 00h with the keyboard's code: DOSBox-X keeps none " \
              "of them for itself"


def emulator_key(name):
    if name in EMULATOR_KEYS:
        return EMULATOR_KEYS[name]
    if name[0] == "F" and name[1:].isdigit():
        return EMULATOR_F1 + int(name[1:]) - 1
    return ord(name.upper())


def pressed_keystrokes():
    """(the keystroke as KEYS.TXT names it, the emulator's keys held for it,
    its code) for every keystroke with a code, in the table's order."""
    return [(keyboard_codes.MODIFIER_WORDS[column] + name,
             EMULATOR_MODIFIERS[column] + [emulator_key(name)], code)
            for column in range(4) for name, codes in keyboard_codes.KEYS
            for code in [codes[column]] if code]


def pressed_commands(host_dir, dos):
    if dos != "dosbox-x":
        return []
    keystrokes = pressed_keystrokes()
    write(os.path.join(host_dir, PRESSED_FILE),
          "".join(" ".join(map(str, keys)) + "\n" for _, keys, _ in keystrokes).encode())
    return ["echo KEYFEED: press " + PRESSED_FILE,
            "C:\\KEYFEED.COM /O C:\\OUT\\PRESSED.O %d" % len(keystrokes)]


def check_pressed(out_dir, report, dos):
    if dos != "dosbox-x":
        return
    keystrokes = pressed_keystrokes()
    got = words(read(out_dir, "PRESSED.O") or b"")
    problems = [] if got[:1] == [0] else ["KEYFEED read nothing: %r" % got]
    for i, (name, _, code) in enumerate(keystrokes):
        read_code = got[i + 1] if i + 1 < len(got) else None
        if read_code != code:
            problems.append("%s: read %s, not %04X" % (
                name, "nothing" if read_code is None else "%04X" % read_code, code))
            break
    report.check(PRESSED_ROW + " (%d keystrokes)" % len(keystrokes), problems)


def read(out_dir, name):
    path = os.path.join(out_dir, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def words(data):
    return list(struct.unpack("<%dH" % (len(data) // 2), data))


def console(text):
    return text.replace("\n", "\r\n").encode()


def expect_run(out_dir, prefix, status, stdout="", stderr=""):
    problems = []
    got = [read(out_dir, prefix + "." + kind) for kind in ("ST", "OUT", "ERR")]
    if None in got:
        return ["%s: RUNCASE.COM left no record: it did not run" % prefix]
    if int(got[0] or b"-1") != status:
        problems.append("%s: status %s, expected %d" % (prefix, got[0], status))
    if got[1] != console(stdout):
        problems.append("%s: stdout %r, expected %r" % (prefix, got[1], console(stdout)))
    if got[2] != console(stderr):
        problems.append("%s: stderr %r, expected %r" % (prefix, got[2], console(stderr)))
    return problems


def expect_device(out_dir, prefix, device, dos):
    """A device refused at once, or in a DOS that has no such device, not
    opened."""
    refused = "keyplay: %s: a device, not a file\n" % device
    problems = expect_run(out_dir, prefix, 1, "", refused)
    if problems and device in per_dos(dos, NO_SUCH_DEVICE):
        absent = expect_run(out_dir, prefix, 1, "", "keyplay: %s: cannot be opened\n" % device)
        return absent and problems
    return problems


def memory(out_dir, name):
    data = read(out_dir, name)
    return None if data is None or len(data) != 6 else words(data)


def expect_bios(data, stuffed, expected):
    if data is None:
        return ["no record"]
    got = words(data)
    want = [len(stuffed)] + [w for code in expected for w in (code, code, code)]
    if got != want:
        return ["read %s, expected %s (first word: keys taken; then peek, peek, read)"
                % (" ".join("%04X" % w for w in got[:40]),
                   " ".join("%04X" % w for w in want[:40]))]
    return []


def expect_dos(data, stuffed, expected):
    if expected is None:
        # The program was broken off before it wrote its record.
        return [] if data == b"" else ["DOS read %s, expected nothing" % data[:60].hex(" ")]
    want = struct.pack("<H", len(stuffed)) + dos_bytes(expected)
    if data != want:
        return ["DOS read %s, expected %s" % ((data or b"")[:60].hex(" "), want[:60].hex(" "))]
    return []


def expect_probed(data, stuffed, expected):
    """KEYFEED /R: for each keystroke a call of function 02h, a peek and a
    read, then a 02h and a peek that finds nothing; each call the registers
    that did not come back and the caller's stack it used, a read its
    keystroke after them. The registers of every call are checked, the
    stack of the peeks and reads against that of the 02h before them."""
    if data is None:
        return ["no record"]
    got = words(data)
    if len(got) < 5 or (len(got) - 5) % 7 or got[0] != len(stuffed):
        return ["probe record of %d words, %d keys taken" % (len(got), got[0] if got else -1)]
    problems, codes, calls = [], [], []
    for at in range(1, len(got) - 4, 7):
        calls += [("02h", got[at:at + 2]), ("peek", got[at + 2:at + 4]),
                  ("read", got[at + 4:at + 6])]
        codes.append(got[at + 6])
    calls += [("02h", got[-4:-2]), ("last peek", got[-2:])]
    if codes != expected:
        problems.append("read %s, expected %s" % (" ".join("%04X" % c for c in codes[:20]),
                                                  " ".join("%04X" % c for c in expected[:20])))
    bios = 0
    for n, (call, (changed, used)) in enumerate(calls):
        if changed:
            problems.append("%s %d: %s not kept" % (call, n // 3 + 1, ", ".join(
                name for bit, name in enumerate(REGISTERS) if changed >> bit & 1)))
        if call == "02h":
            bios = used
        elif used > CALLER_STACK + bios:
            problems.append("%s %d: %d bytes of the caller's stack, more than %d and the "
                            "BIOS's %d" % (call, n // 3 + 1, used, CALLER_STACK, bios))
    return problems[:6]


class Loads:
    """The drop in free memory of each load, against the first measure."""

    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.base = memory(out_dir, "BASE.MEM")
        self.sizes = []
        self.deep = None  # the bytes of the load under the longest name

    def expect(self, prefix, name, mac, replaced=None):
        """A load straight from the shell of `mac`, the bytes of its file,
        named `name` in full; `replaced` names the file of the copy it
        replaced."""
        problems = []
        # DOSBox's shell makes the file of a redirection even when the IF
        # is false; it is empty then.
        status = read(self.out_dir, prefix + ".ST")
        if status:
            problems.append("%s: exit status not 0" % prefix)
        after = memory(self.out_dir, prefix + ".MEM")
        if self.base is None or after is None or mac is None:
            return problems + ["%s: no measure of free memory, or no KEYS.MAC" % prefix]
        drop = (self.base[0] - after[0]) * 16
        resident = drop - len(mac)
        message = loaded(name, mac, resident)
        if replaced:
            message = "keyplay: replaced the copy loaded from %s\n" % replaced + message
        got = read(self.out_dir, prefix + ".OUT")
        if got != console(message):
            problems.append("%s: load message %r, expected %r (measured)" % (prefix, got,
                                                                               console(message)))
        if resident > TARGET_RESIDENT:
            problems.append("%s: %d bytes resident, more than %d" % (prefix, resident,
                                                                     TARGET_RESIDENT))
        if after[1:] == self.base[1:]:
            problems.append("%s: the INT 16h vector did not change" % prefix)
        self.sizes.append(resident)
        return problems

    def expect_back(self, name):
        after = memory(self.out_dir, name)
        if after != self.base:
            return ["%s: free memory and vector %s, before the load %s" % (name, after, self.base)]
        return []


def macro_count(mac):
    n = 0
    while mac[4 * n:4 * n + 2] != b"\0\0":
        n += 1
    return "1 macro" if n == 1 else "%d macros" % n


def wrap(text):
    """The lines of a message as the player breaks them: a line longer than
    the screen's width breaks at its last blank that fits, or, if none does,
    at its first blank after."""
    out = []
    for line in text.split("\n"):
        while len(line) > SCREEN_WIDTH:
            blank = line.rfind(" ", 0, SCREEN_WIDTH)
            if blank < 0:
                blank = line.find(" ", SCREEN_WIDTH, len(line) - 1)
            if blank < 0:
                break
            out.append(line[:blank])
            line = line[blank + 1:]
        out.append(line)
    return "\n".join(out)


def loaded(name, mac, resident):
    """What a load and /S say of a copy of `mac` loaded from `name`."""
    return wrap("keyplay: loaded %s: %s\n%d bytes resident and the file's %d bytes\n"
                % (name, macro_count(mac), resident, len(mac)))


def check(host_dir, out_dir, report, keyplay, dos="dosbox"):
    loads = Loads(out_dir)
    size = os.path.getsize(keyplay)
    report.check("KEYPLAY.COM is %d bytes, at most %d" % (size, KEYPLAY_LIMIT),
                 [] if size <= KEYPLAY_LIMIT else ["%d bytes" % size])
    for number, (name, _, stuffed, expected) in enumerate(PLAY_CASES, 1):
        case = "P%02d" % number
        mac = read(os.path.join(host_dir, "P", case), "KEYS.MAC")
        problems = expect_run(out_dir, case + "C", 0, "Processing complete!")
        problems += loads.expect(case + "L", "C:\\P\\%s\\KEYS.MAC" % case, mac)
        problems += ["INT 16h 01h/00h: " + p for p in
                     expect_bios(read(out_dir, case + ".B"), stuffed, expected)]
        problems += ["INT 16h 11h/10h: " + p for p in
                     expect_bios(read(out_dir, case + ".E"), stuffed, expected)]
        problems += expect_dos(read(out_dir, case + ".D"), stuffed, expected)
        problems += ["registers and stack: " + p for p in
                     expect_probed(read(out_dir, case + ".R"), stuffed, expected)]
        if read(out_dir, case + ".J") != b"\xff" * 5:
            problems.append("the resident copy keeps standard handles open: %r"
                            % read(out_dir, case + ".J"))
        problems += expect_run(out_dir, case + "U", 0, "keyplay: unloaded\n")
        problems += loads.expect_back(case + "U.MEM")
        report.check("play: " + row(name, dos), problems)

    hooked = HOOKED
    damaged = "keyplay: BAD.MAC: offset 0: unknown key code 0x1234\n"
    check_table(out_dir, report, loads)
    for letter, device in DEVICES:
        report.check(row("the device %s, nothing loaded: refused" % device, dos),
                     expect_device(out_dir, "DEV%s0" % letter, device, dos))

    small = read(os.path.join(host_dir, "R", "SMALL"), "KEYS.MAC")
    bigger = read(os.path.join(host_dir, "R", "BIGGER"), "KEYS.MAC")
    problems = []
    names = {id(small): "C:\\R\\SMALL\\KEYS.MAC", id(bigger): "C:\\R\\BIGGER\\KEYS.MAC"}
    before = None
    for i, mac in enumerate([small, bigger, small, bigger, small]):
        problems += loads.expect("RL%d" % i, names[id(mac)], mac, before)
        before = names[id(mac)]
    report.check("reload with another file, back and forth: no memory lost", problems)
    report.check("a damaged file while loaded: refused, keys unchanged",
                 expect_run(out_dir, "DAMAGED", 1, "", damaged)
                 + expect_run(out_dir, "BARELF", 1, "",
                              "keyplay: BARELF.MAC: offset 7: cannot be written as KEYS.TXT: "
                              "entry 1 (F1),\ntext line 1 holds a line feed without a carriage "
                              "return before it\n")
                 + (["free memory changed"] if memory(out_dir, "DAMAGED.MEM") !=
                    memory(out_dir, "RL4.MEM") else [])
                 + expect_bios(read(out_dir, "RELOAD.B"), [F1], typed(b"small\r\n")))
    report.check("too little memory for KEYPLAY.COM itself: its message, the copy unchanged",
                 expect_run(out_dir, "SHORT", 1, "", "keyplay: not enough memory\n")
                 + expect_bios(read(out_dir, "RELOAD.B"), [F1], typed(b"small\r\n")))
    for letter, device in DEVICES:
        report.check(row("the device %s while loaded: refused, keys unchanged" % device, dos),
                     expect_device(out_dir, "DEV%s1" % letter, device, dos)
                     + expect_bios(read(out_dir, "RELOAD.B"), [F1], typed(b"small\r\n")))
    small_loaded = loaded("C:\\R\\SMALL\\KEYS.MAC", small,
                          loads.sizes[-1] if loads.sizes else -1)
    report.check("/S from another directory: the file in full, its macros, its bytes",
                 expect_run(out_dir, "STATL", 0, small_loaded))
    report.check("another program hooked over the player: neither unload nor reload",
                 expect_run(out_dir, "HOOKU", 1, "", hooked)
                 + expect_run(out_dir, "HOOKL", 1, "", hooked)
                 + expect_run(out_dir, "HOOKS", 0, small_loaded +
                              "another program took the keyboard after keyplay\n")
                 + expect_bios(read(out_dir, "HOOKED.B"), [F1], typed(b"small\r\n")))
    report.check("unloaded once the other program is gone: keys and memory back",
                 expect_run(out_dir, "AFTERU", 0, "keyplay: unloaded\n")
                 + loads.expect_back("AFTER.MEM")
                 + expect_bios(read(out_dir, "AFTER.B"), [F1], [F1]))
    client = read(out_dir, "CLIENT.TXT")
    report.check(row("a child COMMAND.COM runs the command a macro types", dos),
                 loads.expect("CL", "C:\\R\\CLIENT\\KEYS.MAC",
                              read(os.path.join(host_dir, "R", "CLIENT"), "KEYS.MAC"))
                 + ([] if client == b"ran\r\n" else ["CLIENT.TXT %r" % client])
                 + expect_bios(read(out_dir, "CLIENT.B"), [], typed(per_dos(dos, CLIENT_LEFT)))
                 + expect_run(out_dir, "CLIENTU", 0, "keyplay: unloaded\n"))
    ctrl_c = read(os.path.join(host_dir, "R", "CTRLC"), "KEYS.MAC")
    report.check(row("a Ctrl-C that a macro types, read through INT 21h 08h", dos),
                 loads.expect("CC", "C:\\R\\CTRLC\\KEYS.MAC", ctrl_c)
                 + expect_dos(read(out_dir, "CTRLC.D"), [F1], per_dos(dos, CTRL_C_READ))
                 + expect_bios(read(out_dir, "CTRLC.B"), [], per_dos(dos, CTRL_C_LEFT))
                 + expect_run(out_dir, "CCU", 0, "keyplay: unloaded\n"))
    deep = read(host_dir, os.path.join(*DEEP_DIRS, "LONGNAME.MAC"))
    # Measured apart from the loads under the tests' short names.
    measured = len(loads.sizes)
    deep_problems = loads.expect("DEEP", DEEP_NAME, deep)
    if len(loads.sizes) > measured:
        loads.deep = loads.sizes.pop()
    report.check("a file under the longest name DOS gives: at most %d bytes resident, /S "
                 "names it in full" % TARGET_RESIDENT,
                 deep_problems
                 + expect_run(out_dir, "DEEPS", 0, loaded(DEEP_NAME, deep, loads.deep or -1))
                 + expect_bios(read(out_dir, "DEEP.B"), [F1], typed(b"deep\r\n"))
                 + expect_run(out_dir, "DEEPU", 0, "keyplay: unloaded\n")
                 + loads.expect_back("DEEPU.MEM"))
    con = "keyplay: CON: a device, not a file\n"
    # The keys left for a read of CON are still there: nothing read them.
    report.check("the device CON, nothing loaded: refused at once",
                 expect_run(out_dir, "CON0", 1, "", con)
                 + expect_bios(read(out_dir, "CON0.B"), [], CON_KEYS))
    report.check("the device CON while loaded: refused at once, keys unchanged",
                 loads.expect("CONL", "C:\\R\\SMALL\\KEYS.MAC", small)
                 + expect_run(out_dir, "CON1", 1, "", "keyplay: con: a device, not a file\n")
                 + expect_bios(read(out_dir, "CON1.B"), [], CON_KEYS)
                 + expect_bios(read(out_dir, "CONL.B"), [F1], typed(b"small\r\n"))
                 + expect_run(out_dir, "CONU", 0, "keyplay: unloaded\n"))
    check_console(host_dir, out_dir, report, loads, hooked)
    check_emptied(host_dir, out_dir, report, loads, dos)
    check_pressed(out_dir, report, dos)
    check_beside(host_dir, out_dir, report, loads, dos)
    check_upper(out_dir, report, hooked, dos)
    if loads.sizes:
        print("resident: %d to %d bytes besides KEYS.MAC with the tests' short names, %s with "
              "the longest name (target %d)"
              % (min(loads.sizes), max(loads.sizes),
                 "none measured" if loads.deep is None else loads.deep, TARGET_RESIDENT))



def expect_waited(data, expected):
    """KEYFEED /W: a first word 0, then the keystrokes read."""
    want = struct.pack("<%dH" % (len(expected) + 1), 0, *expected)
    if data == want:
        return []
    got = words(data or b"")
    at = next((i for i, (a, b) in enumerate(zip(got[1:], expected)) if a != b),
              min(len(got) - 1, len(expected)))
    return ["read %d keystrokes, expected %d; from keystroke %d: %s, expected %s"
            % (len(got) - 1, len(expected), at,
               " ".join("%04X" % w for w in got[1 + at:9 + at]),
               " ".join("%04X" % w for w in expected[at:at + 8]))]


def expect_waited_dos(data, expected):
    """KEYFEED /WD: a first word 0, then the bytes DOS read."""
    want = b"\0\0" + dos_bytes(expected)
    if data == want:
        return []
    got = data or b""
    at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    return ["DOS read %d bytes, expected %d; from byte %d: %s, expected %s"
            % (len(got), len(want), at, got[at:at + 12].hex(" "), want[at:at + 12].hex(" "))]


def loaded_line(name, mac, replaced=None):
    """The first lines of a load: the copy it replaced, the file loaded."""
    return ("keyplay: replaced the copy loaded from %s\n" % replaced if replaced else "") + \
        "keyplay: loaded %s: %s\n" % (name, macro_count(mac))


def says_loaded(out_dir, prefix, name, mac, replaced=None):
    """A run that loaded `mac` from `name`, replacing the copy loaded from
    `replaced` (its resident bytes not known here): status 0 and the load's
    first lines."""
    got = [read(out_dir, prefix + "." + kind) for kind in ("ST", "OUT")]
    if got[0] is None or int(got[0] or b"-1") != 0 or \
            not (got[1] or b"").startswith(console(loaded_line(name, mac, replaced))):
        return ["%s: status %s, stdout %r, expected a load of %s" % (prefix, got[0], got[1], name)]
    return []


def check_beside(host_dir, out_dir, report, loads, dos):
    played = typed(STACK_TEXT)
    report.check("no player: a timer program using %d bytes of the stack it interrupts a tick "
                 "beside reads waiting in INT 16h 00h and INT 21h 08h, %d at a child shell's "
                 "prompt: the keys as typed, every later program runs" % (STACK_MOST, PROMPT_MOST),
                 expect_waited(read(out_dir, "S00.W"), [F1, 0x1E61])
                 + expect_waited_dos(read(out_dir, "S00.V"), [F1, 0x1E61])
                 + expect_bios(read(out_dir, "S00.B"), [], []))
    for number, size in enumerate(STACK_USES, 1):
        case = "S%02d" % number
        mac = read(os.path.join(host_dir, "S", case), "KEYS.MAC")
        ran = read(out_dir, case + ".TXT")
        at_prompt = size <= PROMPT_MOST
        problems = (expect_run(out_dir, case + "C", 0, "Processing complete!")
                    + loads.expect(case + "L", "C:\\S\\%s\\KEYS.MAC" % case, mac)
                    + ([] if ran == b"ran\r\n" or not at_prompt
                       else ["at the prompt: %s.TXT %r" % (case, ran)])
                    + ["INT 16h 00h: " + p for p in
                       expect_waited(read(out_dir, case + ".W"), played + [0x1E61])]
                    + ["INT 21h 08h: " + p for p in
                       expect_waited_dos(read(out_dir, case + ".V"), played + [0x1E61])]
                    + expect_run(out_dir, case + "U", 0, "keyplay: unloaded\n")
                    + loads.expect_back(case + "U.MEM"))
        report.check(row("beside a timer program using the stack it interrupts", dos)
                     + ": %d bytes a tick, reads waiting %sin INT 16h 00h and in INT 21h 08h "
                     "get the macro whole" % (size, "at the prompt, " if at_prompt else ""),
                     problems)
    big = read(os.path.join(host_dir, "S", "BIG"), "KEYS.MAC")
    compiled = expect_run(out_dir, "BIGC", 0, "Processing complete!")
    for where in ("LOW", "HIGH"):
        prefix = "B" + where[0]
        if where == "LOW":
            problems = loads.expect(prefix + "L", "C:\\S\\BIG\\KEYS.MAC", big)
        else:
            umb = upper(out_dir, prefix + "L.UMB")
            problems = ([] if umb is not None and umb[3] >= 0xA000
                        else ["%s.UMB: %s, not a copy in upper memory" % (prefix, umb)])
        problems += (compiled
                     + ["INT 16h 00h: " + p for p in
                        expect_waited(read(out_dir, prefix + ".W"), LARGEST_PLAYED + [ESC])]
                     + ["INT 21h 08h: " + p for p in
                        expect_waited_dos(read(out_dir, prefix + ".V"), LARGEST_PLAYED)]
                     + expect_run(out_dir, prefix + "U", 0, "keyplay: unloaded\n")
                     + loads.expect_back(prefix + "U.MEM"))
        report.check("the largest legal file, the player loaded %s, beside a timer program "
                     "using %d bytes of the stack it interrupts: every macro whole through "
                     "INT 16h 00h and INT 21h 08h, reads waiting" % (where.lower(), STACK_MOST),
                     problems)

    new = read(os.path.join(host_dir, "U", "NEW"), "KEYS.MAC")
    mid = read(os.path.join(host_dir, "U", "MID"), "KEYS.MAC")
    compiled = []
    for name in ("NEW", "MID", "RP", "LP"):
        compiled += expect_run(out_dir, "U%sC" % name, 0, "Processing complete!")
    for number, (name, _, stuffed, reads, arguments, after, left) in \
            enumerate(MID_MACRO_CASES, 1):
        case = "M%02d" % number
        first = words(read(out_dir, case + ".O") or b"")
        want = [len(stuffed)] + typed(b"abcdef\r\n")[:reads]
        problems = compiled + loads.expect(case + "L", "C:\\U\\MID\\KEYS.MAC", mid)
        if first != want:
            problems.append("before: read %s, expected %s" % (
                " ".join("%04X" % w for w in first), " ".join("%04X" % w for w in want)))
        if arguments == "/U":
            problems += expect_run(out_dir, case + "K", 0, "keyplay: unloaded\n")
            problems += expect_bios(read(out_dir, case + ".B"), after, left)
            problems += expect_run(out_dir, case + "U", 1, "", "keyplay: not loaded\n")
        else:
            problems += says_loaded(out_dir, case + "K", arguments, new, "C:\\U\\MID\\KEYS.MAC")
            problems += expect_bios(read(out_dir, case + ".B"), after, left)
            problems += expect_run(out_dir, case + "U", 0, "keyplay: unloaded\n")
        problems += loads.expect_back(case + "U.MEM")
        report.check(name, problems)

    more = read(out_dir, "MORE.TXT")
    reloaded = read(out_dir, "URP.OUT") or b""
    report.check(row(RELOAD_ROW, dos),
                 compiled
                 + loads.expect("RPL", "C:\\U\\RP\\KEYS.MAC",
                                read(os.path.join(host_dir, "U", "RP"), "KEYS.MAC"))
                 + ([] if reloaded.startswith(console(loaded_line("C:\\U\\NEW\\KEYS.MAC", new,
                                                             "C:\\U\\RP\\KEYS.MAC")))
                    else ["the reload said %r" % reloaded])
                 + ([] if more is None else ["the line after the reload ran: MORE.TXT %r" % more])
                 + expect_bios(read(out_dir, "RP.B"), [], per_dos(dos, PROMPT_LEFT))
                 + says_loaded(out_dir, "RPS", "C:\\U\\NEW\\KEYS.MAC", new)
                 + expect_run(out_dir, "RPU", 0, "keyplay: unloaded\n")
                 + loads.expect_back("RPU.MEM"))
    one = read(out_dir, "ONE.TXT")
    report.check(row(UNLOAD_ROW, dos),
                 loads.expect("LPL", "C:\\U\\LP\\KEYS.MAC",
                              read(os.path.join(host_dir, "U", "LP"), "KEYS.MAC"))
                 + ([] if one == b"one\r\n" else ["ONE.TXT %r" % one])
                 + ([] if read(out_dir, "ULP.OUT") == b"keyplay: unloaded\r\n"
                    else ["the unload said %r" % read(out_dir, "ULP.OUT")])
                 + expect_bios(read(out_dir, "LP.B"), [], per_dos(dos, PROMPT_LEFT))
                 + expect_run(out_dir, "LPS", 1, "keyplay: not loaded\n")
                 + loads.expect_back("LPU.MEM"))


def check_console(host_dir, out_dir, report, loads, hooked):
    for number, (name, _, mode, codes, expected) in enumerate(CONSOLE_CASES, 1):
        case = "Q%02d" % number
        mac = read(os.path.join(host_dir, "Q", case), "KEYS.MAC")
        problems = expect_run(out_dir, case + "C", 0, "Processing complete!")
        problems += loads.expect(case + "L", "C:\\Q\\%s\\KEYS.MAC" % case, mac)
        got = read(out_dir, case + ".K")
        if mode in ("B", "E"):
            problems += expect_bios(got, codes, expected)
            want = got
        elif mode == "I":
            want = struct.pack("<%dH" % (len(expected) + 1), 1, *expected)
        elif mode == "W":
            want = struct.pack("<%dH" % (len(expected) + 1), 0, *expected)
            problems += expect_run(out_dir, case + "H", 1, "", hooked)
        else:
            if expected is None:
                expected = dos_bytes(typed(LARGEST) + STUFFED)
            want = struct.pack("<H", 1 if mode.endswith("S") else len(codes)) + expected
        if got != want:
            problems.append("read %s, expected %s" % (
                (got or b"")[:48].hex(" "), want[:48].hex(" ")))
            if got and want and len(got) > 48:
                at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                          min(len(got), len(want)))
                problems.append("%d bytes, expected %d; first difference at %d: %s, expected %s"
                                % (len(got), len(want), at, got[at:at + 16].hex(" "),
                                   want[at:at + 16].hex(" ")))
        problems += expect_run(out_dir, case + "U", 0, "keyplay: unloaded\n")
        problems += loads.expect_back(case + "U.MEM")
        report.check("console: " + name, problems)


def upper(out_dir, name):
    """KEYFEED /N: free conventional memory, the largest upper memory block,
    the INT 16h vector, the allocation strategy and the upper memory link."""
    data = read(out_dir, name)
    return None if data is None or len(data) != 12 else words(data)


def check_upper(out_dir, report, hooked, dos):
    before = upper(out_dir, "LH0.MEM")
    if before is None or before[1] == 0:
        report.check("upper memory: DOSBox gives some", ["LH0.MEM: %r" % before])
        return

    def loaded_high(name, out):
        after = upper(out_dir, name)
        problems = []
        if after is None:
            return ["%s: no measure" % name]
        if after[0] != before[0]:
            problems.append("%s: free conventional memory %d paragraphs, before %d"
                            % (name, after[0], before[0]))
        if after[1] >= before[1]:
            problems.append("%s: the largest upper memory block %d paragraphs, before %d"
                            % (name, after[1], before[1]))
        if after[3] < 0xA000:
            problems.append("%s: INT 16h at %04X:%04X, not in upper memory"
                            % (name, after[3], after[2]))
        if after[4:] != before[4:]:
            problems.append("%s: allocation strategy and link %s, before %s: not put back"
                            % (name, after[4:], before[4:]))
        if b"keyplay: loaded " not in (read(out_dir, out) or b""):
            problems.append("%s: %r" % (out, read(out_dir, out)))
        return problems

    def back(name):
        after = upper(out_dir, name)
        return [] if after == before else ["%s: %s, before the load %s" % (name, after, before)]

    report.check(row(LH_ROW, dos),
                 loaded_high("LH1.MEM", "LH1.OUT")
                 + expect_bios(read(out_dir, "LH1.B"), [F1], typed(b"small\r\n")))
    report.check("a reload of a copy in upper memory keeps it there",
                 loaded_high("LH2.MEM", "LH2.OUT")
                 + expect_bios(read(out_dir, "LH2.B"), [F1], typed(b"bigger\r\n")))
    report.check("a copy in upper memory hooked over, the upper memory not linked: "
                 "neither unload nor reload",
                 expect_run(out_dir, "LHHU", 1, "", hooked)
                 + expect_run(out_dir, "LHHL", 1, "", hooked))
    filled = upper(out_dir, "UF1.MEM")
    report.check(row(FILLED_ROW, dos),
                 (["UF1.MEM: %s, not a copy in upper memory" % filled]
                  if filled is None or filled[3] < 0xA000 else [])
                 + expect_run(out_dir, "UFHU", 1, "", hooked)
                 + expect_run(out_dir, "UFHL", 1, "", hooked)
                 + expect_run(out_dir, "UFU", 0, "keyplay: unloaded\n") + back("UF2.MEM"))
    report.check("/U gives the upper memory back",
                 expect_run(out_dir, "LHU", 0, "keyplay: unloaded\n") + back("LH3.MEM"))
    report.check(row(LOADHIGH_ROW, dos),
                 loaded_high("LH4.MEM", "LH4.OUT")
                 + expect_run(out_dir, "LHU2", 0, "keyplay: unloaded\n") + back("LH5.MEM"))
