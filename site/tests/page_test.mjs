// The page in chromium, as a user drives it, over the files page_test.py
// prepared: `node page_test.mjs URL MANIFEST`. One line per check, "ok" or
// "FAIL" and what was wrong; exit status 1 when any failed.
import fs from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";
import {launch} from "./chromium.mjs";
import {check, finish, runsOf, setTextOf, waitForRunOf} from "./checks.mjs";
import {AxePuppeteer} from "@axe-core/puppeteer";

const here = path.dirname(fileURLToPath(import.meta.url));
const {decode} = await import(path.join(here, "..", "..", "site", "page", "cp437.mjs"));

const [url, manifestPath] = process.argv.slice(2);
const manifest = JSON.parse(fs.readFileSync(manifestPath, "utf8"));
const hex = h => Uint8Array.from(h.match(/../g) || [], b => parseInt(b, 16));
const origin = new URL(url).origin;

const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
const show = bytes => Buffer.from(bytes.slice(0, 48)).toString("hex");

const browser = await launch();
const page = await browser.newPage();
const requests = [];
page.on("request", request => requests.push(request.url()));
const errors = [];
page.on("pageerror", e => errors.push(e.message));

const message = () => page.$eval("#message", e => ({
    text: e.textContent, status: e.dataset.status, line: e.dataset.line, run: Number(e.dataset.run)}));
const runs = () => runsOf(page);
const waitForRun = run => waitForRunOf(page, run);
async function downloadBytes() {
    const href = await page.$eval("a#download", a => a.href).catch(() => null);
    return href === null ? null : Uint8Array.from(Buffer.from(href.split(",")[1], "base64"));
}
async function open(file) {
    const before = await runs();
    const input = await page.$("input#open");
    await input.uploadFile(file);
    return before;
}
const setText = text => setTextOf(page, text);
const hints = () => page.$$eval("#hints li", items => items.map(i => [Number(i.dataset.line), i.textContent]));
const defined = () => page.$$eval("#keyboard [data-key]", keys =>
    Object.fromEntries(keys.filter(k => k.dataset.defined).map(k => [k.dataset.key, k.dataset.defined])));

await page.goto(url);
await waitForRun(1);

// axe-core over the page as it stands, in the light and the dark scheme:
// the violations of WCAG 2.2 AA and of best practice.
async function axe(state) {
    const found = [];
    for (const scheme of ["light", "dark"]) {
        await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: scheme}]);
        const result = await new AxePuppeteer(page)
            .withTags(["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"]).analyze();
        for (const v of result.violations)
            found.push(`${state}, ${scheme}: ${v.id} at ${v.nodes.slice(0, 3).map(n => n.target.join(" ")).join(", ")}`);
    }
    await page.emulateMediaFeatures([]);
    return found;
}

await check("axe: no violation on the fresh page", async problems => {
    problems.push(...await axe("fresh"));
});

await check("the page says what it is: a description, its version, a favicon of its own", async problems => {
    const said = await page.evaluate(() => [document.querySelector('meta[name="description"]')?.content,
        document.querySelector('link[rel="icon"]')?.href, document.querySelector("footer").textContent]);
    if (!said[0] || !said[1] || !said[1].startsWith("data:image/svg+xml"))
        problems.push(JSON.stringify(said.slice(0, 2)));
    if (!/keycomp \d+\.\d+\.\d+ /.test(said[2]))
        problems.push("no version in " + JSON.stringify(said[2]));
    if (requests.some(u => u.endsWith("/favicon.ico")))
        problems.push("favicon.ico is asked for");
});

await check("the example is compiled at first", async problems => {
    const m = await message();
    if (m.text !== "Processing complete!" || m.status !== "0" || m.line !== "" || m.run !== 1)
        problems.push(JSON.stringify(m));
    const text = await page.$eval("#source", e => e.value);
    if (text !== decode(hex(manifest.example)).replace(/\r\n/g, "\n"))
        problems.push("the editor does not hold the example");
    const mac = await downloadBytes();
    if (mac === null || !same(mac, hex(manifest.exampleMac)))
        problems.push("download " + (mac && show(mac)));
});

// The whole table, opened file by file: what keycomp prints, its status,
// the line, and the KEYS.MAC, as the host keycomp gives them.
for (const c of manifest.cases) {
    await check("opened: " + c.name, async problems => {
        const before = await open(c.path);
        await waitForRun(before + 1);
        const m = await message();
        const printed = decode(hex(c.printed));
        if (m.run !== before + 1)
            problems.push(`data-run ${m.run}, expected ${before + 1}`);
        if (m.text !== printed)
            problems.push(`message ${JSON.stringify(m.text.slice(0, 200))}, expected ${JSON.stringify(printed)}`);
        if (m.status !== String(c.status))
            problems.push(`status ${m.status}, expected ${c.status}`);
        const said = printed.match(/ at KEYS\.TXT line (\d+) /);
        if (c.status === 0 ? m.line !== "" : said && m.line !== said[1])
            problems.push(`data-line ${m.line}`);
        const mac = await downloadBytes();
        if (c.status === 0 ? mac === null || !same(mac, hex(c.mac)) : mac !== null)
            problems.push(`download ${mac && show(mac)}, expected ${c.mac && c.mac.slice(0, 96)}`);
    });
}

await check("the same file opened again is compiled again", async problems => {
    const file = manifest.cases[0].path;
    const before = await open(file);
    await waitForRun(before + 1);
    await open(file);
    await waitForRun(before + 2);
    if (await runs() !== before + 2)
        problems.push("data-run " + (await runs()));
});

