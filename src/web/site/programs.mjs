// keycomp.wasm and keydump.wasm, run from JavaScript: in the page, over
// files it holds in memory, and under Node, over a directory. Each run gets
// a fresh instance of its module (instantiating a compiled module is
// cheap): a run that ends through exit leaves its instance mid-run.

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

// The imports every module has, over its memory (set once it exists):
// the console into `out` and `err`, and the end of the run.
function baseImports(instanceRef, out, err, printed = []) {
    const view = (at, length) => new Uint8Array(instanceRef.memory.buffer, at, length);
    return {
        view,
        name(at) {
            const all = new Uint8Array(instanceRef.memory.buffer);
            let end = at;
            while (all[end] !== 0)
                end++;
            return String.fromCharCode(...all.subarray(at, end));
        },
        env: {
            print(stream, at, length) {
                const bytes = view(at, length).slice();
                (stream === 1 ? out : err).push(bytes);
                printed.push(bytes);
                return 1;
            },
            exit(status) {
                throw new Exit(status);
            },
        },
    };
}

// Runs keycomp over `files`, which opens, reads and closes the input
// (openInput(name) true when it opened, readInput(size) the bytes read,
// empty at the end, null on an error, closeInput()) and makes the output
// (createOutput(name), writeOutput(bytes), commitOutput(): true on success;
// discardOutput()). Gives the exit status, what it printed on standard
// output and standard error and both as printed, and the line its reader
// had come to.
export function runKeycomp(module, files) {
    const out = [], err = [], printed = [];
    const ref = {};
    const base = baseImports(ref, out, err, printed);
    const env = Object.assign(base.env, {
        input_open: at => (files.openInput(base.name(at)) ? 1 : 0),
        input_read(at, size) {
            const got = files.readInput(size);
            if (got === null)
                return -1;
            base.view(at, got.length).set(got);
            return got.length;
        },
        input_close: () => files.closeInput(),
        output_create: at => (files.createOutput(base.name(at)) ? 1 : 0),
        output_write: (at, size) => (files.writeOutput(base.view(at, size).slice()) ? 1 : 0),
        output_commit: () => (files.commitOutput() ? 1 : 0),
        output_discard: () => files.discardOutput(),
        hint() {},
        definition() {},
    });
    const instance = new WebAssembly.Instance(module, {env});
    ref.memory = instance.exports.memory;
    let status;
    try {
        status = instance.exports.keycomp_run();
    } catch (e) {
        if (!(e instanceof Exit))
            throw e;
        status = e.status;
    }
    return {status, stdout: concat(out), stderr: concat(err), printed: concat(printed),
            reached: instance.exports.keycomp_reached_line()};
}

// Puts `bytes` into the memory of an instance after its own data, growing
// it as needed; the address.
function place(instance, bytes, at = instance.exports.__heap_base.value) {
    const memory = instance.exports.memory;
    const needed = at + bytes.length - memory.buffer.byteLength;
    if (needed > 0)
        memory.grow(Math.ceil(needed / 65536));
    new Uint8Array(memory.buffer, at, bytes.length).set(bytes);
    return at;
}

// The hints of a KEYS.TXT, through keycomp's module: `seen.hint(line,
// text)` for each, text() giving its bytes, and `seen.definition(line,
// code)` for each definition's header line with its keystroke code. Gives
// the number of lines, and faultLine(reached), the line a fault of a run
// that had come to `reached` is about (0 for none). `lost` holds the
// offsets of the characters the code page lacks.
export function findHints(module, bytes, lost, seen) {
    const ref = {};
    const base = baseImports(ref, [], []);
    const env = Object.assign(base.env, {
        input_open: () => 0, input_read: () => -1, input_close() {},
        output_create: () => 0, output_write: () => 0, output_commit: () => 0,
        output_discard() {},
        hint: (line, at, length) => seen.hint(line, () => base.view(at, length).slice()),
        definition: (line, code) => seen.definition(line, code),
    });
    const instance = new WebAssembly.Instance(module, {env});
    ref.memory = instance.exports.memory;
    const at = place(instance, bytes);
    const lostBytes = new Uint8Array(Uint32Array.from(lost).buffer);
    const lostAt = place(instance, lostBytes, (at + bytes.length + 3) & ~3);
    const lines = instance.exports.keycomp_hints(at, bytes.length, lostAt, lost.length);
    return {lines, faultLine: reached => instance.exports.keycomp_fault_line(reached)};
}

// The most bytes of a KEYS.MAC keydump reads: one more than the longest
// well-formed file, which shows a longer one to be too long.
const keydumpReadSize = 4 * 50 + 2 + 16384 + 1;

export const keydumpJobs = {text: 0, map: 1, keyboard: 2};

// Runs keydump's check and then its dump, its map or the keys of the
// picture (keydumpJobs) on the bytes of a file called `name`.
export function runKeydump(module, bytes, name, job) {
    const out = [], err = [], printed = [];
    const ref = {};
    const base = baseImports(ref, out, err, printed);
    const instance = new WebAssembly.Instance(module, {env: base.env});
    ref.memory = instance.exports.memory;
    const read = bytes.subarray(0, keydumpReadSize);
    base.view(instance.exports.keydump_file(), read.length).set(read);
    const nameBytes = Uint8Array.from(name.slice(0, 255), c => c.charCodeAt(0) & 0xff);
    base.view(instance.exports.keydump_name(), nameBytes.length + 1).set([...nameBytes, 0]);
    const status = instance.exports.keydump_run(read.length, job);
    return {status, stdout: concat(out), stderr: concat(err), printed: concat(printed)};
}
