// keycomp.wasm as a program under Node: `node keycomp_node.mjs
// KEYCOMP.WASM` compiles KEYS.TXT of the current directory into KEYS.MAC,
// prints what keycomp prints and exits with its status, as the programs of
// the other systems do. The files are those of the directory:
// - a name that leads to a directory does not open as the input;
// - a symbolic link named KEYS.MAC stays a link: the file it leads to is
//   replaced;
// - the new KEYS.MAC is written to a fresh file beside the old one
//   ("KEYS.MAC.new-" and six letters, created exclusively, with the old
//   file's permission bits), synced and renamed over it; an old file that
//   cannot be written, or a directory of that name, is not replaced; only
//   where the directory takes no new file is a writable KEYS.MAC written
//   in place.
import fs from "node:fs";
import path from "node:path";
import {Program, runKeycomp} from "../../site/page/programs.mjs";

// The file that `name` leads to through any symbolic links, which need not
// exist yet; null when the chain is too long or cannot be read.
function followLinks(name) {
    let at = name;
    for (let hops = 0; hops < 40; hops++) {
        let status;
        try {
            status = fs.lstatSync(at);
        } catch (e) {
            return e.code === "ENOENT" ? at : null;
        }
        if (!status.isSymbolicLink())
            return at;
        let link;
        try {
            link = fs.readlinkSync(at);
        } catch {
            return null;
        }
        at = path.isAbsolute(link) ? link : path.join(path.dirname(at), link);
    }
    return null;
}

let input = null;
let output = null; // {fd, temporary}: temporary null when written in place
let target = null;

const files = {
    openInput(name) {
        try {
            const fd = fs.openSync(name, "r");
            if (fs.fstatSync(fd).isDirectory()) {
                fs.closeSync(fd);
                return false;
            }
            input = fd;
            return true;
        } catch {
            return false;
        }
    },
    readInput(size) {
        const buffer = Buffer.alloc(size);
        try {
            return buffer.subarray(0, fs.readSync(input, buffer, 0, size, null));
        } catch {
            return null;
        }
    },
    closeInput() {
        if (input !== null)
            fs.closeSync(input);
        input = null;
    },
    createOutput(name) {
        target = followLinks(name);
        if (target === null)
            return false;
        name = target;
        let old = null;
        try {
            old = fs.statSync(name);
        } catch (e) {
            if (e.code !== "ENOENT")
                return false;
        }
        if (old !== null) {
            if (!old.isFile())
                return false;
            try {
                fs.accessSync(name, fs.constants.W_OK);
            } catch {
                return false;
            }
        }
        const letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (let tries = 0; tries < 100; tries++) {
            let temporary = name + ".new-";
            for (let i = 0; i < 6; i++)
                temporary += letters[Math.floor(Math.random() * letters.length)];
            try {
                const fd = fs.openSync(temporary, "wx", old !== null ? old.mode & 0o777 : 0o666);
                if (old !== null)
                    fs.fchmodSync(fd, old.mode & 0o7777);
                output = {fd, temporary};
                return true;
            } catch (e) {
                if (e.code === "EEXIST")
                    continue;
                if (old === null || (e.code !== "EACCES" && e.code !== "EPERM"))
                    return false;
                break;
            }
        }
        try {
            output = {fd: fs.openSync(name, "r+"), temporary: null};
            fs.ftruncateSync(output.fd, 0);
            return true;
        } catch {
            return false;
        }
    },
    writeOutput(bytes) {
        try {
            let at = 0;
            while (at < bytes.length)
                at += fs.writeSync(output.fd, bytes, at, bytes.length - at);
            return true;
        } catch {
            return false;
        }
    },
    commitOutput() {
        try {
            fs.fsyncSync(output.fd);
            fs.closeSync(output.fd);
            if (output.temporary !== null)
                fs.renameSync(output.temporary, target);
            output = null;
            return true;
        } catch {
            return false;
        }
    },
    discardOutput() {
        if (output === null)
            return;
        try {
            fs.closeSync(output.fd);
        } catch {
            // closed by a failed commit
        }
        if (output.temporary !== null)
            fs.rmSync(output.temporary, {force: true});
        output = null;
    },
};

const program = new Program(new WebAssembly.Module(fs.readFileSync(process.argv[2])));
const run = runKeycomp(program, files);
fs.writeSync(1, run.stdout);
fs.writeSync(2, run.stderr);
process.exitCode = run.status;