await check("edits typed into the editor are compiled", async problems => {
    await page.click("#source");
    await page.keyboard.down("Control");
    await page.keyboard.press("a");
    await page.keyboard.up("Control");
    await page.keyboard.press("Delete");
    await page.type("#source", "F1\ndir\n}\n");
    await page.waitForFunction(() => document.querySelector("#message").textContent === "Processing complete!"
        && document.querySelector("#source").value === "F1\ndir\n}\n", {timeout: 10000});
    const mac = await downloadBytes();
    const expected = [0, 0x3b, 0, 0, 0, 0, ...Buffer.from("dir\r\n"), 0];
    if (mac === null || !same(mac, expected))
        problems.push("download " + (mac && show(mac)));
    await page.type("#source", "ctrl 1\n}\n");
    const m = await message();
    if (m.text !== "Key not found ctrl 1\n" || m.status !== "1" || m.line !== "4")
        problems.push(JSON.stringify(m));
    if (await page.$("a#download") !== null)
        problems.push("a#download present while the status is 1");
});

await check("the line of a fault whose message has none", async problems => {
    await setText("F1\n}\n\nshift F2\ncls\n");
    const m = await message();
    if (m.text !== "Premature end of file\n" || m.line !== "4")
        problems.push(JSON.stringify(m));
    const h = await hints();
    if (!h.some(([line, text]) => line === 4 && text.includes("never closed")))
        problems.push(JSON.stringify(h));
});

const hintCases = [
    ["F1\ndir\n\nF2\ncls\n}\n", [[4, "F2 reads as a header"]]],
    ["F1\n}\nf1\n}\nalt 1\n}\nctrl 1\n}\n", [[3, "F1 is defined at line 1 already"],
                                            [7, "the key 1 gives no code with ctrl"]]],
    ["F1\n  }\n}\n!\n}\n", [[2, "only a } that is the first character"],
                           [4, "! is not a key name: it is typed as shift 1"]]],
    ["F1\n}\nF2 dir\n}\nF3\nx\n}", [[3, "the rest of the line after F2 is ignored"],
                                   [7, "no line break ends this line"], [5, "never closed"]]],
    ["F1\n}\nctrl F9\nx\n}\n", [[3, "in DOSBox ctrl F9 closes DOSBox"]]],
];
for (const [text, expected] of hintCases) {
    await check("hints of " + JSON.stringify(text), async problems => {
        await setText(text);
        const h = await hints();
        if (h.length !== expected.length)
            problems.push(JSON.stringify(h));
        for (const [line, words] of expected)
            if (!h.some(([l, t]) => l === line && t.includes(words)))
                problems.push(`no hint on line ${line}: ${words}: ${JSON.stringify(h)}`);
    });
}

await check("characters the code page lacks are written as ? and hinted", async problems => {
    await setText("F1\n\u00e9\u20ac\u00bd\n}\n");
    const mac = await downloadBytes();
    const expected = [0, 0x3b, 0, 0, 0, 0, 0x82, 0x3f, 0xab, 13, 10, 0];
    if (mac === null || !same(mac, expected))
        problems.push("download " + (mac && show(mac)));
    const h = await hints();
    if (!h.some(([line, t]) => line === 2 && t.includes("1 character that code page 437 lacks")))
        problems.push(JSON.stringify(h));
});

await check("the keyboard: one element per key, named as the key name table", async problems => {
    const names = await page.$$eval("#keyboard [data-key]", keys => keys.map(k => k.dataset.key));
    if (JSON.stringify([...names].sort()) !== JSON.stringify([...manifest.keyNames].sort()))
        problems.push(JSON.stringify(names));
});

await check("the keyboard marks the keys with a macro", async problems => {
    await setText(decode(hex(manifest.example)));
    let d = await defined();
    const want = {F1: "plain shift", a: "ctrl", F10: "alt"};
    if (JSON.stringify(Object.fromEntries(Object.entries(d).filter(([, v]) => v))) !== JSON.stringify(
        Object.fromEntries(Object.entries(want).sort(([a], [b]) => names(a) - names(b)))))
        problems.push(JSON.stringify(d));
    // Esc gives one code alone, with shift and with ctrl.
    await setText("Esc\nx\n}\n");
    d = await defined();
    if (d.Esc !== "plain shift ctrl")
        problems.push("Esc: " + d.Esc);
    // While the text does not compile, the picture stays.
    await setText("Esc\nx\n");
    d = await defined();
    if (d.Esc !== "plain shift ctrl")
        problems.push("after a fault, Esc: " + d.Esc);
});
function names(key) {
    return manifest.keyNames.indexOf(key);
}

await check("choosing a key goes to its definition, or begins one", async problems => {
    await setText("F1\ndir\n}\n");
    await page.evaluate(() => document.querySelector("#source").setSelectionRange(8, 8));
    await page.click('#keyboard [data-key="F1"]');
    const at = await page.$eval("#source", e => [e.selectionStart, document.activeElement === e]);
    if (at[0] !== 0 || !at[1])
        problems.push("F1: selection at " + at);
    const before = await runs();
    await page.click('#layer input[value="alt"]');
    await page.click('#keyboard [data-key="F2"]');
    await waitForRun(before + 1);
    const text = await page.$eval("#source", e => e.value);
    if (text !== "F1\ndir\n}\n\nalt F2\n\n}\n")
        problems.push(JSON.stringify(text));
    const d = await defined();
    if (d.F2 !== "alt")
        problems.push("F2: " + d.F2);
    await page.hover('#keyboard [data-key="F1"]');
    const shown = await page.$eval("#key-text", e => e.textContent);
    if (!shown.includes("dir"))
        problems.push("pointing at F1 shows " + JSON.stringify(shown));
    await page.click('#layer input[value="plain"]');
});

