// Runs DOS commands in DOSBox-X (the WebAssembly build of the npm package
// `emulators`), headless, on a copy of a host folder as drive C:.
//
// usage: node dosbox_x_run.js DRIVE MARKER SECONDS COMMAND...
//
// Every file under DRIVE goes into a zip bundle, beside the bundle's
// .jsdos/dosbox.conf, whose start-up commands mount the bundle as C:, run
// the COMMANDs there and then write the file MARKER (a path under C:, a name
// nothing else writes). The DOS shell's `exit` does not end the emulator:
// the run is over when the marker appears. Then the drive's files are
// written back under DRIVE, which ends up holding what the drive held:
// new and changed files, and without those DOS deleted.
//
// Ctrl-Break on the emulated keyboard: each time the shell prints a line
// that is PRESS_BREAK alone (`echo KEYFEED: press Ctrl-Break`; the echo of
// the command line itself is longer), the runner waits PRESS_DELAY_MS, for
// the program of the next command line to start and wait for it, then
// presses the left Ctrl and Pause and lets both go, as a user does; the
// emulator's keyboard controller and the BIOS's INT 9 take it from there.
// (The console the runner sees is the shell's own output, not that of the
// programs it runs.)
//
// Keystrokes on the emulated keyboard: a line `KEYFEED: press NAME` (NAME
// a file under DRIVE) makes the runner wait PRESS_DELAY_MS as above, then
// press each keystroke of the file, one a line: the emulator's key codes,
// held down in order, each a few frames after the one before, and let go
// in the reverse order.
//
// Exit status: 0 the marker appeared and the files are back; 1 it did not
// appear within SECONDS (DRIVE is left as it was, the console's last lines
// are shown); 2 a usage or host error; 3 the emulator died (its WebAssembly
// build fails now and then), so that the caller may start the run again.

"use strict";

const fs = require("fs");
const path = require("path");

const OK = 0;
const TIMED_OUT = 1;
const USAGE = 2;
const DIED = 3;
const POLL_MS = 100;
const EXIT_WAIT_MS = 2000;
const CONSOLE_LINES = 40; // of the console shown when a run fails
const CONSOLE_TAIL = 512; // characters searched for the marker's command
const PRESS_BREAK = "KEYFEED: press Ctrl-Break";
const PRESS_FILE = "KEYFEED: press ";
// The emulator's key codes (those of its keyboard mapping).
const KEY_LEFT_CTRL = 341;
const KEY_PAUSE = 284;
const KEY_STEP_MS = 50;
const KEYSTROKE_STEP_MS = 20;
const PRESS_DELAY_MS = 1500;

const CONFIGURATION = [
    "[sdl]", "output=surface", "autolock=false",
    "[dosbox]", "machine=svga_s3", "memsize=16",
    "[cpu]", "core=auto", "cputype=auto", "cycles=max",
    "[mixer]", "nosound=true",
    "[speaker]", "pcspeaker=false", "tandy=off", "disney=false",
    "[midi]", "mpu401=none", "mididevice=none",
    "[sblaster]", "sbtype=none",
    "[gus]", "gus=false",
    "[serial]", "serial1=disabled", "serial2=disabled",
    "[dos]", "xms=true", "ems=true", "umb=true", "keyboardlayout=none",
    "[ipx]", "ipx=false",
];

function configuration(commands) {
    return [...CONFIGURATION, "[autoexec]", "mount c .", "c:", ...commands, ""].join("\r\n");
}

// A zip archive of stored (uncompressed) entries: [{name, data}], the names
// with forward slashes, a directory's name ending in "/".
const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) {
            c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        }
        table[n] = c >>> 0;
    }
    return table;
})();

function crc32(data) {
    let c = 0xFFFFFFFF;
    for (const byte of data) {
        c = CRC_TABLE[(c ^ byte) & 0xFF] ^ (c >>> 8);
    }
    return (c ^ 0xFFFFFFFF) >>> 0;
}

const ZIP_VERSION = 20;
const DOS_DATE_1980_01_01 = 0x0021;

