// Visits web terminals' pages in headless Chromium as a caller would, and measures what each
// takes until TEXT is on the screen: the bytes received (HTTP responses whole, headers included,
// and the WebSocket's handshake and frames) and the time from the start of the navigation. Each
// of VISITS first visits has a cache of its own; a second visit in the same browser then shows
// what a caller who comes back fetches again over the network. Prints the figures of each page,
// and of each against the first.
//
//   node page_visit.mjs TEXT VISITS NAME URL [NAME URL]...
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium } from './browser.mjs';

const [text, visits, ...pages] = process.argv.slice(2);

// A WebSocket frame from the server: its header (2 bytes, 4 from 126 bytes of payload, 10 from
// 64 KiB) and its payload (base64 for a binary frame, as the protocol reports it).
function frameBytes({ opcode, payloadData }) {
    const payload = opcode === 1 ? Buffer.byteLength(payloadData, 'utf8')
        : Buffer.from(payloadData, 'base64').length;
    return payload + (payload < 126 ? 2 : payload < 65536 ? 4 : 10);
}

// One visit of url in page until text shows: what came over the network by then.
async function visit(page, url) {
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    const seen = { bytes: 0, files: 0, fetched: [] };
    const paths = new Map();
    const onWire = new Map();
    cdp.on('Network.responseReceived', ({ requestId, response }) => {
        paths.set(requestId, new URL(response.url).pathname);
        if (!onWire.has(requestId)) onWire.set(requestId, response.status);
    });
    cdp.on('Network.responseReceivedExtraInfo', ({ requestId, statusCode }) => {
        onWire.set(requestId, statusCode);
    });
    cdp.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
        if (encodedDataLength === 0) return;  // from the cache
        seen.bytes += encodedDataLength;
        seen.files += 1;
        seen.fetched.push(`${paths.get(requestId)} ${onWire.get(requestId)}`);
    });
    cdp.on('Network.webSocketHandshakeResponseReceived', ({ response }) => {
        seen.bytes += (response.headersText ?? '').length;
    });
    cdp.on('Network.webSocketFrameReceived', ({ response }) => {
        seen.bytes += frameBytes(response);
    });
    // The page notes the moment the text first shows (from the start of the navigation) and
    // tells it through a binding: what had come by the time its call arrives is what counts.
    let result;
    const shown = new Promise((resolve) => {
        cdp.on('Runtime.bindingCalled', ({ name, payload }) => {
            if (name !== 'firstText' || result) return;
            result = { ...seen, fetched: [...seen.fetched], ms: Number(payload) };
            resolve();
        });
    });
    await cdp.send('Runtime.enable');
    await cdp.send('Runtime.addBinding', { name: 'firstText' });
    await page.evaluateOnNewDocument((want) => {
        new MutationObserver((changes, observer) => {
            if (!document.body?.textContent.includes(want)) return;
            observer.disconnect();
            window.firstText(String(performance.now()));
        }).observe(document, { childList: true, subtree: true, characterData: true });
    }, text);
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    let timer;
    await Promise.race([shown, new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error(`no "${text}" on ${url}`)), 30000);
    })]);
    clearTimeout(timer);
    await cdp.detach();
    return result;
}

// The figures of one page: a first visit VISITS times, and a second visit after the first.
async function measure(browser, url) {
    const first = [];
    let again;
    for (let i = 0; i < Number(visits); ++i) {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        first.push(await visit(page, url));
        await page.close();
        if (i === 0) {
            const back = await context.newPage();
            again = await visit(back, url);
            await back.close();
        }
        await context.close();
    }
    const times = first.map((v) => v.ms).sort((a, b) => a - b);
    return { ...first[0], ms: times[Math.floor(times.length / 2)], again };
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vexmoor-bench-'));
const browser = await launchChromium(profile);
try {
    const figures = [];
    for (let i = 0; i + 1 < pages.length; i += 2) {
        const f = await measure(browser, pages[i + 1]);
        figures.push(f);
        console.log(`the web page of ${pages[i]}, first visit (an empty cache): ${f.bytes} bytes ` +
            `before the first text, in ${f.files} responses (${f.fetched.join(', ')}); the first ` +
            `text after ${f.ms.toFixed(1)} ms (median of ${visits})`);
        console.log(`the web page of ${pages[i]}, second visit: ${f.again.bytes} bytes, fetched ` +
            `again: ${f.again.fetched.join(', ') || 'nothing'}`);
    }
    for (let i = 1; i < figures.length; ++i) {
        const [ours, theirs] = [figures[0], figures[i]];
        console.log(`the web page, ${pages[0]} against ${pages[2 * i]}: bytes before the first ` +
            `text ${(ours.bytes / theirs.bytes).toFixed(2)}, time to it ` +
            `${(ours.ms / theirs.ms).toFixed(2)}, second visit ` +
            `${(ours.again.bytes / theirs.again.bytes).toFixed(3)}`);
    }
} finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
}