await check("the fault's line is marked in the text; the message's line and the hints go to their lines", async problems => {
    await setText("F1\nx\n}\nF1\ny\n}\nctrl 1\n}\n");
    const bands = () => page.$$eval("#marks div", d => d.map(e => [e.className, Math.round(parseFloat(e.style.top))]));
    const height = await page.$eval("#source", e => parseFloat(getComputedStyle(e).lineHeight));
    const pad = await page.$eval("#source", e => parseFloat(getComputedStyle(e).paddingTop));
    const b = await bands();
    const want = [["hinted", Math.round(pad + 3 * height)], ["fault", Math.round(pad + 6 * height)]];
    if (JSON.stringify(b) !== JSON.stringify(want))
        problems.push(`bands ${JSON.stringify(b)}, expected ${JSON.stringify(want)}`);
    await page.click("#go-fault");
    const at = await page.$eval("#source", e => [e.selectionStart, e.selectionEnd, document.activeElement === e]);
    if (at.join() !== "14,20,true")
        problems.push("Go to line selects " + at);
    problems.push(...await axe("an error shown"));
    await page.click('#hints li[data-line="4"] button');
    const hinted = await page.$eval("#source", e => [e.selectionStart, e.selectionEnd]);
    if (hinted.join() !== "7,9")
        problems.push("the hint's line: " + hinted);
});

await check("nothing moves when the status changes", async problems => {
    const place = () => page.evaluate(() => ["#source", "#message", "#hints"].map(s =>
        JSON.stringify(document.querySelector(s).getBoundingClientRect().top)));
    await setText("F1\nx\n}\n");
    const good = await place();
    await setText("F1\nx\n");
    const bad = await place();
    if (good[0] !== bad[0] || good[1] !== bad[1])
        problems.push(`status 0 at ${good}, status 1 at ${bad}`);
    if (await page.$eval("#go-fault", e => getComputedStyle(e).visibility) !== "visible")
        problems.push("Go to line not shown");
});

await check("the keyboard is one Tab stop: arrows move between its keys, Enter chooses one, names say what is shown", async problems => {
    await setText("F1\ndir\n}\n");
    const stops = await page.$$eval("#keyboard [data-key]", keys => keys.filter(k => k.tabIndex === 0).map(k => k.dataset.key));
    if (stops.length !== 1)
        problems.push("Tab stops in the picture: " + JSON.stringify(stops));
    await page.focus('#keyboard [data-key="F1"]');
    const moves = [["ArrowRight", "F2"], ["ArrowDown", "1"], ["ArrowLeft", "Esc"], ["ArrowUp", "F1"],
                   ["End", "F10"], ["Home", "F1"]];
    for (const [key, want] of moves) {
        await press(key);
        const now = await page.evaluate(() => [document.activeElement.dataset.key, document.activeElement.tabIndex]);
        if (now[0] !== want || now[1] !== 0)
            problems.push(`${key}: at ${now}, expected ${want}`);
    }
    const names = await page.$$eval("#keyboard [data-key]", keys => keys.map(k => [k.getAttribute("aria-label"), k.textContent]));
    for (const [name, shown] of names) {
        if (!name.startsWith(shown.trimEnd() + ":"))
            problems.push(`name ${JSON.stringify(name)} for ${JSON.stringify(shown)}`);
    }
    await page.focus('#keyboard [data-key="F2"]');
    const before = await runs();
    await press("Enter");
    await waitForRun(before + 1);
    if (!(await page.$eval("#source", e => e.value)).includes("\nF2\n"))
        problems.push("Enter on F2 did not begin its definition");
});

await check("a KEYS.MAC opened is shown as KEYS.TXT and compiled", async problems => {
    const before = await open(manifest.macPath);
    await waitForRun(before + 2);
    const m = await message();
    const text = await page.$eval("#source", e => e.value);
    if (text !== decode(hex(manifest.macText)).replace(/\r\n/g, "\n"))
        problems.push("the editor holds " + JSON.stringify(text));
    if (m.status !== "0" || m.run !== before + 2)
        problems.push(JSON.stringify(m));
    const mac = await downloadBytes();
    if (mac === null || !same(mac, hex(manifest.exampleMac)))
        problems.push("download " + (mac && show(mac)));
    problems.push(...await axe("a KEYS.MAC opened"));
});

await check("a damaged KEYS.MAC leaves the editor as it was", async problems => {
    const text = await page.$eval("#source", e => e.value);
    const before = await open(manifest.badPath);
    await waitForRun(before + 1);
    const m = await message();
    if (m.text !== decode(hex(manifest.badMessage)) || m.status !== "1" || m.line !== "" ||
        m.run !== before + 1)
        problems.push(JSON.stringify(m));
    if (await page.$eval("#source", e => e.value) !== text)
        problems.push("the editor changed");
    if (await page.$("a#download") !== null)
        problems.push("a#download present");
    problems.push(...await axe("a damaged KEYS.MAC opened"));
});

// By now the whole table, a KEYS.MAC and a damaged one have been opened,
// and texts typed: the page made its two instances when it started.
await check("one instance of each module serves every edit, in the page and in its worker", async problems => {
    const made = () => page.evaluate(() => window.keycompPage.instantiations());
    const here = await made();
    if (here.page !== 2)
        problems.push(`the page made ${here.page} instances`);
    // Texts beyond what the page compiles at once go to the worker: two
    // that compile (blank lines are read and skipped) and one that does not.
    const large = "F1\nx\n}\n" + "\n".repeat(70 * 1024);
    for (const text of [large, large + "F2\n}\n", large + "F3\n" + "y".repeat(300) + "\n}\n"])
        await setText(text);
    const after = await made();
    if (after.page !== 2 || after.worker !== 2)
        problems.push("after three large texts: " + JSON.stringify(after));
});

await check("a KEYS.TXT opened and saved unchanged keeps every byte", async problems => {
    const before = await open(manifest.oddPath);
    await waitForRun(before + 1);
    const href = await page.$eval("a#download-text", a => a.href);
    const saved = Buffer.from(href.split(",")[1], "base64");
    if (!saved.equals(fs.readFileSync(manifest.oddPath)))
        problems.push("saved " + saved.toString("hex"));
});

