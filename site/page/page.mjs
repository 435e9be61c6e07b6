// The page: KEYS.TXT in an editor, compiled by keycomp.wasm at every edit,
// its message and hints, the keyboard with the keys it defines, files
// opened and downloaded, the text kept across reloads, and a DOS to try
// the macros in (dos.mjs).
//
// What the page does is bounded whatever the size of the text: a small
// text is compiled at once, a large one in worker.mjs, the latest edit
// only while a compile runs; the gutter draws the line numbers in view,
// the list the first hints. A file larger than the editor holds is shown
// in part, read-only, and compiled and saved whole. Every change the page
// makes to the text goes through the editor's undo.
import {decode, fromUtf8, lineMode, toBytes, toText} from "./cp437.mjs";
import {compileKeys, dataUrl, programsOf} from "./compile.mjs";
import {instantiations, runKeydump, keydumpJobs} from "./programs.mjs";
import {Dos} from "./dos.mjs";

// A text compiled on the page itself up to this size; a larger one in the
// worker.
const AT_ONCE = 64 * 1024;
// The most bytes the editor holds to edit; a larger file is shown in part.
export const EDITOR_LIMIT = 512 * 1024;
// How much of a larger file is shown, cut at a line end.
const SHOWN_PART = 64 * 1024;
// The text kept in the browser up to this size.
const KEPT_LIMIT = EDITOR_LIMIT;
const KEPT = "keycomp.KEYS.TXT";

const $ = id => document.getElementById(id);
// The page's files: fetched from the site, or, in keycomp.html, unpacked
// from the page itself.
const fetchFile = window.keycompFetch ?? (name => fetch(name));
const source = $("source"), gutter = $("gutter"), message = $("message");
const hintList = $("hints"), hintsMore = $("hints-more"), keyboard = $("keyboard");
const keyText = $("key-text"), editorNote = $("editor-note"), fileNote = $("file-note");
const download = $("download"), downloadText = $("download-text");
const modifiers = ["plain", "shift", "ctrl", "alt"];

const state = {
    bytes: new Uint8Array(), // the KEYS.TXT as the page holds it
    mode: "crlf",            // the line end a line break of the editor stands for
    readOnly: false,         // a file larger than the editor holds is shown
    generation: 0,           // of the text last given to compile
    run: 0,
    definitions: {},         // keystroke code: the line of its first definition
    lastGood: null,          // the KEYS.MAC of the last text that compiled
    texts: [],               // where each of its entries' text lies (keydump's keyboard)
    fault: 0,
    hinted: new Set(),
    lines: 1,
};

let modules, programs, dos, worker = null, workerBusy = false, pending = null;
// The instances of the modules the worker made so far, as its last result
// said.
let workerInstantiations = 0;

// --- The results shown ------------------------------------------------

function showMessage(printed, status, line) {
    message.textContent = printed;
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
        $("download-slot").append(download);
}

const lineHeight = () => parseFloat(getComputedStyle(source).lineHeight) || 20;

// The line numbers in view, with the fault's line and the hinted lines
// marked.
function drawGutter() {
    const height = lineHeight();
    const first = Math.floor(source.scrollTop / height);
    const last = Math.min(state.lines, first + Math.ceil(source.clientHeight / height) + 1);
    const numbers = [];
    for (let n = first + 1; n <= last; n++) {
        const mark = n === state.fault ? "fault" : state.hinted.has(n) ? "hinted" : "";
        numbers.push(mark ? `<span class="${mark}">${n}</span>` : String(n));
    }
    gutter.innerHTML = numbers.join("\n") + "\n";
    // The same lines marked in the text itself.
    const bands = [];
    const top = parseFloat(getComputedStyle(source).paddingTop) - source.scrollTop;
    for (let n = first + 1; n <= last; n++) {
        const mark = n === state.fault ? "fault" : state.hinted.has(n) ? "hinted" : "";
        if (mark)
            bands.push(`<div class="${mark}" style="top:${top + (n - 1) * height}px"></div>`);
    }
    $("marks").innerHTML = bands.join("");
    gutter.style.minWidth = `${String(state.lines).length + 1}ch`;
    gutter.style.paddingTop = `calc(0.3rem + ${first * height - source.scrollTop}px)`;
}

