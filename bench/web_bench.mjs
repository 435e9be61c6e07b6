// The browser page's figures in headless chromium: `node web_bench.mjs URL
// LARGEST_KEYS_TXT RUNS BIG_FILE MEGABYTE_FILE EDITABLE_FILE [BEFORE_URL]`
// prints them as JSON; with BEFORE_URL, the page of another build measured
// too (the edit of the largest KEYS.TXT), a load of it after each of URL's. Times are the page's own
// clock (performance.now(), from the start of the navigation), read by an
// observer of #message and #dos put into the page before it loads.
import fs from "node:fs";
import {launch} from "../site/tests/chromium.mjs";
import lighthouse from "../site/tests/node_modules/lighthouse/core/index.js";
import desktopConfig from "../site/tests/node_modules/lighthouse/core/config/desktop-config.js";

const [url, largestPath, runsText, bigPath, megabytePath, editablePath, beforeUrl] = process.argv.slice(2);
const runs = Number(runsText);
const largest = fs.readFileSync(largestPath, "latin1");

const browser = await launch();

function watch() {
    window.benchTimes = {firstResult: null, ready: null};
    new MutationObserver(() => {
        const message = document.querySelector("#message");
        if (message && message.dataset.run === "1" && window.benchTimes.firstResult === null)
            window.benchTimes.firstResult = performance.now();
        const dos = document.querySelector("#dos");
        if (dos && dos.dataset.state === "ready" && window.benchTimes.ready === null)
            window.benchTimes.ready = performance.now();
    }).observe(document, {subtree: true, attributes: true, childList: true});
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figures = {firstResult: [], compile: [], compileToFrame: [], ready: [], compileAgain: [],
                 compileBefore: [], compileAgainBefore: []};

// The largest KEYS.TXT as one edit: the compile and everything shown with
// it, then to the next frame. `again` edits it once more (a line break
// added at its end) after that frame.
async function largestEdit(page, again = "") {
    const times = await page.evaluate(text => new Promise(resolve => {
        const source = document.querySelector("#source");
        source.value = text;
        const start = performance.now();
        source.dispatchEvent(new Event("input", {bubbles: true}));
        const shown = performance.now();
        requestAnimationFrame(() => resolve([shown - start, performance.now() - start]));
    }), largest.replace(/\r\n/g, "\n") + again);
    const status = await page.$eval("#message", e => e.dataset.status);
    if (status !== "0")
        throw new Error("the largest KEYS.TXT does not compile in the page");
    return times;
}

for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(watch);
    await page.goto(url, {waitUntil: "load"});
    await page.waitForFunction(() => window.benchTimes.firstResult !== null);
    figures.firstResult.push(await page.evaluate(() => window.benchTimes.firstResult));
    const [work, frame] = await largestEdit(page);
    figures.compile.push(work);
    figures.compileToFrame.push(frame);
    figures.compileAgain.push((await largestEdit(page, "\n"))[0]);
    if (beforeUrl) {
        const other = await browser.newPage();
        await other.evaluateOnNewDocument(watch);
        await other.goto(beforeUrl, {waitUntil: "load"});
        await other.waitForFunction(() => window.benchTimes.firstResult !== null);
        figures.compileBefore.push((await largestEdit(other))[0]);
        figures.compileAgainBefore.push((await largestEdit(other, "\n"))[0]);
        await other.close();
    }
    if (i < Math.min(runs, 5)) {
        const clicked = await page.evaluate(() => {
            document.querySelector("#try").click();
            return performance.now();
        });
        await page.waitForFunction(() => window.benchTimes.ready !== null, {timeout: 30000});
        figures.ready.push(await page.evaluate(() => window.benchTimes.ready) - clicked);
    }
    await page.close();
}

