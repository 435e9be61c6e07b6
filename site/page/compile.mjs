// One compile of a KEYS.TXT and all that the page shows of it, as one
// result: keycomp's run (its message, status and KEYS.MAC), the hints, the
// line of the fault, the first definition of each keystroke, and the
// keys of the keyboard picture from the KEYS.MAC, each as the modules give
// it. The page calls it at once for a small text and through worker.mjs
// for a large one, so that no compile holds the page up; each keeps one
// instance of each module (programsOf) for all its compiles.
import {Program, findHints, keydumpJobs, runKeycomp, runKeydump} from "./programs.mjs";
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

// The Programs of the two compiled modules ({keycomp, keydump}).
export function programsOf(modules) {
    return {keycomp: new Program(modules.keycomp), keydump: new Program(modules.keydump)};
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
            hints.push({line, kind: "utf8", text: "this line is UTF-8 text (a character beyond ASCII is several bytes): " +
                "keycomp reads each byte as a character of code page 437"});
        }
    }
    return hints;
}

// Compiles `bytes` with `programs` (programsOf).
export function compileKeys(programs, bytes, lost = []) {
    const run = keycompOver(programs.keycomp, bytes);
    let hintCount = 0;
    const hints = [];
    const first = {};
    const found = findHints(programs.keycomp, bytes, lost, run.reached, {
        hint(line, kind, text) {
            if (hintCount++ < HINT_LIMIT)
                hints.push({line, kind, text: decode(text())});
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
    const keyboard = status === 0 ? runKeydump(programs.keydump, run.mac, "KEYS.MAC", keydumpJobs.keyboard).keyboard
        : null;
    return {
        status,
        printed: decode(run.printed),
        line: status === 0 ? 0 : found.faultLine,
        lines: found.lines,
        mac: status === 0 ? run.mac : null,
        hints,
        hintCount,
        utf8: hints.some(h => h.kind === "utf8"),
        definitions: first,
        keys: keyboard && keyboard.keys,
        texts: keyboard && keyboard.texts,
    };
}

export function dataUrl(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += 4096)
        binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 4096));
    return "data:application/octet-stream;base64," + btoa(binary);
}