// The gutter of a new result, drawn once before the next frame is laid
// out: reading the editor's scroll and size at once would make the browser
// lay out the new text twice.
let gutterDue = false;
function drawGutterSoon() {
    if (gutterDue)
        return;
    gutterDue = true;
    requestAnimationFrame(() => {
        gutterDue = false;
        drawGutter();
    });
}

function lineCount(text) {
    let count = 1;
    for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1))
        count++;
    return count;
}

function goToLine(line) {
    const text = source.value;
    let at = 0;
    for (let n = 1; n < line; n++) {
        const next = text.indexOf("\n", at);
        if (next === -1)
            break;
        at = next + 1;
    }
    let end = text.indexOf("\n", at);
    if (end === -1)
        end = text.length;
    source.focus();
    source.setSelectionRange(at, end);
    source.scrollTop = Math.max(0, (line - 3) * lineHeight());
    drawGutter();
}

function showHints(result) {
    hintList.replaceChildren();
    for (const hint of result.hints) {
        const item = document.createElement("li");
        item.dataset.line = String(hint.line);
        const go = document.createElement("button");
        go.type = "button";
        go.textContent = `line ${hint.line}`;
        go.addEventListener("click", () => goToLine(hint.line));
        item.append(go, " " + hint.text);
        hintList.append(item);
    }
    const more = result.hintCount - result.hints.length;
    hintsMore.textContent = more > 0 ? `and ${more} more hints after these ${result.hints.length}`
        : result.hintCount === 0 ? "No hints: nothing in the text looks like a slip." : "";
    state.hinted = new Set(result.hints.map(h => h.line));
}

function show(result, textUrl) {
    showMessage(result.printed, result.status, result.line);
    state.definitions = result.definitions;
    state.fault = result.line;
    state.lines = lineCount(source.value);
    showHints(result);
    drawGutterSoon();
    // A file shown in part is saved through a blob: address, which costs
    // nothing to make; the rest as data: addresses.
    URL.revokeObjectURL(downloadText.dataset.blob ?? "");
    delete downloadText.dataset.blob;
    if (state.readOnly) {
        downloadText.href = downloadText.dataset.blob = URL.createObjectURL(new Blob([state.bytes]));
    } else {
        downloadText.href = textUrl ?? dataUrl(state.bytes);
    }
    showDownloads(result.mac);
    if (result.status === 0) {
        state.lastGood = result.mac;
        state.texts = result.texts;
        if (result.keys)
            drawKeyboard(result.keys);
    }
    keyboard.classList.toggle("stale", result.status !== 0);
    $("keyboard-note").textContent = result.status === 0 ? ""
        : "The text does not compile: the picture shows the last text that did.";
    const go = $("go-fault");
    // Out of sight, not out of the layout, while there is no fault.
    go.style.visibility = result.line === 0 ? "hidden" : "visible";
    go.textContent = `Go to line ${result.line || ""}`;
    $("convert").hidden = !result.utf8 || state.readOnly;
    updateShare();
    dos?.want(result.mac);
}

// --- Compiles: at once, or in the worker, the latest edit only -------------

function compile(bytes, lost = []) {
    state.bytes = bytes;
    const generation = ++state.generation;
    if (bytes.length <= AT_ONCE || worker === null) {
        show(compileKeys(programs, bytes, lost));
        return;
    }
    pending = {generation, bytes, lost, saved: !state.readOnly};
    if (!workerBusy)
        sendPending();
}

function sendPending() {
    workerBusy = true;
    worker.postMessage(pending);
    pending = null;
}

function startWorker() {
    try {
        worker = new Worker(window.keycompWorker ?? new URL("worker.mjs", import.meta.url), {type: "module"});
    } catch {
        return;
    }
    worker.postMessage({modules});
    worker.onmessage = ({data}) => {
        workerBusy = false;
        workerInstantiations = data.result.instantiations;
        // A result of a text edited since is not shown: the latest is on
        // its way.
        if (data.generation === state.generation)
            show(data.result, data.result.textUrl);
        if (pending !== null)
            sendPending();
    };
    worker.onerror = () => {
        worker = null;
        workerBusy = false;
        if (pending !== null)
            show(compileKeys(programs, pending.bytes, pending.lost));
    };
}

