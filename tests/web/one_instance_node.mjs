// The page's compile over one instance of each module, under Node: `node
// one_instance_node.mjs KEYCOMP.WASM KEYDUMP.WASM CASES.json` compiles the
// KEYS.TXT of every case (`txt`, hex) one after another through
// the same Programs, then again in the opposite order, then once more
// after a run that traps; prints, as JSON, each result (status, whether
// the message is the case's `printed` (hex) as the page shows it, KEYS.MAC
// in hex, the fault's line), the stack pointer after each run beside the
// one after the first, and the instances made.
import fs from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";

const site = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "site", "page");
const {compileKeys, programsOf} = await import(path.join(site, "compile.mjs"));
const {decode} = await import(path.join(site, "cp437.mjs"));
const programsModule = await import(path.join(site, "programs.mjs"));

const [keycompWasm, keydumpWasm, casesFile] = process.argv.slice(2);
const modules = {keycomp: new WebAssembly.Module(fs.readFileSync(keycompWasm)),
                 keydump: new WebAssembly.Module(fs.readFileSync(keydumpWasm))};
const programs = programsOf(modules);
const cases = JSON.parse(fs.readFileSync(casesFile, "utf8"));
const hex = bytes => Buffer.from(bytes).toString("hex");
const unhex = text => Uint8Array.from(Buffer.from(text, "hex"));
const stack = () => programs.keycomp.instance.exports.__stack_pointer.value;

let stackBefore = null;
const stacks = [];
function pass(order, label) {
    return order.map(c => {
        const result = compileKeys(programs, unhex(c.txt));
        stackBefore ??= stack();
        stacks.push(stack());
        return {name: c.name, pass: label, status: result.status, printed: result.printed,
                printedSame: result.printed === decode(unhex(c.printed)),
                mac: result.mac && hex(result.mac), line: result.line, keys: result.keys && result.keys.length};
    });
}

const results = [...pass(cases, "in order"), ...pass([...cases].reverse(), "reversed")];
let trapped = "";
try {
    programs.keycomp.run(exports => exports.keycomp_hints(0xfffff000, 0x10000, 0, 0));
} catch (e) {
    trapped = e.constructor.name;
}
const instancesBeforeTrap = programsModule.instantiations;
results.push(...pass(cases, "after a trap"));
console.log(JSON.stringify({results, stackBefore, stacks, trapped, instancesBeforeTrap,
                            instances: programsModule.instantiations}));
