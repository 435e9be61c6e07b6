// keydump.wasm under Node, as the page runs it: `node keydump_node.mjs
// KEYDUMP.WASM text|map FILE` prints what keydump prints for the file, and
// exits with its status.
import fs from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const {Program, runKeydump, keydumpJobs} = await import(path.join(here, "..", "..", "site", "page", "programs.mjs"));

const [wasm, job, file] = process.argv.slice(2);
const program = new Program(new WebAssembly.Module(fs.readFileSync(wasm)));
const run = runKeydump(program, fs.readFileSync(file), file, keydumpJobs[job]);
fs.writeSync(1, run.stdout);
fs.writeSync(2, run.stderr);
process.exitCode = run.status;