// The text as the editor holds it, compiled; kept for a reload.
function edited(event) {
    if (state.readOnly)
        return;
    typed(event?.inputType?.startsWith("delete") ? "delete" : "insert");
    const lost = [];
    compile(toBytes(source.value, state.mode, lost), lost);
    keep();
}

// --- The text kept in the browser ------------------------------------------

// A small text is kept at once; a large one once the edits pause.
let keepTimer = 0;
function keep() {
    clearTimeout(keepTimer);
    if (state.bytes.length <= AT_ONCE)
        keepNow();
    else
        keepTimer = setTimeout(keepNow, 150);
}

function keepNow() {
    clearTimeout(keepTimer);
    if (state.readOnly || state.bytes.length > KEPT_LIMIT)
        return;
    let binary = "";
    for (let at = 0; at < state.bytes.length; at += 4096)
        binary += String.fromCharCode.apply(null, state.bytes.subarray(at, at + 4096));
    try {
        localStorage.setItem(KEPT, JSON.stringify({mode: state.mode, bytes: binary}));
    } catch {
        // No storage (a private window, or full): the text is not kept.
    }
}

function keptText() {
    try {
        const kept = JSON.parse(localStorage.getItem(KEPT));
        if (kept && typeof kept.bytes === "string" && (kept.mode === "crlf" || kept.mode === "lf"))
            return {mode: kept.mode, bytes: Uint8Array.from(kept.bytes, c => c.charCodeAt(0))};
    } catch {
        // Nothing kept, or not by this page.
    }
    return null;
}

// --- The editor's undo ----------------------------------------------------

// The page keeps the editor's undo itself, so that every change it makes
// (a file opened, an example chosen, a definition begun, a conversion)
// goes through it with the text's line ends, and a large file shown in
// part is undone like any edit. Each state: the text, its mode, the
// bytes of a file shown in part (null for an editable text), the
// selection. Typing within a second makes one step.
const TYPED_TOGETHER = 1000;
const HISTORY_CHARACTERS = 16 * 1024 * 1024;
const history = {past: [], future: [], current: null, typedAt: 0, typing: ""};

function snapshot(bytes = null) {
    return {text: source.value, mode: state.mode, bytes,
            start: source.selectionStart, end: source.selectionEnd};
}

function pushPast(entry) {
    history.past.push(entry);
    let total = history.past.reduce((n, e) => n + e.text.length, 0);
    while (total > HISTORY_CHARACTERS && history.past.length > 1)
        total -= history.past.shift().text.length;
}

// An edit typed: one step with the ones just before it of the same kind.
function typed(kind) {
    const now = Date.now();
    if (!(kind === history.typing && now - history.typedAt < TYPED_TOGETHER))
        pushPast(history.current);
    history.typedAt = now;
    history.typing = kind;
    history.future = [];
    history.current = snapshot();
}

// Puts a state into the editor and compiles it.
function apply(entry) {
    source.value = entry.text;
    state.mode = entry.mode;
    state.readOnly = entry.bytes !== null;
    source.readOnly = state.readOnly;
    $("back").hidden = !state.readOnly;
    if (!state.readOnly)
        fileNote.textContent = "";
    source.setSelectionRange(entry.start, entry.end);
    if (state.readOnly) {
        compile(entry.bytes);
    } else {
        const lost = [];
        compile(toBytes(entry.text, entry.mode, lost), lost);
        keep();
    }
}

// A change the page makes: a step of its own.
function change(text, mode, bytes = null, caret = 0) {
    pushPast(history.current);
    history.future = [];
    history.typing = "";
    history.current = {text, mode, bytes, start: caret, end: caret};
    apply(history.current);
    source.scrollTop = 0;
    source.focus();
}

// A step back (undo) or forward (redo): the state left goes on the other
// list.
function step(from, to) {
    if (from.length === 0)
        return;
    to.push(history.current);
    history.current = from.pop();
    history.typing = "";
    apply(history.current);
}
const undo = () => step(history.past, history.future);
const redo = () => step(history.future, history.past);

