// The page's code page 437 against the account cp437_page_test.py wrote
// from Python's codec, through the page's own editor, its downloads and
// its file input: `node cp437_page_test.mjs URL MANIFEST`. One line per
// check, "ok" or "FAIL" and what was wrong; exit status 1 when any failed.
// Nothing of the page's code is loaded here: only what a user sees and
// gets.
import fs from "node:fs";
import {launch} from "./chromium.mjs";
import {check, finish, runsOf, setTextOf, waitForRunOf} from "./checks.mjs";

const [url, manifestPath] = process.argv.slice(2);
const manifest = JSON.parse(fs.readFileSync(manifestPath, "utf8"));
const character = b => manifest.characters[b];
const hexOf = b => b.toString(16).toUpperCase().padStart(2, "0");
const codePoint = c => c === undefined ? "nothing" :
    [...c].map(x => "U+" + x.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")).join(" ");

const browser = await launch();
const page = await browser.newPage();
const errors = [];
page.on("pageerror", e => errors.push(e.message));

const runs = () => runsOf(page);
const waitForRun = run => waitForRunOf(page, run);
const setText = text => setTextOf(page, text);
async function downloaded(selector) {
    const href = await page.$eval(selector, a => a.href).catch(() => null);
    return href === null ? null : Buffer.from(href.split(",")[1], "base64");
}

await page.goto(url);
await waitForRun(1);

await check("bytes to shown text: every byte of a KEYS.TXT opened", async problems => {
    const before = await runs();
    await (await page.$("input#open")).uploadFile(manifest.opened);
    await waitForRun(before + 1);
    const lines = (await page.$eval("#source", e => e.value)).split("\n");
    for (const [i, b] of manifest.shown.entries()) {
        const want = hexOf(b) + "=" + manifest.shownAs[b];
        if (lines[i] !== want)
            problems.push(`byte ${hexOf(b)}h is shown as ${codePoint(lines[i]?.slice(3))}, ` +
                          `the PC's ${codePoint(manifest.shownAs[b])}`);
    }
});

await check("typed text to bytes: every character in the KEYS.TXT saved", async problems => {
    const text = manifest.typed.map(b => hexOf(b) + "=" + character(b) + "\n").join("");
    await setText(text);
    // A line break may be saved as CR LF or LF; no CR is typed.
    const saved = (await downloaded("a#download-text"))?.toString("latin1").replace(/\r\n/g, "\n");
    if (saved === undefined)
        return problems.push("no a#download-text");
    const lines = saved.split("\n");
    for (const [i, b] of manifest.typed.entries()) {
        const want = hexOf(b) + "=" + String.fromCharCode(b);
        const line = b === 0x0a ? lines[i] + "\n" + lines[i + 1] : lines[i + (b > 0x0a)];
        if (line !== want)
            problems.push(`${codePoint(character(b))} typed is saved as ` +
                          `${Buffer.from((line ?? "").slice(3), "latin1").toString("hex") || "nothing"}, ` +
                          `the code page's ${hexOf(b)}`);
    }
});

await check("typed text to bytes: every byte a text line keeps, in the KEYS.MAC", async problems => {
    await setText("F1\n" + manifest.textLines.map(l => l + "\n").join("") + "}\n");
    const hints = await page.$$eval("#hints li", items => items.map(i => i.textContent));
    if (hints.length)
        problems.push("hints: " + JSON.stringify(hints));
    const mac = await downloaded("a#download");
    const want = Buffer.from(manifest.mac, "hex");
    if (mac === null)
        return problems.push("no a#download");
    for (let i = 0; i < Math.max(mac.length, want.length); i++)
        if (mac[i] !== want[i])
            problems.push(`byte ${i} of KEYS.MAC is ${mac[i]?.toString(16) ?? "missing"}, ` +
                          `expected ${want[i]?.toString(16) ?? "none"}`);
});

await check("no errors in the page", async problems => {
    problems.push(...errors);
});

await browser.close();
finish();