const sourceBytes = async () => Uint8Array.from(await page.evaluate(() => [...window.keycompPage.sourceBytes()]));
async function press(key, modifier) {
    if (modifier)
        await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    if (modifier)
        await page.keyboard.up(modifier);
}
// The caret at the end of line `line` of the editor.
async function caretAtEndOf(line) {
    await page.$eval("#source", (e, n) => {
        const lines = e.value.split("\n");
        const at = lines.slice(0, n).join("\n").length;
        e.focus();
        e.setSelectionRange(at, at);
    }, line);
}

await check("a CR alone is a character on its line, and an edit undone gives back the bytes", async problems => {
    const file = fs.readFileSync(manifest.shown["cr.txt"]);
    let before = await open(manifest.shown["cr.txt"]);
    await waitForRun(before + 1);
    const text = await page.$eval("#source", e => e.value);
    if (text !== "F1\u266adir\u266a}\u266a")
        problems.push("shown as " + JSON.stringify(text));
    // No line feed: no line, as keycomp reads it.
    const m = await message();
    if (m.text !== "Processing complete!" || m.status !== "0")
        problems.push(JSON.stringify(m));
    before = await runs();
    await caretAtEndOf(1);
    await page.keyboard.type("x");
    await waitForRun(before + 1);
    const typed = await sourceBytes();
    if (!Buffer.from(typed).equals(Buffer.concat([file, Buffer.from("x")])))
        problems.push("after x typed: " + Buffer.from(typed).toString("hex"));
    await press("Backspace");
    await waitForRun(before + 2);
    if (!Buffer.from(await sourceBytes()).equals(file))
        problems.push("after the x taken back: " + Buffer.from(await sourceBytes()).toString("hex"));
});

await check("mixed line ends: each line keeps its own through edits, undo gives back the bytes", async problems => {
    const file = fs.readFileSync(manifest.shown["mixed.txt"]);
    let before = await open(manifest.shown["mixed.txt"]);
    await waitForRun(before + 1);
    const text = await page.$eval("#source", e => e.value);
    if (text !== "F1\na\u25d9\nb\n}\nc\u266ad\u25d9\n")
        problems.push("shown as " + JSON.stringify(text));
    before = await runs();
    await caretAtEndOf(2);
    await page.keyboard.type("z");
    await press("Enter");
    await page.keyboard.type("new");
    await page.waitForFunction(() => document.querySelector("#source").value.includes("new"));
    await waitForRun(before + 5);
    const edited = Buffer.from(await sourceBytes());
    const want = Buffer.from("F1\r\naz\nnew\r\nb\r\n}\r\nc\rd\n", "latin1");
    if (!edited.equals(want))
        problems.push("after the edit: " + JSON.stringify(edited.toString("latin1")));
    await page.focus("#source");
    await press("z", "Control");
    await page.waitForFunction(() => !document.querySelector("#source").value.includes("new"));
    if (!Buffer.from(await sourceBytes()).equals(file))
        problems.push("undone: " + JSON.stringify(Buffer.from(await sourceBytes()).toString("latin1")));
    // The same bytes are what a#download-text gives.
    const href = await page.$eval("a#download-text", a => a.href);
    if (!Buffer.from(href.split(",")[1], "base64").equals(file))
        problems.push("a#download-text differs from sourceBytes()");
});

await check("undo after a file opened brings back the text before it", async problems => {
    await setText("F1\nmine\n}\n");
    const mine = await sourceBytes();
    const before = await open(manifest.shown["cr.txt"]);
    await waitForRun(before + 1);
    await page.focus("#source");
    await press("z", "Control");
    await waitForRun(before + 2);
    if (await page.$eval("#source", e => e.value) !== "F1\nmine\n}\n" || !same(await sourceBytes(), mine))
        problems.push("after Ctrl+Z: " + JSON.stringify(await page.$eval("#source", e => e.value)));
    await page.keyboard.down("Control");
    await page.keyboard.down("Shift");
    await page.keyboard.press("z");
    await page.keyboard.up("Shift");
    await page.keyboard.up("Control");
    if (await page.$eval("#source", e => e.value) !== "F1\u266adir\u266a}\u266a")
        problems.push("after redo: " + JSON.stringify(await page.$eval("#source", e => e.value)));
});

await check("text typed after a file opened or an undo takes that text's line ends", async problems => {
    const typedAs = async (text, wanted) => {
        await setText(text);
        if (!same(await sourceBytes(), Buffer.from(wanted)))
            problems.push(`${JSON.stringify(text)} typed: ` + show(await sourceBytes()));
    };
    // A CR LF file, then an LF one, then back by Ctrl+Z.
    await waitForRun(await open(manifest.shown["share.txt"]) + 1);
    await typedAs("F1\nmine\n}\n", "F1\r\nmine\r\n}\r\n");
    await waitForRun(await open(manifest.shown["utf8.txt"]) + 1);
    await typedAs("F1\nlf\n}\n", "F1\nlf\n}\n");
    await page.focus("#source");
    for (let i = 0; i < 2; i++) {
        const before = await runs();
        await press("z", "Control");
        await waitForRun(before + 1);
    }
    if (await page.$eval("#source", e => e.value) !== "F1\nmine\n}\n")
        problems.push("after Ctrl+Z twice: " + JSON.stringify(await page.$eval("#source", e => e.value)));
    await typedAs("F1\nmine again\n}\n", "F1\r\nmine again\r\n}\r\n");
});

