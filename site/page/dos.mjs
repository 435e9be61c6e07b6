// A DOS on the page: the plain DOSBox engine of the npm package
// `emulators`, served from this site's emu/ folder, started with
// KEYPLAY.COM and KEYS.MAC on its C: drive and KEYPLAY resident. A new
// KEYS.MAC is written to the drive and KEYPLAY loaded again by typing the
// command LOAD at the prompt; LOAD.BAT writes what KEYPLAY says and the
// number of the load into LOADED.TXT, which tells the page that the copy
// in memory is the new one.
//
// Before LOAD the page presses Esc, which clears a command half-typed at
// the prompt, so that LOAD is not typed after it; the command is gone,
// never run.
//
// The element's data-state: off, starting, ready, loading (a new KEYS.MAC
// on its way), stale (the text does not compile; the DOS keeps the last
// KEYS.MAC that did), failed (a start or a load took longer than its
// bound; the button starts the DOS again).

const configuration = [
    "[sdl]", "autolock=false",
    "[dosbox]", "machine=svga_s3", "memsize=16",
    "[cpu]", "core=auto", "cputype=auto", "cycles=max",
    "[mixer]", "nosound=true",
    "[speaker]", "pcspeaker=false",
    "[dos]", "keyboardlayout=none",
    "[autoexec]", "mount c .", "c:", "LOAD 0", "",
].join("\r\n");

const loadBatch = "@ECHO OFF\r\nKEYPLAY > LOADED.TXT\r\nECHO %1>> LOADED.TXT\r\n";
const pollMs = 25;
const keyMs = 20;
// The bounds of the waits: the emulator's files downloaded and the DOS
// started, with no progress of the download for so long; then a load.
const startBound = 60000;
const stallBound = 20000;
const loadBound = 5000;
const emulatorFiles = ["emu/emulators.js", "emu/wdosbox.js", "emu/wdosbox.wasm"];

// GLFW's key numbers, which the emulator takes, for the keys of the
// browser's KeyboardEvent.code.
const glfw = {
    Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59,
    Equal: 61, BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96,
    Escape: 256, Enter: 257, Tab: 258, Backspace: 259, Insert: 260, Delete: 261,
    ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265, PageUp: 266,
    PageDown: 267, Home: 268, End: 269, CapsLock: 280, ScrollLock: 281, NumLock: 282,
    PrintScreen: 283, Pause: 284, NumpadDecimal: 330, NumpadDivide: 331,
    NumpadMultiply: 332, NumpadSubtract: 333, NumpadAdd: 334, NumpadEnter: 335,
    ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, ShiftRight: 344, ControlRight: 345,
    AltRight: 346,
};
for (let i = 0; i < 26; i++)
    glfw["Key" + String.fromCharCode(65 + i)] = 65 + i;
for (let i = 0; i < 10; i++) {
    glfw["Digit" + i] = 48 + i;
    glfw["Numpad" + i] = 320 + i;
}
for (let i = 1; i <= 11; i++)
    glfw["F" + i] = 289 + i;

// The emulator's key for each key of the keyboard picture, by the name
// the key name table gives it; and for its modifiers.
const pictureKeys = {
    Esc: 256, BackSpace: 259, tab: 258, Enter: 257, Space: 32, Ins: 260, Del: 261,
    "-": 45, "=": 61, "[": 91, "]": 93, ";": 59, "'": 39, "`": 96, "\\": 92, ",": 44, ".": 46, "/": 47,
};
for (let i = 1; i <= 10; i++)
    pictureKeys["F" + i] = 289 + i;
for (let i = 0; i < 10; i++)
    pictureKeys[String(i)] = 48 + i;
for (let i = 0; i < 26; i++)
    pictureKeys[String.fromCharCode(97 + i)] = 65 + i;
const modifierKeys = {shift: 340, ctrl: 341, alt: 342};

// The keys that type a command at the prompt.
function keysOf(text) {
    return [...text.toUpperCase()].map(c => (c === " " ? 32 : c === "\r" ? 257 : c.charCodeAt(0)));
}

class Late extends Error {}

// The promise, or a Late error after `ms`.
function bounded(promise, ms, what) {
    let timer;
    return Promise.race([
        promise,
        new Promise((_, reject) => (timer = setTimeout(() => reject(new Late(what)), ms))),
    ]).finally(() => clearTimeout(timer));
}

function loadScript(src) {
    return new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = src;
        script.onload = resolve;
        script.onerror = () => reject(new Error(`${src} did not load`));
        document.head.append(script);
    });
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

