"""A text file as DOS and Windows readers take it: CR LF line ends, ASCII,
no line wider than 79 characters, so that it reads whole on an 80-column
screen and in any editor.

usage: text_file.py INPUT OUTPUT
"""

import os
import sys

WIDTH = 79


def crlf_text(data, name):
    """The bytes of `data` with CR LF line ends; refuses a line wider than
    WIDTH or a byte beyond ASCII."""
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError as e:
        raise SystemExit("%s: %s: byte %d is not ASCII" % (sys.argv[0], name, e.start))
    lines = text.replace("\r\n", "\n").split("\n")
    if lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        if len(line) > WIDTH:
            raise SystemExit("%s: %s line %d has %d characters (at most %d)"
                             % (sys.argv[0], name, number, len(line), WIDTH))
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def main():
    source, output = sys.argv[1:3]
    with open(source, "rb") as f:
        data = crlf_text(f.read(), source)
    with open(output + ".new", "wb") as f:
        f.write(data)
    os.replace(output + ".new", output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