await check("a definition begun from the keyboard and an example chosen are undone by Ctrl+Z", async problems => {
    await setText("F1\ndir\n}\n");
    let before = await runs();
    await page.click('#keyboard [data-key="F3"]');
    await waitForRun(before + 1);
    if (await page.$eval("#source", e => e.value) !== "F1\ndir\n}\n\nF3\n\n}\n")
        problems.push("begun: " + JSON.stringify(await page.$eval("#source", e => e.value)));
    await press("z", "Control");
    await waitForRun(before + 2);
    if (await page.$eval("#source", e => e.value) !== "F1\ndir\n}\n")
        problems.push("after Ctrl+Z: " + JSON.stringify(await page.$eval("#source", e => e.value)));
    before = await runs();
    await page.select("select#example", "LETTER.TXT");
    await waitForRun(before + 1);
    const letter = fs.readFileSync(path.join(here, "..", "..", "examples", "LETTER.TXT"));
    if (!Buffer.from(await sourceBytes()).equals(letter))
        problems.push("LETTER.TXT not in the editor byte for byte");
    await page.focus("#source");
    await press("z", "Control");
    await waitForRun(before + 2);
    if (await page.$eval("#source", e => e.value) !== "F1\ndir\n}\n")
        problems.push("after Ctrl+Z: " + JSON.stringify(await page.$eval("#source", e => e.value)));
});

await check("Esc and Ctrl characters typed, shown as the PC shows them, compiled as themselves", async problems => {
    await setText("F1\n");
    const before = await runs();
    await caretAtEndOf(2);
    await press("q", "Control");
    await press("Escape");
    await page.keyboard.type(":w");
    await press("q", "Control");
    await press("g");
    await press("Enter");
    await page.keyboard.type("}");
    await press("Enter");
    await page.waitForFunction(() => document.querySelector("#message").textContent === "Processing complete!");
    const text = await page.$eval("#source", e => e.value);
    if (text !== "F1\n\u2190:w\u2022\n}\n")
        problems.push("shown as " + JSON.stringify(text));
    const mac = await downloadBytes();
    const want = [0, 0x3b, 0, 0, 0, 0, 0x1b, 0x3a, 0x77, 0x07, 13, 10, 0];
    if (mac === null || !same(mac, want))
        problems.push("KEYS.MAC " + (mac && show(mac)));
    if (await runs() <= before)
        problems.push("not compiled");
});

await check("Tab types a tab; Esc then Tab and Ctrl+M move on from the editor, as the page says", async problems => {
    await setText("F1\n");
    await caretAtEndOf(2);
    await press("Tab");
    if (await page.$eval("#source", e => e.value) !== "F1\n\t" ||
        await page.evaluate(() => document.activeElement.id) !== "source")
        problems.push("Tab: " + JSON.stringify(await page.$eval("#source", e => e.value)));
    await press("Escape");
    await press("Tab");
    if (await page.evaluate(() => document.activeElement.id) === "source")
        problems.push("Esc then Tab stays in the editor");
    await page.focus("#source");
    await press("m", "Control");
    await press("Tab");
    if (await page.evaluate(() => document.activeElement.id) === "source")
        problems.push("after Ctrl+M Tab stays in the editor");
    await page.focus("#source");
    await press("m", "Control");
    const note = await page.$eval("#editor-note", e => e.textContent);
    if (!note.includes("Esc then Tab"))
        problems.push("the page does not say how to leave: " + JSON.stringify(note));
});

await check("a UTF-8 file: hinted on its lines, converted to code page 437, and the conversion undone", async problems => {
    const file = fs.readFileSync(manifest.shown["utf8.txt"]);
    let before = await open(manifest.shown["utf8.txt"]);
    await waitForRun(before + 1);
    const h = await hints();
    const lines = h.filter(([, t]) => t.includes("UTF-8")).map(([l]) => l);
    if (JSON.stringify(lines) !== "[2,5]")
        problems.push("UTF-8 hints on lines " + JSON.stringify(h));
    before = await runs();
    await page.click("button#convert");
    await waitForRun(before + 1);
    const want = Buffer.from([...Buffer.from("F1\ncaf"), 0x82, ...Buffer.from("\n}\nF2\n?quoted? ?\n}\n")]);
    if (!Buffer.from(await sourceBytes()).equals(want))
        problems.push("converted: " + Buffer.from(await sourceBytes()).toString("hex"));
    if (!await page.$eval("button#convert", b => b.hidden))
        problems.push("the offer stays after the conversion");
    await page.focus("#source");
    await press("z", "Control");
    await waitForRun(before + 2);
    if (!Buffer.from(await sourceBytes()).equals(file))
        problems.push("undone: " + Buffer.from(await sourceBytes()).toString("hex"));
});

await check("a second file dropped is said, the first opened", async problems => {
    const before = await runs();
    await page.evaluate(() => {
        const files = new DataTransfer();
        files.items.add(new File(["F1\r\nfirst\r\n}\r\n"], "ONE.TXT"));
        files.items.add(new File(["F2\r\n}\r\n"], "TWO.TXT"));
        document.querySelector("#drop").dispatchEvent(new DragEvent("drop", {dataTransfer: files, bubbles: true}));
    });
    await waitForRun(before + 1);
    if (!(await page.$eval("#source", e => e.value)).includes("first"))
        problems.push("the first file is not opened");
    const note = await page.$eval("#file-note", e => e.textContent);
    if (!note.includes("ONE.TXT") || !note.includes("1 more"))
        problems.push("said: " + JSON.stringify(note));
});

