// What the page's browser tests share: the checks, one line each ("ok", or
// "FAIL" and what was wrong) and a last line that counts them, and the
// steps of the page's contract that every test takes.

let passed = 0, failed = 0;

export function report(name, problems) {
    if (problems.length) {
        failed++;
        console.log("FAIL " + name);
        for (const p of problems.slice(0, 20))
            console.log("     " + p);
        if (problems.length > 20)
            console.log(`     and ${problems.length - 20} more`);
    } else {
        passed++;
        console.log("ok   " + name);
    }
}

// Runs BODY(problems); a check that throws fails with what it threw.
export async function check(name, body) {
    const problems = [];
    try {
        await body(problems);
    } catch (e) {
        problems.push(String(e.stack || e));
    }
    report(name, problems);
}

// The last line; exit status 1 when any check failed or none ran.
export function finish() {
    console.log(`${passed} passed, ${failed} failed`);
    process.exitCode = failed || !passed ? 1 : 0;
}

// The number of compiles the page has made (#message[data-run]).
export const runsOf = page => page.$eval("#message", e => Number(e.dataset.run));

export const waitForRunOf = (page, run) => page.waitForFunction(
    r => Number(document.querySelector("#message").dataset.run) >= r, {timeout: 10000}, run);

// The text put into the editor as if typed at once, and its result shown:
// the gutter and the marks in the text are drawn before the next frame.
export async function setTextOf(page, text) {
    const before = await runsOf(page);
    await page.$eval("#source", (e, t) => {
        e.value = t;
        e.dispatchEvent(new Event("input", {bubbles: true}));
    }, text);
    await waitForRunOf(page, before + 1);
    await page.evaluate(() => new Promise(drawn => requestAnimationFrame(() => drawn())));
}
