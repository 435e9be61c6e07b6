// The page: KEYS.TXT in an editor, compiled by keycomp.wasm at every edit,
// its message and hints, the keyboard with the keys it defines, files
// opened and downloaded, and a DOS to try the macros in (dos.mjs).
import {decode, encode} from "./cp437.mjs";
import {findHints, keydumpJobs, runKeycomp, runKeydump} from "./programs.mjs";
import {Dos} from "./dos.mjs";

const $ = id => document.getElementById(id);
const source = $("source"), gutter = $("gutter"), message = $("message");
const hintList = $("hints"), keyboard = $("keyboard"), keyText = $("key-text");
const download = $("download"), downloadText = $("download-text");
const downloadsPlace = $("downloads");
const modifiers = ["plain", "shift", "ctrl", "alt"];

const state = {
    bytes: new Uint8Array(), // the KEYS.TXT compiled: a file's bytes until the first edit
    lineEnd: "\r\n",         // what a line break of the editor becomes in bytes
    run: 0,
    definitions: [],         // {line, code} of the text compiled
    lastGood: null,          // the KEYS.MAC of the last text that compiled
    keys: [],                // the picture's keys, from lastGood
};

let keycomp, keydump, dos;

function bytesOfText(text, lost) {
    return encode(text.replace(/\n/g, state.lineEnd), lost);
}

function dataUrl(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += 4096)
        binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 4096));
    return "data:application/octet-stream;base64," + btoa(binary);
}

// keycomp over the bytes as KEYS.TXT in memory: the status, what it
// printed and the KEYS.MAC it wrote.
function compileBytes(bytes) {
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
    const run = runKeycomp(keycomp, files);
    return {...run, mac: written};
}

function showMessage(printed, status, line) {
    message.textContent = decode(printed);
    message.dataset.status = String(status);
    message.dataset.line = line ? String(line) : "";
    message.dataset.run = String(++state.run);
    $("status-shown").textContent = String(status);
}

function showDownloads(mac) {
    if (mac === null) {
        download.remove();
        return;
    }
    download.href = dataUrl(mac);
    if (!download.isConnected)
        downloadsPlace.prepend(download);
}

// The gutter's line numbers, the fault's line and the hinted lines marked.
function drawGutter(faultLine, hintedLines) {
    const count = source.value.split("\n").length;
    const lines = [];
    for (let n = 1; n <= count; n++) {
        const mark = n === faultLine ? "fault" : hintedLines.has(n) ? "hinted" : "";
        lines.push(mark ? `<span class="${mark}">${n}</span>` : String(n));
    }
    gutter.innerHTML = lines.join("\n") + "\n";
}

function goToLine(line) {
    const lines = source.value.split("\n");
    let at = 0;
    for (let n = 1; n < line && n <= lines.length; n++)
        at += lines[n - 1].length + 1;
    source.focus();
    source.setSelectionRange(at, at + (lines[line - 1] || "").length);
    const height = parseFloat(getComputedStyle(source).lineHeight) || 20;
    source.scrollTop = Math.max(0, (line - 3) * height);
}

function showHints(hints) {
    hintList.replaceChildren();
    const sorted = [...hints].sort((a, b) => a.line - b.line);
    for (const hint of sorted) {
        const item = document.createElement("li");
        item.dataset.line = String(hint.line);
        const go = document.createElement("button");
        go.type = "button";
        go.textContent = `line ${hint.line}`;
        go.addEventListener("click", () => goToLine(hint.line));
        item.append(go, " " + decode(hint.text));
        hintList.append(item);
    }
    return new Set(hints.map(h => h.line));
}

// Compiles the bytes and shows everything that follows from them.
function compile(bytes, lost = []) {
    state.bytes = bytes;
    const run = compileBytes(bytes);
    const found = findHints(keycomp, bytes, lost);
    const line = run.status === 0 ? 0 : found.faultLine(run.reached);
    showMessage(run.printed, run.status, line);
    state.definitions = found.definitions;
    drawGutter(line, showHints(found.hints));
    downloadText.href = dataUrl(bytes);
    showDownloads(run.status === 0 ? run.mac : null);
    if (run.status === 0) {
        state.lastGood = run.mac;
        drawKeyboard();
    }
    keyboard.classList.toggle("stale", run.status !== 0);
    dos?.want(run.status === 0 ? run.mac : null);
}

function edited() {
    const lost = [];
    compile(bytesOfText(source.value, lost), lost);
}

// The bytes of a KEYS.TXT in the editor; the line breaks it uses are
// kept for the text typed after.
function showText(bytes) {
    const text = decode(bytes);
    state.lineEnd = text.includes("\r\n") || !text.includes("\n") ? "\r\n" : "\n";
    source.value = text;
}

function openBytes(name, bytes) {
    if (/\.mac$/i.test(name)) {
        // The check counts as a run of its own; a damaged file leaves the
        // editor as it was.
        const dump = runKeydump(keydump, bytes, name, keydumpJobs.text);
        showMessage(dump.printed, dump.status, 0);
        if (dump.status !== 0) {
            showDownloads(null);
            keyboard.classList.add("stale");
            dos?.want(null);
            return;
        }
        bytes = dump.stdout;
    }
    showText(bytes);
    compile(bytes);
}

async function openFile(file) {
    if (file)
        openBytes(file.name, new Uint8Array(await file.arrayBuffer()));
}

