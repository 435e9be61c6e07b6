// Debian's chromium, headless, as the page's tests and its benchmark start
// it: through puppeteer-core, which downloads no browser of its own. As
// root chromium runs only without its sandbox; the other flags keep it
// from calling out on its own and from the GPU.
import puppeteer from "puppeteer-core";

export const chromium = "/usr/bin/chromium";

export function launch() {
    return puppeteer.launch({
        executablePath: chromium,
        headless: true,
        args: [...(process.geteuid() === 0 ? ["--no-sandbox"] : []), "--disable-gpu",
               "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync"],
    });
}
