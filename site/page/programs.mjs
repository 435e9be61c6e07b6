// keycomp.wasm and keydump.wasm, run from JavaScript: in the page, over
// files it holds in memory, and under Node, over a directory. One instance
// of each module serves run after run (a Program): each run of the
// programs lays out its own state, and after a run that ends through the
// import exit the stack pointer goes back where it stood. A run that traps
// leaves the instance as it was at the trap: the next run gets a fresh one.

// The end of a run, thrown out of the module by the import exit.
class Exit {
    constructor(status) {
        this.status = status;
    }
}

function concat(parts) {
    const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
        all.set(p, at);
        at += p.length;
    }
    return all;
}

// The instances made so far, of every Program: the page's tests read it.
export let instantiations = 0;

// A compiled module and the one instance of it that runs take in turn. Its
// imports call the hooks of the run under way; `view` and `name` read its
// memory.
export class Program {
    constructor(module) {
        this.module = module;
        this.instance = null;
        this.hooks = null;
        this.imports = {env: {}};
        for (const {name} of WebAssembly.Module.imports(module))
            this.imports.env[name] = (...args) => this.hooks[name](...args);
    }

    // Calls `body` with the instance's exports while `hooks` (the console
    // into `out` and `err`, both as printed into `printed`, and any more)
    // serve its imports; gives what it gives, or the status of a run that
    // ended through exit.
    run(body, {out = [], err = [], printed = [], ...more} = {}) {
        if (this.instance === null) {
            this.instance = new WebAssembly.Instance(this.module, this.imports);
            instantiations++;
        }
        const exports = this.instance.exports;
        const stack = exports.__stack_pointer.value;
        this.hooks = Object.assign({
            print: (stream, at, length) => {
                const bytes = this.view(at, length).slice();
                (stream === 1 ? out : err).push(bytes);
                printed.push(bytes);
                return 1;
            },
            exit(status) {
                throw new Exit(status);
            },
        }, more);
        try {
            return body(exports);
        } catch (e) {
            if (!(e instanceof Exit)) {
                this.instance = null;
                throw e;
            }
            exports.__stack_pointer.value = stack;
            return e.status;
        } finally {
            this.hooks = null;
        }
    }

    view(at, length) {
        return new Uint8Array(this.instance.exports.memory.buffer, at, length);
    }

    // The NUL-ended name at `at`.
    name(at) {
        const all = new Uint8Array(this.instance.exports.memory.buffer);
        let end = at;
        while (all[end] !== 0)
            end++;
        return String.fromCharCode(...all.subarray(at, end));
    }
}

// Runs keycomp over `files`, which opens, reads and closes the input
// (openInput(name) true when it opened, readInput(size) the bytes read,
// empty at the end, null on an error, closeInput()) and makes the output
// (createOutput(name), writeOutput(bytes), commitOutput(): true on success;
// discardOutput()). Gives the exit status, what it printed on standard
// output and standard error and both as printed, and the line its reader
// had come to.
export function runKeycomp(program, files) {
    const out = [], err = [], printed = [];
    let reached = 0;
    const status = program.run(exports => {
        try {
            return exports.keycomp_run();
        } finally {
            reached = exports.keycomp_reached_line();
        }
    }, {
        out, err, printed,
        input_open: at => (files.openInput(program.name(at)) ? 1 : 0),
        input_read(at, size) {
            const got = files.readInput(size);
            if (got === null)
                return -1;
            program.view(at, got.length).set(got);
            return got.length;
        },
        input_close: () => files.closeInput(),
        output_create: at => (files.createOutput(program.name(at)) ? 1 : 0),
        output_write: (at, size) => (files.writeOutput(program.view(at, size).slice()) ? 1 : 0),
        output_commit: () => (files.commitOutput() ? 1 : 0),
        output_discard: () => files.discardOutput(),
    });
    return {status, stdout: concat(out), stderr: concat(err), printed: concat(printed), reached};
}