// The texts of KEYS.MAC entry `entry`, as lines.
function entryText(mac, entry) {
    let count = 0;
    while (mac[4 * count] !== 0 || mac[4 * count + 1] !== 0)
        count++;
    const textStart = 4 * count + 2;
    const offset = mac[4 * entry + 2] | (mac[4 * entry + 3] << 8);
    const start = textStart + offset;
    const end = mac.indexOf(0, start);
    return decode(mac.subarray(start, end)).replace(/\r\n/g, "\n");
}

const layer = () => document.querySelector("#layer input:checked").value;

function describeKey(key) {
    const lines = [];
    modifiers.forEach((mod, column) => {
        const words = mod === "plain" ? key.name : `${mod} ${key.name}`;
        if (key.codes[column] === 0)
            lines.push(`${words}: no code`);
        else if (key.entries[column] !== null)
            lines.push(`${words}:\n` + entryText(state.lastGood, key.entries[column])
                .replace(/\n$/, "").replace(/^/gm, "  "));
    });
    return lines.length ? lines.join("\n") : `${key.name}: no definition`;
}

// Goes to the definition of the key under the chosen modifier, or begins
// one at the end of the text.
function chooseKey(key) {
    const column = modifiers.indexOf(layer());
    const code = key.codes[column];
    const words = column === 0 ? key.name : `${modifiers[column]} ${key.name}`;
    if (code === 0) {
        keyText.textContent = `${words}: the key gives no code with ${modifiers[column]}`;
        return;
    }
    const found = state.definitions.find(d => d.code === code);
    if (found) {
        goToLine(found.line);
        return;
    }
    let text = source.value;
    if (text.length && !text.endsWith("\n"))
        text += "\n";
    if (text.length && !text.endsWith("\n\n"))
        text += "\n";
    const header = text.length;
    source.value = text + `${words}\n\n}\n`;
    const at = header + words.length + 1;
    source.focus();
    source.setSelectionRange(at, at);
    edited();
}

function drawKeyboard() {
    const dump = runKeydump(keydump, state.lastGood, "KEYS.MAC", keydumpJobs.keyboard);
    if (dump.status !== 0)
        return;
    const rows = decode(dump.stdout).split("\n").filter(Boolean);
    const existing = new Map([...keyboard.children].map(b => [b.dataset.key, b]));
    state.keys = rows.map(row => {
        const [name, line, x, width, marks, ...columns] = row.split("\t");
        const codes = columns.map(c => Number(c.split(" ")[0]));
        const entries = columns.map(c => (c.split(" ")[1] === "-" ? null : Number(c.split(" ")[1])));
        return {name, line: +line, x: +x, width: +width, marks, codes, entries};
    });
    for (const key of state.keys) {
        let button = existing.get(key.name);
        if (!button) {
            button = document.createElement("button");
            button.type = "button";
            button.dataset.key = key.name;
            button.style.gridColumn = `${key.x + 1} / span ${key.width + 1}`;
            button.style.gridRow = `${key.line + 1} / span 3`;
            const name = document.createElement("span");
            name.textContent = key.name;
            const marks = document.createElement("span");
            marks.className = "marks";
            button.append(name, marks);
            button.addEventListener("click", () => chooseKey(button.keycompKey));
            // The texts are looked up when pointed at, not at every compile.
            const show = () => {
                keyText.textContent = describeKey(button.keycompKey);
                button.title = keyText.textContent;
            };
            button.addEventListener("mouseenter", show);
            button.addEventListener("focus", show);
            keyboard.append(button);
        }
        button.keycompKey = key;
        const defined = modifiers.filter((_, column) => key.entries[column] !== null);
        button.dataset.defined = defined.join(" ");
        button.lastChild.textContent = key.marks;
        const noCode = modifiers.filter((_, column) => key.codes[column] === 0);
        button.setAttribute("aria-label", `${key.name}: ` +
            (defined.length ? `macros ${defined.join(", ")}` : "no macro") +
            (noCode.length ? `; no code with ${noCode.join(", ")}` : ""));
    }
}

function whenDropped(area) {
    area.addEventListener("dragover", event => {
        event.preventDefault();
        area.classList.add("dropping");
    });
    area.addEventListener("dragleave", () => area.classList.remove("dropping"));
    area.addEventListener("drop", event => {
        event.preventDefault();
        area.classList.remove("dropping");
        openFile(event.dataTransfer.files[0]);
    });
}

async function start() {
    const [k, d, example] = await Promise.all([
        WebAssembly.compileStreaming(fetch("keycomp.wasm")),
        WebAssembly.compileStreaming(fetch("keydump.wasm")),
        fetch("KEYS.TXT").then(r => r.arrayBuffer()),
    ]);
    keycomp = k;
    keydump = d;
    const bytes = new Uint8Array(example);
    showText(bytes);
    compile(bytes);
    source.addEventListener("input", edited);
    source.addEventListener("scroll", () => (gutter.scrollTop = source.scrollTop));
    $("open").addEventListener("change", event => {
        openFile(event.target.files[0]);
        event.target.value = "";
    });
    whenDropped($("drop"));
    dos = new Dos($("dos"), $("screen"), $("dos-note"));
    $("try").addEventListener("click", () => dos.start(state.lastGood, message.dataset.status === "0"));
    window.keycompPage = {dosReadFile: name => dos.readFile(name)};
}

start();