// Puts the bytes of a KEYS.TXT in the editor, a step of the undo.
function putBytes(bytes, mode = lineMode(bytes)) {
    change(toText(bytes, mode), mode);
}

// A file too large for the editor: its first lines, read-only, compiled
// and saved whole; undo (or "Back to your text") brings back the text
// before it.
function showInPart(bytes) {
    const mode = lineMode(bytes);
    let end = bytes.lastIndexOf(0x0a, SHOWN_PART);
    end = end === -1 ? SHOWN_PART : end + 1;
    change(toText(bytes.subarray(0, end), mode), mode, bytes);
    fileNote.textContent = `This file is ${bytes.length.toLocaleString("en")} bytes, more than the ` +
        `editor holds (${EDITOR_LIMIT.toLocaleString("en")}): shown are its first ` +
        `${end.toLocaleString("en")} bytes, read-only; it is compiled and downloaded whole. ` +
        `"Back to your text" (or Ctrl+Z) brings back the text you had.`;
}

// --- A link for the text ---------------------------------------------------

// The text goes in the address's fragment, which no server sees: its
// bytes compressed (deflate) in base64url, after "#keys=".
const SHARE_PREFIX = "#keys=";
const SHARE_LIMIT = 32 * 1024;

function base64url(bytes) {
    let binary = "";
    for (let at = 0; at < bytes.length; at += 4096)
        binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 4096));
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

