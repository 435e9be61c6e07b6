// The browser page's figures in headless chromium: `node web_bench.mjs URL
// LARGEST_KEYS_TXT RUNS` prints them as JSON. Times are the page's own
// clock (performance.now(), from the start of the navigation), read by an
// observer of #message and #dos put into the page before it loads.
import fs from "node:fs";
import {launch} from "../tests/web/chromium.mjs";

const [url, largestPath, runsText] = process.argv.slice(2);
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
const figures = {firstResult: [], compile: [], compileToFrame: [], ready: []};

for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(watch);
    await page.goto(url, {waitUntil: "load"});
    await page.waitForFunction(() => window.benchTimes.firstResult !== null);
    figures.firstResult.push(await page.evaluate(() => window.benchTimes.firstResult));
    // The largest KEYS.TXT as one edit: the compile and everything shown
    // with it, then to the next frame.
    const [work, frame] = await page.evaluate(text => new Promise(resolve => {
        const source = document.querySelector("#source");
        source.value = text;
        const start = performance.now();
        source.dispatchEvent(new Event("input", {bubbles: true}));
        const shown = performance.now();
        requestAnimationFrame(() => resolve([shown - start, performance.now() - start]));
    }), largest.replace(/\r\n/g, "\n"));
    const status = await page.$eval("#message", e => e.dataset.status);
    if (status !== "0")
        throw new Error("the largest KEYS.TXT does not compile in the page");
    figures.compile.push(work);
    figures.compileToFrame.push(frame);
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
await browser.close();
const summary = {};
for (const [name, values] of Object.entries(figures))
    summary[name] = {runs: values.length, median: median(values), max: Math.max(...values)};
console.log(JSON.stringify(summary));