export class Dos {
    constructor(element, canvas, note, button, progress) {
        this.element = element;
        this.canvas = canvas;
        this.note = note;
        this.button = button;
        this.progress = progress;
        this.ci = null;
        this.wanted = null; // the KEYS.MAC the DOS should hold; null while the text does not compile
        this.held = null;   // the one KEYPLAY holds
        this.loads = 0;
        this.busy = false;
        this.failed = false;
        this.said = "";
        this.epoch = 0;     // grows when a start or a load is given up, ending its waits
        this.queue = Promise.resolve(); // the emulator takes one file call at a time
        this.handKeys();
    }

    setState(state, note = "") {
        this.element.dataset.state = state;
        this.note.textContent = note;
    }

    // One file call of the emulator after the others.
    serial(call) {
        const result = this.queue.then(call);
        this.queue = result.catch(() => {});
        return result;
    }

    // The name of the file as the drive holds it, in any case; null for
    // none.
    async findName(name) {
        const tree = await this.serial(() => this.ci.fsTree());
        const wanted = name.toUpperCase();
        const found = (tree.nodes || []).find(n => n.nodes === null && n.name.toUpperCase() === wanted);
        return found ? found.name : null;
    }

    async readFile(name) {
        if (this.ci === null)
            return null;
        const held = await this.findName(name);
        return held === null ? null : this.serial(() => this.ci.fsReadFile(held));
    }

    // The emulator's files fetched, with their progress shown; the
    // emulator then finds them in the browser's cache.
    async download() {
        const total = {got: 0, size: 0};
        const shown = () => {
            this.progress.hidden = false;
            if (total.size > 0) {
                this.progress.max = total.size;
                this.progress.value = total.got;
            }
            this.note.textContent = `Downloading the DOS: ${(total.got / 1e6).toFixed(1)}` +
                (total.size ? ` of ${(total.size / 1e6).toFixed(1)} MB` : " MB");
        };
        let last = Date.now();
        const stalled = new Promise((_, reject) => {
            const check = setInterval(() => {
                if (this.element.dataset.state !== "starting")
                    clearInterval(check);
                else if (Date.now() - last > stallBound) {
                    clearInterval(check);
                    reject(new Late(`the download of the DOS stopped for ${stallBound / 1000} s`));
                }
            }, 1000);
        });
        const one = async name => {
            const response = await fetch(name);
            if (!response.ok)
                throw new Error(`${name}: ${response.status} ${response.statusText}`);
            total.size += Number(response.headers.get("Content-Length")) || 0;
            const reader = response.body.getReader();
            for (;;) {
                const {done, value} = await reader.read();
                if (done)
                    break;
                total.got += value.length;
                last = Date.now();
                shown();
            }
        };
        await Promise.race([Promise.all(emulatorFiles.map(one)), stalled]);
        this.progress.hidden = true;
    }

    // Starts the DOS, from off or after a failure.
    async start(mac, compiles) {
        if (this.busy || (this.ci !== null && !this.failed))
            return;
        this.busy = true;
        this.wanted = compiles ? mac : null;
        await this.stop();
        this.failed = false;
        this.setState("starting", "Starting the DOS");
        this.button.disabled = true;
        try {
            await bounded(this.boot(mac), startBound,
                          `the DOS did not start within ${startBound / 1000} s`);
        } catch (e) {
            this.fail(e instanceof Late ? `${e.message}.` : `The DOS did not start: ${e.message}.`);
            return;
        }
        this.busy = false;
        this.settle();
    }

    async boot(mac) {
        await this.download();
        this.note.textContent = "Starting the DOS";
        if (!window.emulators)
            await loadScript("emu/emulators.js");
        const emulators = window.emulators;
        emulators.pathPrefix = new URL("emu/", location.href).href;
        // The emulator takes the buffers it is given: they go as copies.
        const keyplay = new Uint8Array(await (await fetch("dos/KEYPLAY.COM")).arrayBuffer());
        const text = new TextEncoder();
        this.held = mac;
        this.loads = 0;
        this.ci = await emulators.dosboxWorker([
            {dosboxConf: configuration, jsdosConf: {version: emulators.version}},
            {path: "KEYPLAY.COM", contents: keyplay},
            {path: "KEYS.MAC", contents: mac.slice()},
            {path: "LOAD.BAT", contents: text.encode(loadBatch)},
        ]);
        this.showScreen();
        await this.loaded(0);
    }

    // The emulator of an earlier start ended, if any.
    async stop() {
        const ci = this.ci;
        this.ci = null;
        this.epoch++;
        this.queue = Promise.resolve();
        if (ci !== null)
            await bounded(ci.exit(), 5000, "exit").catch(() => {});
    }

    // A wait past its bound: said, and the button starts the DOS again.
    fail(why) {
        this.epoch++;
        this.failed = true;
        this.busy = false;
        this.progress.hidden = true;
        this.button.disabled = false;
        this.button.textContent = "Start the DOS again";
        this.setState("failed", `${why} Start the DOS again with the button above.`);
    }

