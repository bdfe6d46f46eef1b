// A caller with a screen reader: the page's control for the screen reader mode is in sight and
// off at first, and the terminal's text is then not in Chromium's accessibility tree; switched
// on, the text is there as it arrives, and the caller logs in to the sector view, whose lines
// the tree must hold as text. After the quit a reload finds the mode still on. A screenshot of
// each step; the exit code is 0 when all passed.
//
//   node screen_reader.mjs URL SHOTS FIRST LAST PASSWORD
import {
    expect, expectEqual, makeNewPlayer, report, shooter, sleep, STEP_MS, waitForStatus,
    waitForText, withBrowser,
} from './browser.mjs';

const [url, shots, first, last, password] = process.argv.slice(2);
const shot = shooter(shots);

// The text of every node of the page's accessibility tree, as a screen reader is given it.
async function spoken(page) {
    const cdp = await page.createCDPSession();
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    await cdp.detach();
    return nodes.filter((node) => !node.ignored)
        .map((node) => String(node.name?.value ?? '').replace(/\u00a0/g, ' ').trimEnd());
}

// Waits until the accessibility tree holds a line that passes test; the tree's lines then.
async function waitToHear(page, test, what) {
    const end = Date.now() + STEP_MS;
    for (;;) {
        const lines = await spoken(page);
        if (lines.some(test)) return lines;
        if (Date.now() > end) throw new Error(`no ${what} in the accessibility tree`);
        await sleep(100);
    }
}

await withBrowser(url, async (browser, page) => {
    await page.goto(url);
    await waitForText(page, 'What is your first name?');
    const control = await page.$eval('#reader', (box) => ({
        checked: box.checked,
        label: box.closest('label').textContent.trim(),
        shown: box.getBoundingClientRect().height > 0 && getComputedStyle(box).visibility === 'visible',
    }));
    expectEqual(control.label, 'Screen reader mode', 'the control\'s label');
    expect(control.shown, 'the control is in sight');
    expectEqual(control.checked, false, 'the mode at first');
    const before = await spoken(page);
    expect(!before.some((line) => line.includes('What is your first name?')),
        'the terminal\'s text is in the accessibility tree with the mode off');
    await shot(page, 'mode-off');

    await page.click('#reader');
    await waitToHear(page, (line) => line === 'What is your first name?', 'greeting');
    report('the control is in sight; switched on, the terminal\'s text reaches the accessibility tree');

    // The keys go to the terminal again, as they would after the control.
    await page.focus('.xterm-helper-textarea');
    const typeLine = async (text) => {
        await page.keyboard.type(text);
        await page.keyboard.press('Enter');
    };
    await typeLine(first);
    await waitForText(page, 'What is your last name?');
    await typeLine(last);
    await waitForText(page, 'New password:');
    await typeLine(password);
    await waitForText(page, 'Type it again:');
    await typeLine(password);
    await waitForText(page, 'Do you want colour (Y/N)?');
    await page.keyboard.type('n');
    const rows = await makeNewPlayer(page, async (text, enter) => {
        if (enter) await typeLine(text);
        else await page.keyboard.type(text);
    });
    const sector = rows.find((row) => row.startsWith('Sector:'));
    const warps = rows.find((row) => row.startsWith('Warps:'));
    const heard = await waitToHear(page, (line) => line === 'Command? (?=Help):', 'command prompt');
    for (const line of [sector, warps])
        expect(heard.includes(line), `the sector view's line ${JSON.stringify(line)} is not in the tree`);
    await shot(page, 'sector-view');
    report(`the sector view's lines are in the accessibility tree: ${sector}`);

    await page.keyboard.type('Q');
    await waitForText(page, 'Are you sure?');
    await page.keyboard.type('Y');
    await waitForStatus(page, 'The connection is closed.');
    await page.reload();
    await waitForText(page, 'What is your first name?');
    expectEqual(await page.$eval('#reader', (box) => box.checked), true, 'the mode after a reload');
    await waitToHear(page, (line) => line === 'What is your first name?', 'greeting after a reload');
    await shot(page, 'remembered');
    report('the browser remembers the mode');
});