async function through(bytes, transform) {
    const stream = new Blob([bytes]).stream().pipeThrough(transform);
    return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The bytes a link holds, or null for a fragment that is no text of ours.
export async function linkBytes(hash) {
    if (!hash.startsWith(SHARE_PREFIX))
        return null;
    const packed = atob(hash.slice(SHARE_PREFIX.length).replace(/-/g, "+").replace(/_/g, "/"));
    return through(Uint8Array.from(packed, c => c.charCodeAt(0)), new DecompressionStream("deflate-raw"));
}

// a#share's data-run is that of the compile whose text it holds.
let shareTimer = 0, shareGeneration = 0;
function updateShare() {
    clearTimeout(shareTimer);
    const generation = ++shareGeneration;
    shareTimer = setTimeout(async () => {
        const bytes = state.bytes, run = state.run;
        const packed = bytes.length > 16 * SHARE_LIMIT ? null : await through(bytes, new CompressionStream("deflate-raw"));
        if (generation !== shareGeneration)
            return;
        const link = packed === null ? null : base64url(packed);
        const share = $("share");
        share.dataset.run = String(run);
        if (link === null || link.length > SHARE_LIMIT) {
            share.removeAttribute("href");
            share.setAttribute("aria-disabled", "true");
            $("share-note").textContent = "This text is too long for a link " +
                `(more than ${SHARE_LIMIT.toLocaleString("en")} characters packed): download it instead.`;
            return;
        }
        const url = new URL(location.href);
        url.hash = SHARE_PREFIX + link;
        share.href = url.href;
        share.removeAttribute("aria-disabled");
        $("share-note").textContent = "";
    }, 100);
}

async function copyShare() {
    const share = $("share");
    if (!share.href)
        return;
    try {
        await navigator.clipboard.writeText(share.href);
        $("share-note").textContent = "The link is copied.";
    } catch {
        $("share-note").textContent = "The browser let nothing be copied: copy the link \"Link to this text\" itself.";
    }
}

// A link opened: its text goes before the one kept, which undo brings
// back; the address loses the text, so that a reload shows the text as
// edited since.
async function openLink() {
    let bytes;
    try {
        bytes = await linkBytes(location.hash);
    } catch {
        fileNote.textContent = "The link's text could not be read: the link is cut short or damaged.";
        return false;
    }
    if (bytes === null)
        return false;
    window.history.replaceState(null, "", location.pathname + location.search);
    if (bytes.length > EDITOR_LIMIT)
        showInPart(bytes);
    else
        putBytes(bytes);
    fileNote.textContent = "The text of the link you opened; Ctrl+Z brings back the text you had.";
    return true;
}

// --- Files opened ----------------------------------------------------------

function openBytes(name, bytes) {
    if (/\.mac$/i.test(name)) {
        // The check counts as a run of its own; a damaged file leaves the
        // editor as it was.
        const dump = runKeydump(programs.keydump, bytes, name, keydumpJobs.text);
        showMessage(decode(dump.printed), dump.status, 0);
        if (dump.status !== 0) {
            showDownloads(null);
            keyboard.classList.add("stale");
            dos?.want(null);
            return;
        }
        bytes = dump.stdout;
    }
    if (bytes.length > EDITOR_LIMIT)
        showInPart(bytes);
    else
        putBytes(bytes);
}

async function openFiles(files) {
    if (!files || files.length === 0)
        return;
    const file = files[0];
    openBytes(file.name, new Uint8Array(await file.arrayBuffer()));
    if (files.length > 1)
        fileNote.textContent = `Only the first file dropped is opened, ${file.name}: the page holds ` +
            `one KEYS.TXT at a time; ${files.length - 1} more left unopened.`;
}

function convertFromUtf8() {
    const bytes = fromUtf8(state.bytes);
    if (bytes !== null)
        putBytes(bytes);
}

// --- The keyboard picture --------------------------------------------------

// The text of entry `entry` of the last KEYS.MAC that compiled, as lines,
// where keydump found it.
function entryText(entry) {
    const [start, end] = state.texts[entry];
    return decode(state.lastGood.subarray(start, end)).replace(/\r\n/g, "\n");
}

const layer = () => document.querySelector("#layer input:checked").value;

function describeKey(key) {
    const lines = [];
    modifiers.forEach((mod, column) => {
        const words = mod === "plain" ? key.name : `${mod} ${key.name}`;
        if (key.codes[column] === 0)
            lines.push(`${words}: no code`);
        else if (key.entries[column] !== null)
            lines.push(`${words}:\n` + entryText(key.entries[column])
                .replace(/\n$/, "").replace(/^/gm, "  "));
    });
    return lines.length ? lines.join("\n") : `${key.name}: no definition`;
}

// Goes to the definition of the key under the chosen modifier, or begins
// one at the end of the text, through the editor's undo.
function chooseKey(key) {
    const column = modifiers.indexOf(layer());
    if ($("press-in-dos").checked && dos.running()) {
        dos.press(key.name, column === 0 ? null : modifiers[column]);
        keyText.textContent = `${column === 0 ? key.name : `${modifiers[column]} ${key.name}`}: pressed in the DOS`;
        return;
    }
    const code = key.codes[column];
    const words = column === 0 ? key.name : `${modifiers[column]} ${key.name}`;
    if (code === 0) {
        keyText.textContent = `${words}: the key gives no code with ${modifiers[column]}`;
        return;
    }
    if (code in state.definitions) {
        goToLine(state.definitions[code]);
        return;
    }
    if (state.readOnly) {
        keyText.textContent = `${words}: no definition; the file shown is read-only`;
        return;
    }
    const text = source.value;
    let start = "";
    if (text.length && !text.endsWith("\n"))
        start += "\n";
    if (text.length && !(text + start).endsWith("\n\n"))
        start += "\n";
    const at = text.length + start.length + words.length + 1;
    change(text + start + `${words}\n\n}\n`, state.mode, null, at);
}

function drawKeyboard(keys) {
    const existing = new Map([...keyboard.children].map(b => [b.dataset.key, b]));
    for (const key of keys) {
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
            // The space makes the key's text "F1 ps..", as its name begins.
            button.append(name, " ", marks);
            button.addEventListener("click", () => chooseKey(button.keycompKey));
            // The texts are looked up when pointed at, not at every compile.
            const showKey = () => {
                keyText.textContent = describeKey(button.keycompKey);
                button.title = keyText.textContent;
            };
            button.addEventListener("mouseenter", showKey);
            button.addEventListener("focus", () => {
                showKey();
                roveTo(button, false);
            });
            button.tabIndex = keyboard.children.length === 0 ? 0 : -1;
            keyboard.append(button);
        }
        button.keycompKey = key;
        const defined = modifiers.filter((_, column) => key.entries[column] !== null);
        button.dataset.defined = defined.join(" ");
        button.lastChild.textContent = key.marks;
        const noCode = modifiers.filter((_, column) => key.codes[column] === 0);
        // The name begins with what the key shows: its name and marks.
        button.setAttribute("aria-label", `${key.name} ${key.marks.trimEnd()}: ` +
            (defined.length ? `macros ${defined.join(", ")}` : "no macro") +
            (noCode.length ? `; no code with ${noCode.join(", ")}` : ""));
    }
}

