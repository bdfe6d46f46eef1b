// A caller in a desktop browser: headless Chromium opens zarnhost's web page, registers an
// account, makes a new player and reaches the sector view; leaving the page then asks first,
// the ranking opens beside the game, a Backspace at the move question erases on the screen, the
// move is made, and after the quit the cursor stops and the page connects again when asked. Over
// plain http a second visit then fetches nothing but the page. Each step is reported on standard
// error, with a screenshot; the exit code is 0 when all passed.
//
//   node play_in_browser.mjs URL SHOTS [FIRST LAST PASSWORD]
//
// SHOTS is the start of the screenshots' names. With an https URL the page is first asked for
// over plain http, which must only redirect.
import {
    expect, expectEqual, firstWarp, makeNewPlayer, report, shooter, statusOf, STEP_MS,
    waitForLine, waitForRow, waitForStatus, waitForText, withBrowser,
} from './browser.mjs';

const [url, shots, first = 'Ann', last = 'Smith', password = 'correct horse'] =
    process.argv.slice(2);
const plain = url.replace(/^https:/, 'http:');
const shot = shooter(shots);

await withBrowser(url, async (browser, page) => {
    if (plain !== url) {
        await page.goto(plain);
        expectEqual(page.url(), url, 'the page asked for over plain http');
        report('plain http redirects to https');
    } else {
        await page.goto(url);
    }
    expectEqual(await page.title(), 'Vexmoor', 'the page title');
    const help = await page.$eval('#help', (p) => ({
        text: p.textContent.replace(/\s+/g, ' '),
        target: p.querySelector('a').target,
        href: p.querySelector('a').href,
    }));
    expect(help.text.includes('? lists the game\'s commands'), `the help line: ${help.text}`);
    expectEqual(help.href, new URL('scores', url).href, 'the ranking link');
    expectEqual(help.target, '_blank', 'where the ranking opens');

    let rows = await waitForText(page, 'What is your first name?');
    expectEqual(rows[1], 'Welcome to Vexmoor, a game of space trading and warfare.', 'greeting');
    const columns = await page.evaluate(() => {
        const measure = document.querySelector('.xterm-char-measure-element');
        const width = measure.getBoundingClientRect().width / measure.textContent.length;
        return Math.round(document.querySelector('.xterm-screen').getBoundingClientRect().width / width);
    });
    expectEqual(columns, 80, 'the terminal columns');
    expectEqual(await page.$eval('#keys', (keys) => keys.hidden), true, 'the touch keys on a desktop');
    await shot(page, 'greeting');
    report('the page shows its title, its help line and the greeting on an 80-column terminal');

    // A typing slip, erased as on a telnet line.
    await page.keyboard.type(`${first}x`);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    rows = await waitForText(page, 'What is your last name?');
    expectEqual(rows[3], `What is your first name? ${first}`, 'the first name as typed');
    await page.keyboard.type(last);
    await page.keyboard.press('Enter');
    await waitForText(page, 'New password:');
    await page.keyboard.type(password);
    await page.keyboard.press('Enter');
    await waitForText(page, 'Type it again:');
    await page.keyboard.type(password);
    await page.keyboard.press('Enter');
    rows = await waitForText(page, 'Do you want colour (Y/N)?');
    if (rows.some((row) => row.includes(password))) throw new Error('the password is on the screen');
    report('a new account is made; the password is not shown');

    await page.keyboard.type('y');
    await waitForText(page, 'VEXMOOR');
    const banner = await page.evaluate(() => {
        const span = [...document.querySelectorAll('.xterm-rows span')]
            .find((s) => s.textContent.includes('VEXMOOR'));
        return { classes: span.className, colour: getComputedStyle(span).color };
    });
    expectEqual(banner.colour, 'rgb(255, 255, 85)', 'the banner in bright yellow');
    report(`the game's banner is in its colour (${banner.classes})`);

    rows = await makeNewPlayer(page, async (text, enter) => {
        await page.keyboard.type(text);
        if (enter) await page.keyboard.press('Enter');
    });
    const to = firstWarp(rows);
    await shot(page, 'sector-view');
    report(`the sector view is reached: ${rows.find((row) => row.startsWith('Sector:'))}`);

    // Leaving the page in the middle of a game asks first; staying keeps the game.
    const asked = new Promise((resolve) => {
        page.once('dialog', async (dialog) => {
            resolve(dialog.type());
            await dialog.dismiss();
        });
    });
    await page.evaluate(() => {
        location.href = 'scores';
    });
    expectEqual(await asked, 'beforeunload', 'what leaving the page asks');
    await new Promise((resolve) => setTimeout(resolve, 300));
    expectEqual(page.url(), url, 'the page after staying');
    expectEqual(await statusOf(page), 'Connected.', 'the connection after staying');
    report('leaving the page in a game asks first; staying keeps the game');

    // The ranking opens beside the game.
    const opened = browser.waitForTarget((target) => target.opener() === page.target(),
        { timeout: STEP_MS });
    await page.click('#help a');
    const ranking = await (await opened).page();
    await ranking.waitForSelector('h1');
    expectEqual(ranking.url(), new URL('scores', url).href, 'the ranking tab');
    expectEqual(await ranking.title(), 'Vexmoor player ranking', 'the ranking page title');
    await shot(ranking, 'ranking-beside');
    await ranking.close();
    expectEqual(await statusOf(page), 'Connected.', 'the game beside the ranking');
    report('the ranking opens in a tab of its own and the game stays connected');

    // Two keys too many, and a Backspace that takes the last one off the screen as well.
    await page.bringToFront();
    await page.keyboard.type('M');
    await waitForRow(page, (row) => row.endsWith('Move to what sector?'), 'the move question');
    await page.keyboard.type(`${to}9`);
    await waitForRow(page, (row) => row.endsWith(`Move to what sector? ${to}9`), 'the typed sector');
    await page.keyboard.press('Backspace');
    rows = await waitForRow(page, (row) => row.endsWith(`Move to what sector? ${to}`),
        'the sector after Backspace');
    await shot(page, 'move-backspace');
    await page.keyboard.press('Enter');
    const arrived = new RegExp(`^Sector: +${to}\\b`);
    rows = await waitForRow(page, (row) => arrived.test(row), `sector ${to}`);
    await waitForLine(page, 'Command? (?=Help):');
    report(`Backspace erases on the screen; moved to sector ${to}`);

    await page.keyboard.type('Q');
    await waitForRow(page, (row) => row.endsWith('Are you sure?'), 'the quit question');
    await page.keyboard.type('Y');
    await waitForStatus(page, 'The connection is closed.');
    expectEqual(await page.$eval('#again', (offer) => offer.hidden), false,
        'the offer to connect again hidden');
    // The terminal draws its cursor again at its next frame.
    await page.waitForFunction(() => !document.querySelector('.xterm-cursor-blink'),
        { timeout: STEP_MS }).catch(() => {
        throw new Error('the cursor still blinks after the end');
    });
    await shot(page, 'closed');
    report('the game ended: the page says so, the cursor stops and it offers to connect again');

    await page.click('#again button');
    await waitForStatus(page, 'Connected.');
    rows = await waitForText(page, 'What is your first name?');
    expectEqual(rows.filter((row) => row.includes('What is your first name?')).length, 1,
        'the greeting once, on a fresh screen');
    await shot(page, 'connected-again');
    report('the page connects again');

    // Chromium keeps nothing from a site whose certificate it was told to take.
    if (plain === url) {
        const visit = await browser.newPage();
        const cdp = await visit.createCDPSession();
        await cdp.send('Network.enable');
        // What came over the network, by request; a revalidated file is told by its status on
        // the wire (the response the page is given is the kept copy's 200).
        const fetched = new Map();
        const onWire = new Map();
        cdp.on('Network.responseReceived', ({ requestId, type, response }) => {
            if (!response.fromDiskCache && type !== 'WebSocket')
                fetched.set(requestId, new URL(response.url).pathname);
        });
        cdp.on('Network.responseReceivedExtraInfo', ({ requestId, statusCode }) => {
            onWire.set(requestId, statusCode);
        });
        await visit.goto(url);
        await waitForText(visit, 'What is your first name?');
        const list = [...fetched].map(([id, file]) => `${file} ${onWire.get(id)}`);
        expectEqual(list.join(', '), '/ 304', 'what a second visit fetches');
        report('a second visit fetches only the page, and that only to learn it is unchanged');
    }
});
