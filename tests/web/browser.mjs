// What the browser tests (and the page's benchmark) share: Debian's Chromium started headless
// through puppeteer-core, the terminal's rows read as text, bounded waits for them, screenshots
// named by step, and the page's own faults (errors it logs, anything it loads from elsewhere)
// collected.
//
// Chromium is $CHROMIUM, or chromium on the PATH.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// Every wait for the screen is bounded; a slow machine gets this long for each.
export const STEP_MS = 30000;

function chromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const dir of (process.env.PATH || '').split(':')) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir, name);
            if (fs.existsSync(candidate)) return candidate;
        }
    }
    throw new Error('no chromium on the PATH (set CHROMIUM)');
}

export function report(text) {
    process.stderr.write(`${text}\n`);
}

export function expectEqual(got, want, what) {
    if (got !== want) throw new Error(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
}

export function expect(condition, what) {
    if (!condition) throw new Error(what);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A headless Chromium with a profile of its own (the directory profile), that talks to nothing
// but the pages it is sent to.
export function launchChromium(profile) {
    const args = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`,
    ];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return puppeteer.launch({
        executablePath: chromium(),
        headless: true,
        args,
        acceptInsecureCerts: true,  // the test's own certificate
        defaultViewport: { width: 900, height: 640 },
    });
}

// A headless Chromium for the site at url: run(browser, page) is the test; what it throws, and
// whatever the pages report or load from elsewhere, fails it. The exit code is 0 when all
// passed, and "passed" is the last line.
export async function withBrowser(url, run) {
    const origin = new URL(url).origin;
    const plain = url.replace(/^https:/, 'http:');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vexmoor-chromium-'));
    const browser = await launchChromium(profile);
    const elsewhere = [];
    const problems = [];
    const watch = async (page) => {
        page.on('request', (request) => {
            if (new URL(request.url()).origin !== origin && request.url() !== plain)
                elsewhere.push(request.url());
        });
        page.on('console', (message) => {
            if (message.type() === 'error') problems.push(message.text());
        });
        page.on('pageerror', (error) => problems.push(error.message));
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        cdp.on('Network.webSocketCreated', ({ url: socket }) => {
            if (new URL(socket).host !== new URL(url).host) elsewhere.push(socket);
        });
    };
    browser.on('targetcreated', async (target) => {
        const page = await target.page();
        if (page) await watch(page);
    });
    try {
        const page = await browser.newPage();
        await run(browser, page);
        if (elsewhere.length) throw new Error(`the page loaded from elsewhere: ${elsewhere.join(' ')}`);
        if (problems.length) throw new Error(`the page reported: ${problems.join('; ')}`);
        report('passed');
    } catch (error) {
        report(`FAILED: ${error.message}`);
        process.exitCode = 1;
    } finally {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

// The terminal's rows as text, trailing blanks cut.
export const screen = (page) => page.evaluate(() => [...document.querySelectorAll('.xterm-rows > div')]
    .map((row) => row.textContent.trimEnd()));

// Waits until a row passes test; the rows then.
export async function waitForRow(page, test, what) {
    const end = Date.now() + STEP_MS;
    for (;;) {
        const rows = await screen(page);
        if (rows.some(test)) return rows;
        if (Date.now() > end) throw new Error(`no ${what} on the screen:\n${rows.join('\n')}`);
        await sleep(50);
    }
}

export const waitForText = (page, text) =>
    waitForRow(page, (row) => row.includes(text), JSON.stringify(text));

export const waitForLine = (page, line) =>
    waitForRow(page, (row) => row === line, JSON.stringify(line));

export const statusOf = (page) => page.$eval('#status', (status) => status.textContent);

export function waitForStatus(page, text) {
    return page.waitForFunction(
        (want) => document.getElementById('status').textContent.startsWith(want),
        { timeout: STEP_MS }, text);
}

// Screenshots of the steps, numbered in order: PREFIX-01-step.png, ...
export function shooter(prefix) {
    let step = 0;
    return async (page, name) => {
        step += 1;
        const file = `${prefix}-${String(step).padStart(2, '0')}-${name}.png`;
        await page.screenshot({ path: file });
        return file;
    };
}

// The row of the new player's questions, as the game asks them; answer(text) types it.
export async function makeNewPlayer(page, answer) {
    const answers = [
        ['What alias do you want to use in the game?', 'Zed', true],
        ['Zed <-- Use this?', 'Y', false],
        ['Press [ENTER] to continue:', '', true],
        ['Play the lottery for 10 credits?', 'N', false],
    ];
    for (const [question, text, enter] of answers) {
        await waitForLine(page, question);
        await answer(text, enter);
    }
    return waitForLine(page, 'Command? (?=Help):');
}

// The first warp of the sector view on the screen.
export function firstWarp(rows) {
    const warps = rows.find((row) => row.startsWith('Warps:'));
    if (!warps) throw new Error(`no warps in the sector view:\n${rows.join('\n')}`);
    return warps.split(/\s+/)[1];
}