// The picture is one Tab stop: the key last reached has tabindex 0, the
// others -1, and the arrow keys move between them as they lie.
function roveTo(button, focus = true) {
    for (const other of keyboard.children)
        other.tabIndex = other === button ? 0 : -1;
    if (focus)
        button.focus();
}

function neighbour(from, direction) {
    const keys = [...keyboard.children];
    const at = b => ({line: b.keycompKey.line, middle: b.keycompKey.x + b.keycompKey.width / 2});
    const here = at(from);
    const lines = [...new Set(keys.map(b => b.keycompKey.line))].sort((a, b) => a - b);
    const row = line => keys.filter(b => b.keycompKey.line === line)
        .sort((a, b) => a.keycompKey.x - b.keycompKey.x);
    if (direction === "ArrowLeft" || direction === "ArrowRight" || direction === "Home" || direction === "End") {
        const same = row(here.line);
        const i = same.indexOf(from);
        const to = {ArrowLeft: i - 1, ArrowRight: i + 1, Home: 0, End: same.length - 1}[direction];
        return same[to] ?? null;
    }
    const line = lines[lines.indexOf(here.line) + (direction === "ArrowUp" ? -1 : 1)];
    if (line === undefined)
        return null;
    return row(line).reduce((best, b) =>
        Math.abs(at(b).middle - here.middle) < Math.abs(at(best).middle - here.middle) ? b : best);
}

function keyboardKey(event) {
    if (!["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End"].includes(event.key) ||
        !event.target.dataset.key)
        return;
    event.preventDefault();
    const to = neighbour(event.target, event.key);
    if (to)
        roveTo(to);
}

// --- The editor's keys -----------------------------------------------------

// Tab types a tab; Esc then Tab leaves the editor, and Ctrl+M makes Tab
// leave it until pressed again. Ctrl+Q then a key types a control
// character: Esc or [ gives 1Bh, a letter its Ctrl code (Ctrl+A 01h ...).
const editorKeys = {tabLeaves: false, escaped: false, quoting: false};
const controlGlyphs = "☺☻♥♦♣♠•◘\t◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→";

function sayKeys(extra = "") {
    editorNote.textContent = (editorKeys.tabLeaves
        ? "Tab moves on from the editor (Ctrl+M: Tab types a tab again)."
        : "Tab types a tab; Esc then Tab moves on from the editor, Ctrl+M makes Tab move on.") +
        " Ctrl+Q then Esc or a letter types Esc or that Ctrl character." + extra;
}

// Text typed by a key the page handles, as if typed.
function typeText(text) {
    if (state.readOnly)
        return;
    const {selectionStart: from, selectionEnd: to, value} = source;
    source.value = value.slice(0, from) + text + value.slice(to);
    source.setSelectionRange(from + text.length, from + text.length);
    edited({inputType: "insertText"});
}

function editorKey(event) {
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (key === "z" || key === "y")) {
        event.preventDefault();
        (key === "y" || event.shiftKey ? redo : undo)();
        return;
    }
    const escaped = editorKeys.escaped;
    editorKeys.escaped = false;
    if (editorKeys.quoting && !["Control", "Shift", "Alt", "Meta"].includes(event.key)) {
        editorKeys.quoting = false;
        sayKeys();
        let glyph = null;
        if (event.key === "Escape" || event.code === "BracketLeft")
            glyph = "←";
        else if (/^Key[A-Z]$/.test(event.code))
            glyph = controlGlyphs[event.code.charCodeAt(3) - 65];
        event.preventDefault();
        if (glyph !== null)
            typeText(glyph);
        return;
    }
    if (event.key === "Escape") {
        editorKeys.escaped = true;
        return;
    }
    if (event.ctrlKey && !event.altKey && !event.shiftKey && event.code === "KeyM") {
        event.preventDefault();
        editorKeys.tabLeaves = !editorKeys.tabLeaves;
        sayKeys();
        return;
    }
    if (event.ctrlKey && !event.altKey && !event.shiftKey && event.code === "KeyQ") {
        event.preventDefault();
        editorKeys.quoting = true;
        sayKeys(" Ctrl+Q: the next key is typed as a control character.");
        return;
    }
    if (event.key === "Tab" && !event.shiftKey && !event.ctrlKey && !event.altKey &&
        !editorKeys.tabLeaves && !escaped) {
        event.preventDefault();
        typeText("\t");
    }
}

