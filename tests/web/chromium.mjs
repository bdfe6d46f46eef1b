// Starting Debian's Chromium headless for the browser tests, on a profile of its own that goes
// with it. Chromium is $CHROMIUM, or chromium on the PATH.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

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

// The browser, and close() that ends it and removes its profile.
export async function launchChromium(options = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vexmoor-chromium-'));
    const args = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`,
    ];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args, ...options });
    const close = async () => {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return { browser, close };
}
