// A DOS on the page: the plain DOSBox engine of the npm package
// `emulators`, served from this site's emu/ folder, started with
// KEYPLAY.COM and KEYS.MAC on its C: drive and KEYPLAY resident. A new
// KEYS.MAC is written to the drive and KEYPLAY loaded again by typing the
// command LOAD at the prompt; LOAD.BAT writes what KEYPLAY says and the
// number of the load into LOADED.TXT, which tells the page that the copy
// in memory is the new one.
//
// The element's data-state: off, starting, ready, loading (a new KEYS.MAC
// on its way), stale (the text does not compile; the DOS keeps the last
// KEYS.MAC that did).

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

// The keys that type a command at the prompt.
function keysOf(text) {
    return [...text.toUpperCase()].map(c => (c === " " ? 32 : c === "\r" ? 257 : c.charCodeAt(0)));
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
    constructor(element, canvas, note) {
        this.element = element;
        this.canvas = canvas;
        this.note = note;
        this.ci = null;
        this.wanted = null; // the KEYS.MAC the DOS should hold; null while the text does not compile
        this.held = null;   // the one KEYPLAY holds
        this.loads = 0;
        this.busy = false;
        this.queue = Promise.resolve(); // the emulator takes one file call at a time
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

    async start(mac, compiles) {
        if (this.ci !== null || this.busy)
            return;
        this.busy = true;
        this.wanted = compiles ? mac : null;
        this.setState("starting", "Starting the DOS");
        try {
            await loadScript("emu/emulators.js");
            const emulators = window.emulators;
            emulators.pathPrefix = new URL("emu/", location.href).href;
            // The emulator takes the buffers it is given: they go as copies.
            const keyplay = new Uint8Array(await (await fetch("dos/KEYPLAY.COM")).arrayBuffer());
            const text = new TextEncoder();
            this.held = mac;
            this.ci = await emulators.dosboxWorker([
                {dosboxConf: configuration, jsdosConf: {version: emulators.version}},
                {path: "KEYPLAY.COM", contents: keyplay},
                {path: "KEYS.MAC", contents: mac.slice()},
                {path: "LOAD.BAT", contents: text.encode(loadBatch)},
            ]);
            this.showScreen();
            await this.loaded(0);
        } catch (e) {
            this.setState("off", `The DOS did not start: ${e.message}`);
            this.ci = null;
            this.busy = false;
            return;
        }
        this.busy = false;
        this.settle();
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
        const hand = pressed => event => {
            // F12, which the PC keyboard of KEYS.TXT does not have, leaves
            // the screen: every other key goes to the DOS, Tab too.
            if (event.code === "F12") {
                if (pressed) {
                    event.preventDefault();
                    document.getElementById("try").focus();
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
        for (;;) {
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
    }

    // The KEYS.MAC the text compiles to, or null while it does not.
    want(mac) {
        this.wanted = mac;
        if (this.ci !== null && !this.busy)
            this.settle();
    }

    same(a, b) {
        return a !== null && b !== null && a.length === b.length && a.every((v, i) => v === b[i]);
    }

    // Brings the DOS to the KEYS.MAC wanted, one load at a time.
    async settle() {
        while (this.wanted !== null && !this.same(this.wanted, this.held)) {
            this.busy = true;
            const mac = this.wanted;
            this.setState("loading", "Loading the new KEYS.MAC");
            // The emulator takes the buffer it is given: it gets a copy.
            await this.serial(() => this.ci.fsWriteFile("KEYS.MAC", mac.slice()));
            const n = ++this.loads;
            // One key after the other: keys pressed in one call are pressed
            // together.
            for (const key of keysOf(`LOAD ${n}\r`)) {
                this.ci.simulateKeyPress(key);
                await sleep(keyMs);
            }
            await this.loaded(n);
            this.held = mac;
            this.busy = false;
        }
        if (this.wanted === null)
            this.setState("stale", "The text does not compile: the DOS keeps the last KEYS.MAC that did");
        else
            this.setState("ready", this.said || "");
    }
}