await check("a 10 MB file: compiled whole as keycomp does, shown in part read-only, and undone", async problems => {
    await setText("F1\nmine\n}\n");
    const before = await open(manifest.big.path);
    await waitForRun(before + 1);
    const m = await message();
    if (m.text !== decode(hex(manifest.big.printed)) || m.status !== String(manifest.big.status))
        problems.push(JSON.stringify(m).slice(0, 300));
    const mac = await downloadBytes();
    if (manifest.big.mac === null ? mac !== null : mac === null || !same(mac, hex(manifest.big.mac)))
        problems.push("download " + (mac && show(mac)));
    const held = await page.evaluate(() => window.keycompPage.sourceBytes().length);
    if (held !== fs.statSync(manifest.big.path).size)
        problems.push(`sourceBytes() holds ${held} bytes`);
    const shown = await page.$eval("#source", e => [e.readOnly, e.value.length]);
    if (!shown[0] || shown[1] > 70000)
        problems.push("the editor: " + JSON.stringify(shown));
    if (!(await page.$eval("#file-note", e => e.textContent)).includes("read-only"))
        problems.push("the page does not say it is read-only");
    const saved = await page.$eval("a#download-text", a => fetch(a.href).then(r => r.arrayBuffer()).then(b => b.byteLength));
    if (saved !== fs.statSync(manifest.big.path).size)
        problems.push("a#download-text is not the whole file: " + saved);
    // A key typed there changes nothing.
    await page.focus("#source");
    await page.keyboard.type("x");
    if (await runs() !== before + 1)
        problems.push("a key typed compiled");
    await page.click("button#back");
    await waitForRun(before + 2);
    if (await page.$eval("#source", e => [e.readOnly, e.value].join()) !== "false,F1\nmine\n}\n")
        problems.push("back: " + JSON.stringify(await page.$eval("#source", e => e.value.slice(0, 40))));
});

await check("edits coming faster than a large text compiles: the last result is of the current text", async problems => {
    const large = "F1\nx\n}\n" + "\n".repeat(70000);
    await setText(large);
    const before = await runs();
    await caretAtEndOf(70004);
    await page.keyboard.type("F2\nab");
    await page.waitForFunction(() => document.querySelector("#message").textContent === "Premature end of file\n"
        && document.querySelector("#message").dataset.line === "70004", {timeout: 10000});
    await new Promise(r => setTimeout(r, 300));
    const m = await message();
    if (m.run <= before || m.run > before + 6)
        problems.push(`data-run ${m.run}, before ${before}`);
    if (m.text !== "Premature end of file\n")
        problems.push(JSON.stringify(m));
});

await check("every file of examples/ is offered, with a line on it, and opens byte for byte", async problems => {
    const folder = path.join(here, "..", "..", "examples");
    const files = fs.readdirSync(folder).filter(n => n.toUpperCase().endsWith(".TXT")).sort();
    const offered = await page.$$eval("select#example option", o => o.map(e => [e.value, e.dataset.about]));
    if (JSON.stringify(offered.map(([v]) => v).sort()) !== JSON.stringify(files))
        problems.push("offered: " + JSON.stringify(offered));
    for (const [name, about] of offered) {
        if (!about)
            problems.push(`${name}: no line on what it shows`);
        const before = await runs();
        await page.select("select#example", name);
        await waitForRun(before + 1);
        if (!Buffer.from(await sourceBytes()).equals(fs.readFileSync(path.join(folder, name))))
            problems.push(`${name}: not in the editor byte for byte`);
        if ((await message()).status !== "0")
            problems.push(`${name}: ${JSON.stringify(await message())}`);
        if (await page.$eval("#example-about", e => e.textContent) !== about)
            problems.push(`${name}: its line is not shown`);
    }
});

await check("a#share: the link opens the page with the text byte for byte, before the kept one", async problems => {
    const file = fs.readFileSync(manifest.shown["share.txt"]);
    const before = await open(manifest.shown["share.txt"]);
    await waitForRun(before + 1);
    await page.waitForFunction(() => document.querySelector("a#share").dataset.run ===
        document.querySelector("#message").dataset.run);
    const link = await page.$eval("a#share", a => a.href);
    const here = {message: await message(), mac: await downloadBytes(), text: await page.$eval("#source", e => e.value)};
    await setText("F1\nkept instead\n}\n");
    const other = await browser.newPage();
    const otherErrors = [];
    other.on("pageerror", e => otherErrors.push(e.message));
    await other.goto(link);
    await other.waitForFunction(() => document.querySelector("#message").dataset.run === "1");
    const there = await other.evaluate(() => ({
        bytes: [...window.keycompPage.sourceBytes()], text: document.querySelector("#source").value,
        message: document.querySelector("#message").textContent,
        status: document.querySelector("#message").dataset.status,
        mac: document.querySelector("a#download")?.href ?? null, address: location.href}));
    if (!Buffer.from(there.bytes).equals(file))
        problems.push("bytes " + Buffer.from(there.bytes).toString("hex"));
    if (there.text !== here.text || there.message !== here.message.text || there.status !== here.message.status)
        problems.push(JSON.stringify(there).slice(0, 300));
    if (there.mac === null || !Buffer.from(there.mac.split(",")[1], "base64").equals(Buffer.from(here.mac)))
        problems.push("the KEYS.MAC differs");
    if (there.address.includes("#keys="))
        problems.push("the address keeps the text: a reload would lose the edits");
    // The kept text is one undo back.
    await other.focus("#source");
    await other.keyboard.down("Control");
    await other.keyboard.press("z");
    await other.keyboard.up("Control");
    if (await other.$eval("#source", e => e.value) !== "F1\nkept instead\n}\n")
        problems.push("undo: " + JSON.stringify(await other.$eval("#source", e => e.value)));
    problems.push(...otherErrors);
    await other.close();
});

await check("the text survives a reload", async problems => {
    await setText("F1\nkept\tover a reload \u00e9\n}\n");
    const kept = await sourceBytes();
    await page.reload();
    await waitForRun(1);
    if (await page.$eval("#source", e => e.value) !== "F1\nkept\tover a reload \u00e9\n}\n" ||
        !same(await sourceBytes(), kept))
        problems.push("after the reload: " + JSON.stringify(await page.$eval("#source", e => e.value)));
    const m = await message();
    if (m.status !== "0" || m.run !== 1)
        problems.push(JSON.stringify(m));
    // The example is one choice away.
    await page.select("select#example", "KEYS.TXT");
    await waitForRun(2);
    if (await page.$eval("#source", e => e.value) !== decode(hex(manifest.example)).replace(/\r\n/g, "\n"))
        problems.push("the example is not back");
});