function zip(entries) {
    const locals = [];
    const centrals = [];
    let offset = 0;
    for (const { name, data } of entries) {
        const nameBytes = Buffer.from(name, "latin1");
        const crc = crc32(data);
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034B50, 0);
        local.writeUInt16LE(ZIP_VERSION, 4);
        local.writeUInt16LE(DOS_DATE_1980_01_01, 12);
        local.writeUInt32LE(crc, 14);
        local.writeUInt32LE(data.length, 18);
        local.writeUInt32LE(data.length, 22);
        local.writeUInt16LE(nameBytes.length, 26);
        const central = Buffer.alloc(46);
        central.writeUInt32LE(0x02014B50, 0);
        central.writeUInt16LE(ZIP_VERSION, 4);
        central.writeUInt16LE(ZIP_VERSION, 6);
        central.writeUInt16LE(DOS_DATE_1980_01_01, 14);
        central.writeUInt32LE(crc, 16);
        central.writeUInt32LE(data.length, 20);
        central.writeUInt32LE(data.length, 24);
        central.writeUInt16LE(nameBytes.length, 28);
        central.writeUInt32LE(name.endsWith("/") ? 0x10 : 0, 38);
        central.writeUInt32LE(offset, 42);
        locals.push(local, nameBytes, data);
        centrals.push(central, nameBytes);
        offset += local.length + nameBytes.length + data.length;
    }
    const directory = Buffer.concat(centrals);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054B50, 0);
    end.writeUInt16LE(entries.length, 8);
    end.writeUInt16LE(entries.length, 10);
    end.writeUInt32LE(directory.length, 12);
    end.writeUInt32LE(offset, 16);
    return Buffer.concat([...locals, directory, end]);
}

// The files and directories under a host folder, as zip entries.
function collect(root, prefix = "") {
    const entries = [];
    for (const name of fs.readdirSync(path.join(root, prefix)).sort()) {
        const relative = prefix + name;
        const full = path.join(root, relative);
        if (fs.statSync(full).isDirectory()) {
            entries.push({ name: relative + "/", data: Buffer.alloc(0) });
            entries.push(...collect(root, relative + "/"));
        } else {
            entries.push({ name: relative, data: fs.readFileSync(full) });
        }
    }
    return entries;
}

// The files and directories of the emulator's drive, as paths below its
// root, a directory's ending in "/"; .jsdos left out.
function drivePaths(node, prefix = "") {
    const found = [];
    for (const child of node.nodes || []) {
        const relative = prefix + child.name;
        if (child.nodes === null) {
            found.push(relative);
        } else if (relative !== ".jsdos") {
            found.push(relative + "/", ...drivePaths(child, relative + "/"));
        }
    }
    return found;
}

// Removes what DOS deleted from the drive from the host folder: the files
// and directories whose paths are not in `kept`.
function prune(root, kept, prefix = "") {
    for (const name of fs.readdirSync(path.join(root, prefix))) {
        const relative = prefix + name;
        const full = path.join(root, relative);
        if (fs.statSync(full).isDirectory()) {
            if (kept.has(relative + "/")) {
                prune(root, kept, relative + "/");
            } else {
                fs.rmSync(full, { recursive: true });
            }
        } else if (!kept.has(relative)) {
            fs.unlinkSync(full);
        }
    }
}

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

// Ctrl down, Pause down, Pause up, Ctrl up, a few of the emulator's
// frames apart, PRESS_DELAY_MS from now.
async function pressCtrlBreak(ci) {
    await sleep(PRESS_DELAY_MS);
    const steps = [[KEY_LEFT_CTRL, true], [KEY_PAUSE, true], [KEY_PAUSE, false],
                   [KEY_LEFT_CTRL, false]];
    for (const [key, pressed] of steps) {
        ci.sendKeyEvent(key, pressed);
        await sleep(KEY_STEP_MS);
    }
}

// Each keystroke of a file under the drive, PRESS_DELAY_MS from now.
async function pressKeystrokes(ci, file) {
    const keystrokes = fs.readFileSync(file, "latin1").split(/\r?\n/).filter((line) => line)
        .map((line) => line.trim().split(/\s+/).map(Number));
    await sleep(PRESS_DELAY_MS);
    for (const keys of keystrokes) {
        for (const key of keys) {
            ci.sendKeyEvent(key, true);
            await sleep(KEYSTROKE_STEP_MS);
        }
        for (const key of [...keys].reverse()) {
            ci.sendKeyEvent(key, false);
            await sleep(KEYSTROKE_STEP_MS);
        }
    }
}