// --- Start -----------------------------------------------------------------

function whenDropped(area) {
    area.addEventListener("dragover", event => {
        event.preventDefault();
        area.classList.add("dropping");
    });
    area.addEventListener("dragleave", () => area.classList.remove("dropping"));
    area.addEventListener("drop", event => {
        event.preventDefault();
        area.classList.remove("dropping");
        openFiles(event.dataTransfer.files);
    });
}

function sayExample() {
    const example = $("example");
    $("example-about").textContent = example.selectedOptions[0]?.dataset.about ?? "";
}

async function chooseExample(name) {
    sayExample();
    const bytes = new Uint8Array(await (await fetchFile(`examples/${name}`)).arrayBuffer());
    putBytes(bytes);
}

async function start() {
    const example = $("example");
    const bytesOf = name => fetchFile(name).then(r => r.arrayBuffer());
    const [k, d, first] = await Promise.all([
        bytesOf("keycomp.wasm").then(b => WebAssembly.compile(b)),
        bytesOf("keydump.wasm").then(b => WebAssembly.compile(b)),
        bytesOf(`examples/${example.value}`),
    ]);
    modules = {keycomp: k, keydump: d};
    programs = programsOf(modules);
    const kept = keptText();
    const bytes = kept ? kept.bytes : new Uint8Array(first);
    state.mode = kept ? kept.mode : lineMode(bytes);
    source.value = toText(bytes, state.mode);
    history.current = snapshot();
    if (kept)
        fileNote.textContent = "Your text from your last visit, kept in this browser. " +
            "Choose an example to start from it (Ctrl+Z takes that back).";
    startWorker();
    // A link's text goes before the kept one, which stays a step back in
    // the undo.
    if (await openLink())
        keepNow();
    else
        compile(bytes);
    addEventListener("hashchange", () => openLink().then(opened => opened && keep()));
    $("copy-share").addEventListener("click", copyShare);
    source.addEventListener("input", edited);
    source.addEventListener("keydown", editorKey);
    source.addEventListener("scroll", drawGutter);
    new ResizeObserver(drawGutter).observe(source);
    addEventListener("pagehide", keepNow);
    $("open").addEventListener("change", event => {
        openFiles(event.target.files);
        event.target.value = "";
    });
    example.addEventListener("change", () => chooseExample(example.value));
    $("back").addEventListener("click", undo);
    $("go-fault").addEventListener("click", () => goToLine(state.fault));
    keyboard.addEventListener("keydown", keyboardKey);
    // Undo and redo from the editor's menu are the page's too.
    source.addEventListener("beforeinput", event => {
        if (event.inputType === "historyUndo" || event.inputType === "historyRedo") {
            event.preventDefault();
            (event.inputType === "historyUndo" ? undo : redo)();
        }
    });
    $("convert").addEventListener("click", convertFromUtf8);
    whenDropped($("drop"));
    sayKeys();
    sayExample();
    dos = new Dos($("dos"), $("screen"), $("dos-note"), $("try"), $("dos-progress"));
    if (window.keycompSingleFile) {
        $("try").disabled = true;
        $("dos-note").textContent = "keycomp.html holds no DOS: it needs the emulator's files, " +
            "which the site serves. Everything else works here, offline.";
    }
    // Before any text compiled, KEYPLAY starts with a KEYS.MAC of no macros.
    $("try").addEventListener("click", () =>
        dos.start(state.lastGood ?? new Uint8Array(2), message.dataset.status === "0"));
    window.keycompPage = {
        dosReadFile: name => dos.readFile(name),
        sourceBytes: () => state.bytes.slice(),
        instantiations: () => ({page: instantiations, worker: workerInstantiations}),
    };
}

start();
