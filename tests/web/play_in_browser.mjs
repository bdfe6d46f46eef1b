// A caller in a real browser: headless Chromium, driven through its DevTools protocol, opens
// zarnhost's web page, registers an account, makes a new player, reaches the sector view, moves
// once and quits, checking the terminal's text at each step, and saves a screenshot of the
// sector view. Each step is reported on standard error; the exit code is 0 when all passed.
//
//   node play_in_browser.mjs URL SCREENSHOT [FIRST LAST PASSWORD]
//
// With an https URL the page is first asked for over plain http, which must only redirect.
// Chromium is $CHROMIUM, or chromium on the PATH.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, screenshot, first = 'Ann', last = 'Smith', password = 'correct horse'] =
    process.argv.slice(2);
const origin = new URL(url).origin;
const plain = url.replace(/^https:/, 'http:');
// Every wait for the screen is bounded; a slow machine gets this long for each.
const STEP_MS = 30000;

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

function report(text) {
    process.stderr.write(`${text}\n`);
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vexmoor-chromium-'));
const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
];
if (process.getuid?.() === 0) args.push('--no-sandbox');

const browser = await puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    args,
    acceptInsecureCerts: true,  // the test's own certificate
    defaultViewport: { width: 900, height: 640 },
});
const elsewhere = [];
const problems = [];
let page;

// The terminal's rows as text, trailing blanks cut.
const screen = () => page.evaluate(() => [...document.querySelectorAll('.xterm-rows > div')]
    .map((row) => row.textContent.trimEnd()));

// Waits until a row passes test; the rows then.
async function waitForRow(test, what) {
    const end = Date.now() + STEP_MS;
    for (;;) {
        const rows = await screen();
        if (rows.some(test)) return rows;
        if (Date.now() > end) throw new Error(`no ${what} on the screen:\n${rows.join('\n')}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}
const waitForText = (text) => waitForRow((row) => row.includes(text), JSON.stringify(text));

function expectEqual(got, want, what) {
    if (got !== want) throw new Error(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
}

try {
    page = await browser.newPage();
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

    if (plain !== url) {
        await page.goto(plain);
        expectEqual(page.url(), url, 'the page asked for over plain http');
        report('plain http redirects to https');
    } else {
        await page.goto(url);
    }
    expectEqual(await page.title(), 'Vexmoor', 'the page title');

    let rows = await waitForText('What is your first name?');
    expectEqual(rows[1], 'Welcome to Vexmoor, a game of space trading and warfare.', 'greeting');
    const columns = await page.evaluate(() => {
        const measure = document.querySelector('.xterm-char-measure-element');
        const width = measure.getBoundingClientRect().width / measure.textContent.length;
        return Math.round(document.querySelector('.xterm-screen').getBoundingClientRect().width / width);
    });
    expectEqual(columns, 80, 'the terminal columns');
    report('the page shows the greeting on an 80-column terminal');

    // A typing slip, erased as on a telnet line.
    await page.keyboard.type(`${first}x`);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    rows = await waitForText('What is your last name?');
    expectEqual(rows[3], `What is your first name? ${first}`, 'the first name as typed');
    await page.keyboard.type(last);
    await page.keyboard.press('Enter');
    await waitForText('New password:');
    await page.keyboard.type(password);
    await page.keyboard.press('Enter');
    await waitForText('Type it again:');
    await page.keyboard.type(password);
    await page.keyboard.press('Enter');
    rows = await waitForText('Do you want colour (Y/N)?');
    if (rows.some((row) => row.includes(password))) throw new Error('the password is on the screen');
    report('a new account is made; the password is not shown');

    await page.keyboard.type('y');
    await waitForText('VEXMOOR');
    const banner = await page.evaluate(() => {
        const span = [...document.querySelectorAll('.xterm-rows span')]
            .find((s) => s.textContent.includes('VEXMOOR'));
        return { classes: span.className, colour: getComputedStyle(span).color };
    });
    expectEqual(banner.colour, 'rgb(255, 255, 85)', 'the banner in bright yellow');
    report(`the game's banner is in its colour (${banner.classes})`);

    // A new player, as the game asks for one.
    const answers = [
        ['What alias do you want to use in the game?', 'Zed\r'],
        ['Zed <-- Use this?', 'Y'],
        ['Press [ENTER] to continue:', '\r'],
        ['Play the lottery for 10 credits?', 'N'],
    ];
    for (const [question, answer] of answers) {
        await waitForRow((row) => row === question, JSON.stringify(question));
        await page.keyboard.type(answer);
    }
    rows = await waitForRow((row) => row === 'Command? (?=Help):', 'the command prompt');
    const warps = rows.find((row) => row.startsWith('Warps:'));
    if (!warps) throw new Error(`no warps in the sector view:\n${rows.join('\n')}`);
    await page.screenshot({ path: screenshot });
    report(`the sector view is reached: ${rows.find((row) => row.startsWith('Sector:'))}`);

    const to = warps.split(/\s+/)[1];
    await page.keyboard.type('M');
    await waitForRow((row) => row.endsWith('Move to what sector?'), 'the move question');
    await page.keyboard.type(`${to}\r`);
    const arrived = new RegExp(`^Sector: +${to}\\b`);
    rows = await waitForRow((row) => arrived.test(row), `sector ${to}`);
    await waitForRow((row) => row === 'Command? (?=Help):', 'the command prompt after the move');
    report(`moved to sector ${to}`);

    await page.keyboard.type('Q');
    await waitForRow((row) => row.endsWith('Are you sure?'), 'the quit question');
    await page.keyboard.type('Y');
    await page.waitForFunction(
        () => document.getElementById('status').textContent.startsWith('The connection is closed.'),
        { timeout: STEP_MS });
    report('the game ended and the page shows the closed connection');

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