// The DOS: a defined key pressed in its screen types its text, and after
// an edit the new text.
async function dosFile(name, wanted) {
    for (let i = 0; i < 200; i++) {
        const bytes = await page.evaluate(n => window.keycompPage.dosReadFile(n).then(b => b && [...b]), name);
        if (bytes && Buffer.from(bytes).toString("latin1").includes(wanted))
            return true;
        await new Promise(r => setTimeout(r, 50));
    }
    return false;
}
const dosState = () => page.$eval("#dos", e => e.dataset.state);
const tryDos = manifest.noDos ? (name, body) => console.log(`skip ${name}: ${manifest.noDos}`) : check;
await tryDos("the DOS plays the macros, and the new ones after an edit", async problems => {
    if (await dosState() !== "off")
        problems.push("before the button: " + await dosState());
    await setText("F1\necho one>OUT.TXT\n}\n");
    await page.evaluate(() => {
        window.dosNotes = [];
        new MutationObserver(() => window.dosNotes.push(document.querySelector("#dos-note").textContent))
            .observe(document.querySelector("#dos-note"), {childList: true, characterData: true, subtree: true});
    });
    await page.click("button#try");
    await page.waitForFunction(() => document.querySelector("#dos").dataset.state === "ready", {timeout: 30000});
    const notes = await page.evaluate(() => window.dosNotes);
    if (!notes.some(n => /Downloading the DOS: [0-9.]+ of [0-9.]+ MB/.test(n)))
        problems.push("no progress shown while starting: " + JSON.stringify(notes.slice(0, 5)));
    if (await page.evaluate(() => window.keycompPage.dosReadFile("NOFILE.TXT")) !== null)
        problems.push("a missing file does not give null");
    await page.focus("#dos canvas");
    await page.keyboard.press("F1");
    if (!await dosFile("out.txt", "one"))
        problems.push("F1 did not type its text");
    await setText("F1\necho two>OUT.TXT\n}\n");
    if (await dosState() !== "loading")
        problems.push("after the edit: " + await dosState());
    await page.waitForFunction(() => document.querySelector("#dos").dataset.state === "ready", {timeout: 20000});
    await page.focus("#dos canvas");
    await page.keyboard.press("F1");
    if (!await dosFile("OUT.TXT", "two"))
        problems.push("F1 did not type its new text");
    await page.focus("#dos canvas");
    await page.keyboard.press("F12");
    if (await page.evaluate(() => document.activeElement.id) !== "try")
        problems.push("F12 does not leave the DOS screen");
    problems.push(...await axe("the DOS ready"));
    await setText("F1\necho two>OUT.TXT\n");
    if (await dosState() !== "stale")
        problems.push("while the text does not compile: " + await dosState());
    problems.push(...await axe("the DOS stale"));
});

await tryDos("a command half-typed at the DOS prompt is cleared, never run, and the new KEYS.MAC loads", async problems => {
    await setText("F1\necho one>OUT.TXT\n}\n");
    await page.waitForFunction(() => document.querySelector("#dos").dataset.state === "ready", {timeout: 20000});
    await page.focus("#dos canvas");
    await page.keyboard.type("echo half>HALF.TXT");
    await new Promise(r => setTimeout(r, 300));
    const start = Date.now();
    await setText("F1\necho three>OUT.TXT\n}\n");
    await page.waitForFunction(() => document.querySelector("#dos").dataset.state === "ready", {timeout: 5000});
    if (Date.now() - start > 2000)
        problems.push(`ready after ${Date.now() - start} ms`);
    await page.focus("#dos canvas");
    await page.keyboard.press("F1");
    if (!await dosFile("OUT.TXT", "three"))
        problems.push("F1 did not type its new text");
    if (await page.evaluate(() => window.keycompPage.dosReadFile("HALF.TXT")) !== null)
        problems.push("the half-typed command was run");
});

await tryDos("a DOS that stops answering fails in bounded time, and starts again", async problems => {
    // COPY CON stops this emulator (its engine traps, "unreachable"): the
    // command LOAD is never run. That trap is the emulator's, not the
    // page's.
    const errorsBefore = errors.length;
    await page.focus("#dos canvas");
    await page.keyboard.type("copy con EATEN.TXT");
    await page.keyboard.press("Enter");
    await new Promise(r => setTimeout(r, 300));
    await setText("F1\necho four>OUT.TXT\n}\n");
    await page.waitForFunction(() => document.querySelector("#dos").dataset.state === "failed", {timeout: 10000});
    const note = await page.$eval("#dos-note", e => e.textContent);
    if (!note.includes("Start the DOS again"))
        problems.push("said: " + JSON.stringify(note));
    await page.click("button#try");
    await page.waitForFunction(() => document.querySelector("#dos").dataset.state === "ready", {timeout: 30000});
    await page.focus("#dos canvas");
    await page.keyboard.press("F1");
    if (!await dosFile("OUT.TXT", "four"))
        problems.push("after the new start F1 did not type the current text");
    const trapped = errors.splice(errorsBefore);
    errors.push(...trapped.filter(e => e !== "unreachable"));
});