async function main(argv) {
    if (argv.length < 4) {
        process.stderr.write("usage: node dosbox_x_run.js DRIVE MARKER SECONDS COMMAND...\n");
        return USAGE;
    }
    const [drive, marker, seconds] = argv;
    const commands = argv.slice(3);
    const limitMs = Number(seconds) * 1000;
    if (!(limitMs > 0) || !fs.statSync(drive, { throwIfNoEntry: false })?.isDirectory()) {
        process.stderr.write("dosbox_x_run.js: DRIVE must be a folder and SECONDS a number\n");
        return USAGE;
    }

    let emulators;
    try {
        const entry = require.resolve("emulators");
        require(entry);
        emulators = global.emulators;
        emulators.pathPrefix = path.dirname(entry) + "/";
    } catch (e) {
        process.stderr.write("dosbox_x_run.js: the npm package emulators is not installed: "
                             + e.message + "\n");
        return USAGE;
    }

    // A WebAssembly fault inside the emulator comes up as an exception that
    // nothing catches, or as the emulator's end before the marker appears.
    let died = null;
    let ending = false; // the files are back: what the emulator does now counts for nothing
    const dies = (why) => { died = died || (ending ? null : why); };
    process.on("uncaughtException", (e) => dies(String(e && e.stack || e)));
    process.on("unhandledRejection", (e) => dies(String(e && e.stack || e)));

    const consoleLines = [];
    let consoleTail = "";
    const markerCommand = "echo done>C:\\" + marker.replace(/\//g, "\\");
    // Echoed even after a batch file's ECHO OFF, so that the console shows it.
    const conf = configuration([...commands, "echo on", markerCommand]);
    const bundle = zip([
        { name: ".jsdos/", data: Buffer.alloc(0) },
        { name: ".jsdos/dosbox.conf", data: Buffer.from(conf, "latin1") },
        ...collect(drive).filter((entry) => !entry.name.startsWith(".jsdos/")),
    ]);
    const started = Date.now();
    let ci;
    try {
        ci = await emulators.dosboxXNode(new Uint8Array(bundle));
    } catch (e) {
        process.stderr.write("dosbox_x_run.js: DOSBox-X died while starting: " + e + "\n");
        return DIED;
    }
    let pressLine = "";
    ci.events().onStdout((text) => {
        const lines = (pressLine + text).split(/\r?\n/);
        pressLine = lines.pop();
        for (const line of lines) {
            if (line === PRESS_BREAK) {
                pressCtrlBreak(ci);
            } else if (line.startsWith(PRESS_FILE)) {
                pressKeystrokes(ci, path.join(drive, line.slice(PRESS_FILE.length)))
                    .catch((e) => dies(String(e)));
            }
        }
        consoleTail = (consoleTail + text).slice(-CONSOLE_TAIL);
        consoleLines.push(...text.split(/\r?\n/).filter((line) => line));
        consoleLines.splice(0, Math.max(0, consoleLines.length - CONSOLE_LINES));
    });
    ci.events().onExit(() => dies("the emulator ended before " + marker + " appeared"));
    ci.events().onMessage((type, message) => {
        if (type === "error" && /abort|RuntimeError|signature mismatch/i.test(String(message))) {
            dies(String(message));
        }
    });

    // Reading the emulator's files while a DOS program runs makes it die
    // soon after, so the drive is read only once the console has shown the
    // command that writes the marker, and DOS waits at the prompt.
    const wanted = marker.replace(/\\/g, "/").toUpperCase();
    let status = TIMED_OUT;
    let tree = null;
    while (Date.now() - started < limitMs && died === null) {
        await sleep(POLL_MS);
        if (!consoleTail.toUpperCase().includes(markerCommand.toUpperCase())) {
            continue;
        }
        try {
            tree = await ci.fsTree();
        } catch (e) {
            dies(String(e));
            break;
        }
        if (drivePaths(tree).some((name) => name.toUpperCase() === wanted)) {
            status = OK;
            break;
        }
    }
    if (died !== null) {
        process.stderr.write("DOSBox-X died after " + (Date.now() - started) + " ms: " + died
                             + "\nthe console's last lines:\n" + consoleLines.join("\n") + "\n");
        return DIED;
    }
    if (status === TIMED_OUT) {
        process.stderr.write("DOSBox-X: " + marker + " did not appear within " + seconds
                             + " seconds; the console's last lines:\n"
                             + consoleLines.join("\n") + "\n");
        return TIMED_OUT;
    }

    // A poll more lets DOS close the marker.
    await sleep(POLL_MS);
    const kept = drivePaths(await ci.fsTree());
    for (const name of kept) {
        const target = path.join(drive, ...name.split("/"));
        if (name.endsWith("/")) {
            fs.mkdirSync(target, { recursive: true });
        } else {
            fs.mkdirSync(path.dirname(target), { recursive: true });
            fs.writeFileSync(target, await ci.fsReadFile(name));
        }
    }
    prune(drive, new Set(kept));
    const took = Date.now() - started;
    ending = true;
    await Promise.race([ci.exit(), sleep(EXIT_WAIT_MS)]);
    process.stdout.write("DOSBox-X ran in " + took + " ms\n");
    return status;
}

main(process.argv.slice(2)).then(
    (status) => process.exit(status),
    (e) => {
        process.stderr.write("dosbox_x_run.js: " + (e && e.stack || e) + "\n");
        process.exit(DIED);
    });
