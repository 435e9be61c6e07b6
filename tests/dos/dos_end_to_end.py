"""Runs every end-to-end case against KEYCOMP.COM in DOSBox.

usage: dos_end_to_end.py [--dos dosbox-x] KEYCOMP.COM RUNCASE.COM
                         [KEYPLAY.COM KEYFEED.COM TICKUSE.COM]

The cases run on a FAT disk image, so that KEYS.MAC can carry the DOS
read-only attribute; mtools fills the image before the run and reads it
after. One DOSBox start runs the whole table: case N in D:\\K\\Cnnn, its
standard output, standard error and exit status recorded by RUNCASE.COM in
C:\\OUT, a directory of the host. Console text is compared with CR LF line
ends. With KEYPLAY.COM, KEYFEED.COM and TICKUSE.COM, the player's cases of
keyplay_dos.py follow in the same start. Without DOSBox or mtools the test
is skipped (exit status 77).

With --dos dosbox-x the same runs in DOSBox-X (dosbox_x.py): C: is a copy of
the host directory put in the emulator and read back after the run, the
disk image among its files; without Node or the npm package the test is
skipped too.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import dosbox_x
import end_to_end_cases as table
import keyplay_dos
from report import Report

SKIPPED = 77
MTOOLS = ["mformat", "mcopy", "mmd", "mattrib", "mdir"]
DOSBOX_TIMEOUT = 240  # seconds for the whole table; it takes a minute or so

# Cases only the DOS program has: memory as DOS gives it (RUNCASE.COM's
# flags), and files of the names the temporary file may take, which must
# stay as they are.
TEMPORARY = "KEYCOMP.$$%d"
MINE = {TEMPORARY % 0: b"mine\r\n"}
ALL_TEN = {TEMPORARY % i: b"mine %d\r\n" % i for i in range(10)}
ESC_MAC = bytes.fromhex("1B 01 00 00 00 00 00")
DOS_CASES = [
    (table.fails("memory short", table.crlf("F1\n}\n"), "Unable to allocate keystroke buffer"),
     ["/M"], {}),
    (table.fails("free memory beyond 64 KB", table.crlf("F1\n}\n"),
                 "Unable to allocate keystroke buffer"), ["/F"], {}),
    (table.fails("too little memory for the program itself", table.crlf("F1\n}\n"),
                 "Unable to allocate keystroke buffer"), ["/S"], {}),
    (table.ok("a file of the temporary name is kept", table.crlf("Esc\n}\n"), ESC_MAC,
              old_mac=table.OLD), [], MINE),
    (table.fails("every temporary name taken", table.crlf("Esc\n}\n"), "Write error on KEYS.MAC"),
     [], ALL_TEN),
]


def mtools(image, *args, check=True):
    done = subprocess.run([args[0], "-i", image, *args[1:]], capture_output=True,
                          env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    if check and done.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(args), done.stderr.decode(errors="replace")))
    return done


def put(image, scratch, data, path):
    source = os.path.join(scratch, "put")
    with open(source, "wb") as f:
        f.write(data)
    mtools(image, "mcopy", "-o", source, path)


def get(image, scratch, path):
    target = os.path.join(scratch, "get")
    if os.path.exists(target):
        os.remove(target)
    if mtools(image, "mcopy", "-n", path, target, check=False).returncode != 0:
        return None
    with open(target, "rb") as f:
        return f.read()


def entries(image, directory):
    """The names in a directory of the image; subdirectories end in /."""
    out = mtools(image, "mdir", "-b", directory).stdout.decode("latin-1")
    return [line.rstrip("\r").rsplit("/", 2)[-2] + "/" if line.endswith("/")
            else line.rstrip("\r").rsplit("/", 1)[-1] for line in out.splitlines() if line]


def set_up(image, scratch, number, case, flags, others):
    directory = "::K/C%03d" % number
    mtools(image, "mmd", directory)
    for name, data in others.items():
        put(image, scratch, data, directory + "/" + name)
    if case.keys_txt is not None:
        put(image, scratch, case.keys_txt, directory + "/KEYS.TXT")
    if case.mac_is_directory:
        mtools(image, "mmd", directory + "/KEYS.MAC")
    if case.old_mac is not None:
        put(image, scratch, case.old_mac, directory + "/KEYS.MAC")
        if case.mac_read_only:
            mtools(image, "mattrib", "+r", directory + "/KEYS.MAC")
    runner = "C:\\RUNCASE.COM %sC:\\OUT\\C%03d C:\\KEYCOMP.COM" % (
        "".join(f + " " for f in flags), number)
    return ["cd \\K\\C%03d" % number, " ".join([runner, *case.args])]


def console(text):
    return text.replace("\n", "\r\n").encode()


def recorded(out_dir, prefix):
    """What RUNCASE.COM recorded of a run under C:\\OUT\\prefix: standard
    output, standard error and exit status, by kind; or the kind whose
    file it did not leave."""
    record = {}
    for kind in ("OUT", "ERR", "ST"):
        path = os.path.join(out_dir, "%s.%s" % (prefix, kind))
        if not os.path.exists(path):
            return kind
        with open(path, "rb") as f:
            record[kind] = f.read()
    return record


def check(image, scratch, out_dir, number, case, others):
    directory = "::K/C%03d" % number
    record = recorded(out_dir, "C%03d" % number)
    if isinstance(record, str):
        return ["RUNCASE.COM left no %s file: the case did not run" % record]
    problems = []
    status = int(record["ST"] or b"-1")
    if status != case.status:
        problems.append("status %d, expected %d" % (status, case.status))
    if record["OUT"] != console(case.stdout):
        problems.append("stdout %r, expected %r" % (record["OUT"], console(case.stdout)))
    if record["ERR"] != console(case.stderr):
        problems.append("stderr %r, expected %r" % (record["ERR"], console(case.stderr)))
    names = entries(image, directory)
    expected = case.old_mac if case.keys_mac is table.UNCHANGED else case.keys_mac
    if case.mac_is_directory:
        if "KEYS.MAC/" not in names:
            problems.append("the directory KEYS.MAC is gone")
    elif expected is None:
        if "KEYS.MAC" in names:
            problems.append("KEYS.MAC exists")
    else:
        got = get(image, scratch, directory + "/KEYS.MAC")
        if got is None:
            problems.append("no KEYS.MAC")
        elif got != expected:
            problems.append("KEYS.MAC %s, expected %s" % (got[:64].hex(" "), expected[:64].hex(" ")))
    if case.keys_txt is not None and get(image, scratch, directory + "/KEYS.TXT") != case.keys_txt:
        problems.append("KEYS.TXT changed")
    for name, data in others.items():
        if get(image, scratch, directory + "/" + name) != data:
            problems.append("%s changed or gone" % name)
    left = sorted(set(names) - {"KEYS.TXT", "KEYS.MAC", "KEYS.MAC/", *others})
    if left:
        problems.append("left behind: %s" % left)
    return problems


def configuration(host_dir, image, commands, image_drive="d"):
    """DOSBox's configuration: host_dir as C:, the image (if any) as
    image_drive, the commands run from the drive of the last."""
    lines = [
        "[sdl]", "fullscreen=false", "output=surface",
        "[dosbox]", "machine=svga_s3", "memsize=16",
        "[dos]", "umb=true",
        "[cpu]", "core=auto", "cputype=auto", "cycles=max",
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false", "tandy=off",
        "[midi]", "mpu401=none", "mididevice=none",
        "[autoexec]",
        "mount c \"%s\"" % host_dir,
        *(["imgmount %s \"%s\" -t floppy" % (image_drive, image), image_drive + ":"]
          if image else ["c:"]),
        *commands,
        "exit",
    ]
    return "\n".join(lines) + "\n"


def run_dosbox(scratch, host_dir, image, commands, image_drive="d"):
    """Runs the commands in DOSBox; None, or what went wrong."""
    conf = os.path.join(scratch, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(configuration(host_dir, image, commands, image_drive))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=scratch)
    try:
        done = subprocess.run(["dosbox", "-conf", conf], cwd=scratch, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=DOSBOX_TIMEOUT)
    except subprocess.TimeoutExpired:
        return "DOSBox did not exit within %d seconds" % DOSBOX_TIMEOUT
    if done.returncode != 0:
        return "DOSBox exited with status %d:\n%s" % (done.returncode,
                                                     done.stderr.decode(errors="replace"))
    return None


def all_in_batch(host_dir, lines):
    """The lines as C:\\ALL.BAT, and the command that calls it: the emulator
    is given that one command, however many the lines."""
    with open(os.path.join(host_dir, "ALL.BAT"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("latin-1"))
    return "CALL C:\\ALL.BAT"


def run_dosbox_x(host_dir, image, commands):
    """Runs the commands in DOSBox-X from a batch file on C: (the image
    there too); None, or what went wrong."""
    lines = ["imgmount d %s -t floppy" % os.path.basename(image), "d:", *commands]
    return dosbox_x.run(host_dir, [all_in_batch(host_dir, lines)], DOSBOX_TIMEOUT)


def missing(dos):
    """Why the table cannot run in `dos` (dosbox or dosbox-x) here, or None."""
    if dos == "dosbox":
        tools = [tool for tool in ["dosbox", *MTOOLS] if shutil.which(tool) is None]
        if tools:
            return "not installed: %s (apt-get install dosbox mtools)" % ", ".join(tools)
        return None
    tools = [tool for tool in MTOOLS if shutil.which(tool) is None]
    if tools:
        return "not installed: %s (apt-get install mtools)" % ", ".join(tools)
    return dosbox_x.missing()


def main():
    arguments = sys.argv[1:]
    dos = "dosbox"
    if arguments[:1] == ["--dos"]:
        dos, arguments = arguments[1], arguments[2:]
    why = missing(dos)
    if why:
        print("SKIPPED: KEYCOMP.COM is not tested in %s: %s" % (keyplay_dos.NAMES[dos], why))
        return SKIPPED
    keycomp, runcase = (os.path.abspath(p) for p in arguments[0:2])
    player = [os.path.abspath(p) for p in arguments[2:5]]
    cases = [(case, [], {}) for case in table.CASES] + DOS_CASES

    scratch = tempfile.mkdtemp(prefix="keycomp-dos-")
    try:
        host_dir = os.path.join(scratch, "c")
        out_dir = os.path.join(host_dir, "OUT")
        os.makedirs(out_dir)
        shutil.copy(keycomp, os.path.join(host_dir, "KEYCOMP.COM"))
        shutil.copy(runcase, os.path.join(host_dir, "RUNCASE.COM"))
        for program in player:
            shutil.copy(program, os.path.join(host_dir, os.path.basename(program)))
        # DOSBox-X has only what is put in drive C:, the image too.
        image = os.path.join(host_dir if dos == "dosbox-x" else scratch, "CASES.IMG")
        mtools(image, "mformat", "-C", "-f", "2880", "::")
        mtools(image, "mmd", "::K")

        commands = []
        for number, (case, flags, others) in enumerate(cases, 1):
            commands += set_up(image, scratch, number, case, flags, others)
        if player:
            commands += keyplay_dos.commands(host_dir, dos)
        if dos == "dosbox":
            # DOSBox keeps only so much of its autoexec (4 KB), fewer lines
            # than the table's.
            failure = run_dosbox(scratch, host_dir, image, [all_in_batch(host_dir, commands)])
        else:
            failure = run_dosbox_x(host_dir, image, commands)
        if failure:
            print("FAIL " + failure)
            return 1

        report = Report()
        for number, (case, _, others) in enumerate(cases, 1):
            report.check(case.name, check(image, scratch, out_dir, number, case, others))
        if player:
            keyplay_dos.check(host_dir, out_dir, report, player[0], dos)
        return report.finish()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