// Puts `bytes` into the memory of an instance after its own data, growing
// it as needed; the address.
function place(exports, bytes, at = exports.__heap_base.value) {
    const memory = exports.memory;
    const needed = at + bytes.length - memory.buffer.byteLength;
    if (needed > 0)
        memory.grow(Math.ceil(needed / 65536));
    new Uint8Array(memory.buffer, at, bytes.length).set(bytes);
    return at;
}

// The hints of a KEYS.TXT, through keycomp's module: `seen.hint(line,
// kind, text)` for each (its kind as keys_hints.h numbers them), text()
// giving its bytes, and `seen.definition(line, code)` for each
// definition's header line with its keystroke code. Gives the number of
// lines, and the line a fault of a run that had come to `reached` is
// about (0 for none). `lost` holds the offsets of the characters the code
// page lacks.
export function findHints(program, bytes, lost, reached, seen) {
    return program.run(exports => {
        const at = place(exports, bytes);
        const lostBytes = new Uint8Array(Uint32Array.from(lost).buffer);
        const lostAt = place(exports, lostBytes, (at + bytes.length + 3) & ~3);
        const lines = exports.keycomp_hints(at, bytes.length, lostAt, lost.length);
        return {lines, faultLine: exports.keycomp_fault_line(reached)};
    }, {
        hint: (line, kind, at, length) => seen.hint(line, kind, () => program.view(at, length).slice()),
        definition: (line, code) => seen.definition(line, code),
    });
}

// The most bytes of a KEYS.MAC keydump reads: one more than the longest
// well-formed file, which shows a longer one to be too long.
const keydumpReadSize = 4 * 50 + 2 + 16384 + 1;

export const keydumpJobs = {text: 0, map: 1, keyboard: 2};

// The keyboard keydump left in its memory, as ports/web/page_results.h lays
// it out: per key its name, place (line, x, width), marks, and per
// modifier the code (0 for none) and the entry (null for no definition);
// per entry where its text lies in the file ([start, end) of the bytes
// before its NUL).
function keyboardAt(program, at) {
    const memory = program.instance.exports.memory.buffer;
    const data = new DataView(memory, at);
    const keyCount = data.getUint32(0, true), entryCount = data.getUint32(4, true);
    const entriesAt = 8, keysAt = entriesAt + 8 * 50, keySize = 32;
    const keys = [];
    for (let k = 0; k < keyCount; k++) {
        const key = keysAt + k * keySize;
        const bytes = new Uint8Array(memory, at + key, keySize);
        const name = String.fromCharCode(...bytes.subarray(0, bytes.indexOf(0)));
        const codes = [], entries = [];
        for (let column = 0; column < 4; column++) {
            codes.push(data.getUint16(key + 20 + 2 * column, true));
            const entry = data.getInt8(key + 28 + column);
            entries.push(entry < 0 ? null : entry);
        }
        keys.push({name, line: bytes[12], x: bytes[13], width: bytes[14],
                   marks: String.fromCharCode(...bytes.subarray(16, 20)), codes, entries});
    }
    const texts = [];
    for (let e = 0; e < entryCount; e++)
        texts.push([data.getUint32(entriesAt + 8 * e, true), data.getUint32(entriesAt + 8 * e + 4, true)]);
    return {keys, texts};
}

// Runs keydump's check and then its dump, its map or the keyboard of the
// picture (keydumpJobs) on the bytes of a file called `name`; the
// keyboard's job gives `keyboard` ({keys, texts}, as keyboardAt) when the
// file is sound.
export function runKeydump(program, bytes, name, job) {
    const out = [], err = [], printed = [];
    let keyboard = null;
    const status = program.run(exports => {
        const read = bytes.subarray(0, keydumpReadSize);
        program.view(exports.keydump_file(), read.length).set(read);
        const nameBytes = Uint8Array.from(name.slice(0, 255), c => c.charCodeAt(0) & 0xff);
        program.view(exports.keydump_name(), nameBytes.length + 1).set([...nameBytes, 0]);
        const status = exports.keydump_run(read.length, job);
        if (status === 0 && job === keydumpJobs.keyboard)
            keyboard = keyboardAt(program, exports.keydump_result());
        return status;
    }, {out, err, printed});
    return {status, stdout: concat(out), stderr: concat(err), printed: concat(printed), keyboard};
}