// The longest tasks of the page, from the browser's long-task timing.
function watchTasks() {
    window.benchTasks = [];
    new PerformanceObserver(list => window.benchTasks.push(...list.getEntries().map(e => [e.startTime, e.duration])))
        .observe({type: "longtask"});
    window.benchRuns = [];
    new MutationObserver(() => window.benchRuns.push(performance.now()))
        .observe(document.querySelector("#message"), {attributes: true, attributeFilter: ["data-run"]});
}
const longest = (tasks, from) => Math.max(0, ...tasks.filter(([start, d]) => start + d >= from).map(([, d]) => d));
const settle = () => new Promise(r => setTimeout(r, 3000));
figures.bigShown = [];
figures.bigLongestTask = [];
figures.megabyteKey = [];
figures.megabyteLongestTask = [];
figures.halfTypedReady = [];
for (let i = 0; i < 3; i++) {
    const page = await browser.newPage();
    await page.goto(url, {waitUntil: "load"});
    await page.waitForFunction(() => document.querySelector("#message").dataset.run === "1");
    await page.evaluate(watchTasks);
    // A 10 MB file opened: from the file chosen to its message shown.
    await page.evaluate(() => document.querySelector("#open").addEventListener("change",
        () => (window.benchChosen = performance.now()), {capture: true}));
    await (await page.$("input#open")).uploadFile(bigPath);
    await page.waitForFunction(() => window.benchRuns.length >= 1, {timeout: 60000});
    await settle();
    const big = await page.evaluate(() => [window.benchChosen, window.benchRuns[0], window.benchTasks]);
    figures.bigShown.push(big[1] - big[0]);
    figures.bigLongestTask.push(longest(big[2], big[0]));
    // A 1 MB file is shown read-only: a key typed there changes nothing.
    await (await page.$("input#open")).uploadFile(megabytePath);
    await page.waitForFunction(() => window.benchRuns.length >= 2, {timeout: 60000});
    await settle();
    const held = await page.evaluate(() => window.keycompPage.sourceBytes().length);
    await page.focus("#source");
    await page.keyboard.press("x");
    await settle();
    if (!await page.$eval("#source", e => e.readOnly) || await page.evaluate(() => window.keycompPage.sourceBytes().length) !== held)
        throw new Error("the 1 MB file is not shown read-only");
    figures.megabyteReadOnly = true;
    // A key typed at the end of the largest file the editor holds: to the
    // message of the text with it shown (the last compile after the key).
    await (await page.$("input#open")).uploadFile(editablePath);
    await page.waitForFunction(() => window.benchRuns.length >= 3, {timeout: 60000});
    await settle();
    await page.evaluate(() => {
        const source = document.querySelector("#source");
        source.focus();
        source.setSelectionRange(source.value.length, source.value.length);
        source.addEventListener("keydown", () => (window.benchKey = performance.now()), {capture: true, once: true});
        window.benchRuns = [];
        window.benchTasks = [];
    });
    await page.keyboard.press("x");
    await settle();
    const key = await page.evaluate(() => [window.benchKey, window.benchRuns, window.benchTasks,
        window.keycompPage.sourceBytes().at(-1)]);
    if (key[3] !== 0x78 || key[1].length === 0)
        throw new Error("the key typed in the 1 MB file did not reach its text");
    figures.megabyteKey.push(key[1].at(-1) - key[0]);
    figures.megabyteLongestTask.push(longest(key[2], key[0]));
    // A command half-typed at the DOS prompt, then an edit: to ready.
    await page.select("select#example", "KEYS.TXT");
    await page.click("#try");
    await page.waitForFunction(() => document.querySelector("#dos").dataset.state === "ready", {timeout: 30000});
    await page.focus("#dos canvas");
    await page.keyboard.type("dir");
    const edited = await page.evaluate(() => {
        const source = document.querySelector("#source");
        source.value = "F1\ncls\n}\n";
        source.dispatchEvent(new Event("input", {bubbles: true}));
        return performance.now();
    });
    await page.waitForFunction(() => document.querySelector("#dos").dataset.state === "ready", {timeout: 30000});
    figures.halfTypedReady.push(await page.evaluate(() => performance.now()) - edited);
    await page.close();
}

// A link to the largest KEYS.TXT opened: to its result shown.
figures.linkResult = [];
{
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => document.querySelector("#message").dataset.run === "1");
    await page.evaluate(text => {
        const source = document.querySelector("#source");
        source.value = text;
        source.dispatchEvent(new Event("input", {bubbles: true}));
    }, largest.replace(/\r\n/g, "\n"));
    await page.waitForFunction(() => document.querySelector("a#share").dataset.run === document.querySelector("#message").dataset.run);
    const link = await page.$eval("a#share", a => a.href);
    await page.close();
    for (let i = 0; i < runs; i++) {
        const opened = await browser.newPage();
        await opened.evaluateOnNewDocument(watch);
        await opened.goto(link, {waitUntil: "load"});
        await opened.waitForFunction(() => window.benchTimes.firstResult !== null);
        figures.linkResult.push(await opened.evaluate(() => window.benchTimes.firstResult));
        await opened.close();
    }
}

// Lighthouse's four scores, as a phone and as a desktop see the page.
const scores = {};
for (const [name, config] of [["mobile", undefined], ["desktop", desktopConfig]]) {
    const page = await browser.newPage();
    const result = await lighthouse(url, {output: "json", logLevel: "error",
        onlyCategories: ["performance", "accessibility", "best-practices", "seo"]}, config, page);
    scores[name] = Object.fromEntries(Object.entries(result.lhr.categories).map(([k, v]) => [k, Math.round(v.score * 100)]));
    scores.version = result.lhr.lighthouseVersion;
    await page.close();
}
await browser.close();
const summary = {lighthouse: scores};
for (const [name, values] of Object.entries(figures))
    if (Array.isArray(values))
        summary[name] = {runs: values.length, median: median(values), max: Math.max(...values)};
summary.megabyteReadOnly = figures.megabyteReadOnly;
console.log(JSON.stringify(summary));
