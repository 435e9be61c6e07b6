// One compile of a KEYS.TXT and all that the page shows of it, as one
// result: keycomp's run (its message, status and KEYS.MAC), the hints, the
// line of the fault, the first definition of each keystroke, and the
// keys of the keyboard picture from the KEYS.MAC. The page calls it at
// once for a small text and through worker.mjs for a large one, so that
// no compile holds the page up.
import {findHints, keydumpJobs, runKeycomp, runKeydump} from "./programs.mjs";
import {asUtf8, decode} from "./cp437.mjs";

// The hints listed; beyond these the result counts them only.
export const HINT_LIMIT = 200;

function keycompOver(module, bytes) {
    let read = 0, written = null, parts = [];
    const files = {
        openInput: name => name === "KEYS.TXT" && (read = 0, true),
        readInput(size) {
            const got = bytes.subarray(read, read + size);
            read += got.length;
            return got;
        },
        closeInput() {},
        createOutput: () => (parts = [], true),
        writeOutput: part => (parts.push(part), true),
        commitOutput() {
            written = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
            let at = 0;
            for (const p of parts) {
                written.set(p, at);
                at += p.length;
            }
            return true;
        },
        discardOutput() {},
    };
    return {...runKeycomp(module, files), mac: written};
}

// The picture's keys for a KEYS.MAC that keydump takes: name, row, column,
// width, marks, and per modifier the code (0 for none) and the entry
// (null for no definition).
function keyboardOf(module, mac) {
    const dump = runKeydump(module, mac, "KEYS.MAC", keydumpJobs.keyboard);
    if (dump.status !== 0)
        return null;
    return decode(dump.stdout).split("\n").filter(Boolean).map(row => {
        const [name, line, x, width, marks, ...columns] = row.split("\t");
        const codes = columns.map(c => Number(c.split(" ")[0]));
        const entries = columns.map(c => (c.split(" ")[1] === "-" ? null : Number(c.split(" ")[1])));
        return {name, line: +line, x: +x, width: +width, marks, codes, entries};
    });
}

// The lines holding UTF-8 characters beyond ASCII, where the bytes are
// valid UTF-8: keycomp takes each byte as a character of code page 437.
function utf8Hints(bytes) {
    if (asUtf8(bytes) === null)
        return [];
    const hints = [];
    let line = 1, marked = 0;
    for (let at = 0; at < bytes.length; at++) {
        const b = bytes[at];
        if (b === 0x0a) {
            line++;
        } else if (b >= 0xc0 && marked !== line) {
            marked = line;
            hints.push({line, text: "this line is UTF-8 text (a character beyond ASCII is several bytes): " +
                "keycomp reads each byte as a character of code page 437"});
        }
    }
    return hints;
}

export function compileKeys(modules, bytes, lost = []) {
    const run = keycompOver(modules.keycomp, bytes);
    let hintCount = 0;
    const hints = [];
    const first = {};
    const found = findHints(modules.keycomp, bytes, lost, {
        hint(line, text) {
            if (hintCount++ < HINT_LIMIT)
                hints.push({line, text: decode(text())});
        },
        definition(line, code) {
            if (!(code in first))
                first[code] = line;
        },
    });
    for (const hint of utf8Hints(bytes)) {
        if (hintCount++ < HINT_LIMIT)
            hints.push(hint);
    }
    hints.sort((a, b) => a.line - b.line);
    const status = run.status;
    return {
        status,
        printed: decode(run.printed),
        line: status === 0 ? 0 : found.faultLine(run.reached),
        lines: found.lines,
        mac: status === 0 ? run.mac : null,
        hints,
        hintCount,
        utf8: hints.some(h => h.text.startsWith("this line is UTF-8")),
        definitions: first,
        keys: status === 0 ? keyboardOf(modules.keydump, run.mac) : null,
    };
}

export function dataUrl(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += 4096)
        binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 4096));
    return "data:application/octet-stream;base64," + btoa(binary);
}