    showScreen() {
        const context = this.canvas.getContext("2d");
        let image = null;
        const events = this.ci.events();
        events.onFrameSize((width, height) => {
            this.canvas.width = width;
            this.canvas.height = height;
            image = null;
        });
        events.onFrame((rgb, rgba) => {
            const width = this.canvas.width, height = this.canvas.height;
            if (image === null || image.width !== width || image.height !== height)
                image = context.createImageData(width, height);
            if (rgba) {
                image.data.set(rgba.subarray(0, image.data.length));
            } else if (rgb) {
                for (let i = 0, j = 0; j < image.data.length; i += 3, j += 4) {
                    image.data[j] = rgb[i];
                    image.data[j + 1] = rgb[i + 1];
                    image.data[j + 2] = rgb[i + 2];
                    image.data[j + 3] = 255;
                }
            }
            context.putImageData(image, 0, 0);
        });
    }

    // The keys of the screen go to the DOS, all but F12, which leaves it
    // (the PC keyboard of KEYS.TXT has no F12); Tab too.
    handKeys() {
        const hand = pressed => event => {
            if (event.code === "F12") {
                if (pressed) {
                    event.preventDefault();
                    this.button.focus();
                }
                return;
            }
            const code = glfw[event.code];
            if (code === undefined || this.ci === null)
                return;
            event.preventDefault();
            this.ci.sendKeyEvent(code, pressed);
        };
        this.canvas.addEventListener("keydown", hand(true));
        this.canvas.addEventListener("keyup", hand(false));
        this.canvas.addEventListener("pointerdown", () => this.canvas.focus());
    }

    // Waits until LOADED.TXT says that load number `n` is done.
    async loaded(n) {
        for (const epoch = this.epoch; epoch === this.epoch;) {
            const bytes = await this.readFile("LOADED.TXT");
            if (bytes !== null) {
                const said = new TextDecoder("latin1").decode(bytes);
                const lines = said.trim().split(/\r?\n/);
                if (lines[lines.length - 1].trim() === String(n)) {
                    this.said = lines.slice(0, -1).join("\n");
                    return;
                }
            }
            await sleep(pollMs);
        }
        throw new Late("given up");
    }

    // Presses a key of the picture in the DOS, with the modifier held
    // (null for none), as a phone user does, who has no keyboard for it.
    async press(name, modifier) {
        const code = pictureKeys[name];
        if (this.ci === null || this.failed || code === undefined)
            return false;
        const held = modifierKeys[modifier];
        const steps = held ? [[held, true], [code, true], [code, false], [held, false]]
            : [[code, true], [code, false]];
        for (const [key, down] of steps) {
            this.ci.sendKeyEvent(key, down);
            await sleep(keyMs);
        }
        return true;
    }

    running() {
        return this.ci !== null && !this.failed && !this.busy;
    }

    // The KEYS.MAC the text compiles to, or null while it does not.
    want(mac) {
        this.wanted = mac;
        if (this.ci !== null && !this.busy && !this.failed)
            this.settle();
    }

    same(a, b) {
        return a !== null && b !== null && a.length === b.length && a.every((v, i) => v === b[i]);
    }

    // KEYS.MAC written to the drive and loaded: Esc clears what stands at
    // the prompt, then LOAD n, one key after the other (keys pressed in
    // one call are pressed together).
    async load(mac, n) {
        await this.serial(() => this.ci.fsWriteFile("KEYS.MAC", mac.slice()));
        const epoch = this.epoch;
        for (const key of [256, ...keysOf(`LOAD ${n}\r`)]) {
            if (epoch !== this.epoch)
                return;
            this.ci.simulateKeyPress(key);
            await sleep(keyMs);
        }
        await this.loaded(n);
    }

    // Brings the DOS to the KEYS.MAC wanted, one load at a time.
    async settle() {
        while (this.wanted !== null && !this.same(this.wanted, this.held)) {
            this.busy = true;
            const mac = this.wanted;
            this.setState("loading", "Loading the new KEYS.MAC");
            // The emulator takes the buffer it is given: it gets a copy.
            const n = ++this.loads;
            try {
                await bounded(this.load(mac, n), loadBound,
                              `KEYPLAY did not take the new KEYS.MAC within ${loadBound / 1000} s: ` +
                              "a program running in the DOS may have taken the command LOAD");
            } catch (e) {
                this.fail(e instanceof Late ? `${e.message}.` : `The DOS did not load KEYS.MAC: ${e.message}.`);
                return;
            }
            this.held = mac;
            this.busy = false;
        }
        if (this.wanted === null)
            this.setState("stale", "The text does not compile: the DOS keeps the last KEYS.MAC that did");
        else
            this.setState("ready", this.said || "");
        this.button.disabled = false;
    }
}