await tryDos("on a phone: every key shown whole, the DOS as wide as the screen, a key of the picture pressed in it", async problems => {
    const phone = await browser.newPage();
    phone.on("pageerror", e => errors.push(e.message));
    await phone.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true});
    await phone.goto(url);
    await phone.waitForFunction(() => document.querySelector("#message").dataset.run >= "1");
    await phone.$eval("#source", e => {
        e.value = "F1\necho phone>PHONE.TXT\n}\nshift F2\necho shifted>SHIFT.TXT\n}\n";
        e.dispatchEvent(new Event("input", {bubbles: true}));
    });
    for (const width of [320, 390]) {
        await phone.setViewport({width, height: 844, isMobile: true, hasTouch: true});
        const clipped = await phone.$$eval("#keyboard [data-key]", keys => keys.filter(k =>
            [...k.children].some(c => c.getBoundingClientRect().width > k.clientWidth + 0.5) ||
            k.scrollHeight > k.clientHeight + 0.5).map(k => k.dataset.key));
        if (clipped.length)
            problems.push(`${width} px: clipped ${clipped}`);
    }
    await phone.tap("button#try");
    await phone.waitForFunction(() => document.querySelector("#dos").dataset.state === "ready", {timeout: 30000});
    const wide = await phone.$eval("#dos canvas", c => c.getBoundingClientRect().right);
    if (wide > 390)
        problems.push(`the DOS screen reaches ${wide} px`);
    await phone.tap("#press-in-dos");
    await phone.tap('#keyboard [data-key="F1"]');
    await phone.tap('#layer input[value="shift"]');
    await phone.tap('#keyboard [data-key="F2"]');
    const read = async (name, wanted) => {
        for (let i = 0; i < 100; i++) {
            const bytes = await phone.evaluate(n => window.keycompPage.dosReadFile(n).then(b => b && [...b]), name);
            if (bytes && Buffer.from(bytes).toString("latin1").includes(wanted))
                return true;
            await new Promise(r => setTimeout(r, 50));
        }
        return false;
    };
    if (!await read("PHONE.TXT", "phone"))
        problems.push("F1 chosen on the picture did not play in the DOS");
    if (!await read("SHIFT.TXT", "shifted"))
        problems.push("shift F2 chosen on the picture did not play in the DOS");
    await phone.close();
});

await check("keycomp.html alone, opened from file://: compiles, a large text in its worker, the examples; says it has no DOS", async problems => {
    const size = fs.statSync(manifest.singleFile).size;
    if (size > 65536)
        problems.push(`keycomp.html is ${size} bytes`);
    const alone = await browser.newPage();
    const asked = [], failed = [];
    alone.on("request", r => asked.push(r.url()));
    alone.on("pageerror", e => failed.push(e.message));
    await alone.goto("file://" + manifest.singleFile);
    await alone.waitForFunction(() => document.querySelector("#message").dataset.run === "1", {timeout: 10000});
    const shown = () => alone.$eval("#message", e => [e.textContent, e.dataset.status, Number(e.dataset.run)]);
    const setAlone = text => alone.$eval("#source", (e, t) => {
        e.value = t;
        e.dispatchEvent(new Event("input", {bubbles: true}));
    }, text);
    let m = await shown();
    if (m[0] !== "Processing complete!" || m[1] !== "0")
        problems.push("at first: " + JSON.stringify(m));
    await setAlone("F1\nx\n}\n" + "\n".repeat(70000) + "F2\n");
    await alone.waitForFunction(() => document.querySelector("#message").dataset.run === "2", {timeout: 10000});
    m = await shown();
    if (m[0] !== "Premature end of file\n")
        problems.push("the large text: " + JSON.stringify(m));
    await alone.select("select#example", "DOSCMDS.TXT");
    await alone.waitForFunction(() => document.querySelector("#message").dataset.run === "3");
    const bytes = Buffer.from(await alone.evaluate(() => [...window.keycompPage.sourceBytes()]));
    if (!bytes.equals(fs.readFileSync(path.join(here, "..", "..", "examples", "DOSCMDS.TXT"))))
        problems.push("DOSCMDS.TXT not byte for byte");
    const dos = await alone.evaluate(() => [document.querySelector("#try").disabled, document.querySelector("#dos-note").textContent]);
    if (!dos[0] || !dos[1].includes("no DOS"))
        problems.push("the DOS: " + JSON.stringify(dos));
    const away = asked.filter(u => !u.startsWith("file://" + manifest.singleFile) && !u.startsWith("data:") && !u.startsWith("blob:"));
    if (away.length)
        problems.push("asked for " + JSON.stringify(away));
    problems.push(...failed);
    await alone.close();
});

await check("layout: at 1280x800 and wider the DOS stands beside the editor, above the fold; empty panels say what goes there", async problems => {
    const wide = await browser.newPage();
    for (const [width, height] of [[1280, 800], [1920, 1080]]) {
        await wide.setViewport({width, height});
        await wide.goto(url);
        await wide.waitForFunction(() => document.querySelector("#message").dataset.run === "1");
        const at = await wide.evaluate(() => {
            const box = s => document.querySelector(s).getBoundingClientRect();
            return {editor: box("#source"), dos: box("#dos"), button: box("#try")};
        });
        if (at.dos.left < at.editor.right || at.button.bottom > height)
            problems.push(`${width}x${height}: ${JSON.stringify(at)}`);
    }
    await wide.$eval("#source", e => {
        e.value = "F1\nx\n}\n";
        e.dispatchEvent(new Event("input", {bubbles: true}));
    });
    const said = await wide.evaluate(() => [document.querySelector("#hints-more").textContent,
        document.querySelector("#key-text").textContent]);
    if (!said[0].startsWith("No hints") || !said[1].includes("Point at a key"))
        problems.push(JSON.stringify(said));
    await wide.close();
});

await check("no request leaves the page's origin, its workers' included", async problems => {
    const away = requests.filter(u => !u.startsWith(origin + "/") && !u.startsWith("data:") && !u.startsWith("blob:"));
    if (away.length)
        problems.push(JSON.stringify(away));
    if (!manifest.noDos && !requests.some(u => u.endsWith("/emu/wdosbox.wasm")))
        problems.push("the worker's requests are not seen: " + JSON.stringify(requests));
});

await check("no errors in the page", async problems => {
    problems.push(...errors);
});

await browser.close();
finish();
