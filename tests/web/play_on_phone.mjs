// A caller on a phone: Chromium's mobile emulation at the given size opens zarnhost's web page,
// which must fit the screen (the 80 columns across its width, the 24 rows in sight, nothing to
// scroll sideways) and show the row of touch keys; the caller then plays with touch events only,
// from the login to the sector view and a move: a tap on the terminal opens the phone's keyboard
// (the terminal takes the focus, and the keyboard's text is what it types), the touch keys do
// the rest and leave the keyboard open. After the quit the ranking page must fit too, its
// headings over their columns. A screenshot of each step; the exit code is 0 when all passed.
//
//   node play_on_phone.mjs URL WIDTHxHEIGHT SHOTS FIRST LAST PASSWORD
import {
    expect, expectEqual, firstWarp, makeNewPlayer, report, shooter, STEP_MS, waitForLine,
    waitForRow, waitForStatus, waitForText, withBrowser,
} from './browser.mjs';

const [url, size, shots, first, last, password] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const shot = shooter(shots);
const phone = { width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

// Nothing wider than the screen, so nothing to scroll sideways.
async function fitsTheWidth(page, what) {
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    expect(wide <= width, `${what} is ${wide} px wide on a screen of ${width}`);
}

await withBrowser(url, async (browser, page) => {
    await page.setViewport(phone);
    await page.goto(url);
    await waitForText(page, 'What is your first name?');
    const layout = await page.evaluate(() => {
        const box = document.querySelector('.xterm-screen').getBoundingClientRect();
        const measure = document.querySelector('.xterm-char-measure-element');
        const cell = measure.getBoundingClientRect().width / measure.textContent.length;
        const keys = document.getElementById('keys').getBoundingClientRect();
        return {
            left: box.left, right: box.right, bottom: box.bottom,
            columns: Math.round(box.width / cell),
            rows: document.querySelectorAll('.xterm-rows > div').length,
            keys: !document.getElementById('keys').hidden && keys.bottom <= innerHeight,
        };
    });
    expectEqual(layout.columns, 80, 'the terminal columns');
    expectEqual(layout.rows, 24, 'the terminal rows');
    expect(layout.left >= 0 && layout.right <= width && layout.right - layout.left >= width * 0.9,
        `the terminal from ${layout.left} to ${layout.right} px across a screen of ${width}`);
    expect(layout.bottom <= height, `the terminal ends at ${layout.bottom} px of ${height}`);
    expect(layout.keys, 'the touch keys are in sight');
    await fitsTheWidth(page, 'the page');
    await shot(page, 'greeting');
    report(`the page fits ${size}: 80 columns ${Math.round(layout.right - layout.left)} px wide, 24 rows, the touch keys`);

    // A tap on the terminal gives it the focus, which is what opens a phone's keyboard.
    await page.tap('#terminal');
    const focused = () => page.evaluate(() =>
        document.activeElement?.classList.contains('xterm-helper-textarea') ?? false);
    // The tap's click comes once the browser has seen the tap whole.
    await page.waitForFunction(
        () => document.activeElement?.classList.contains('xterm-helper-textarea'),
        { timeout: STEP_MS }).catch(() => {
        throw new Error('the terminal has no focus after a tap');
    });
    const cdp = await page.createCDPSession();
    // What a phone's keyboard types arrives as text, without key events.
    const keyboard = (text) => cdp.send('Input.insertText', { text });
    const tapKey = async (label) => {
        const [button] = await page.$$(`xpath/.//div[@id="keys"]/button[.="${label}" or @data-key="${label}"]`);
        if (!button) throw new Error(`no touch key ${label}`);
        await button.tap();
    };
    const answer = async (text, enter) => {
        if (text.length === 1 && 'YNQ'.includes(text)) await tapKey(text);
        else if (text) await keyboard(text);
        if (enter) await tapKey('Enter');
    };

    await answer(`${first}x`, false);
    await tapKey('Backspace');
    await tapKey('Enter');
    let rows = await waitForText(page, 'What is your last name?');
    expectEqual(rows[3], `What is your first name? ${first}`, 'the first name as typed');
    expectEqual(await focused(), true, 'the terminal\'s focus after the touch keys');
    await answer(last, true);
    await waitForText(page, 'New password:');
    await answer(password, true);
    await waitForText(page, 'Type it again:');
    await answer(password, true);
    await waitForText(page, 'Do you want colour (Y/N)?');
    await shot(page, 'login');
    await answer('Y', false);
    report('the login is made with the phone\'s keyboard and the touch keys');

    rows = await makeNewPlayer(page, answer);
    const to = firstWarp(rows);
    await shot(page, 'sector-view');
    report(`the sector view is reached: ${rows.find((row) => row.startsWith('Sector:'))}`);

    await keyboard('M');
    await waitForRow(page, (row) => row.endsWith('Move to what sector?'), 'the move question');
    for (const digit of to) await tapKey(digit);
    await waitForRow(page, (row) => row.endsWith(`Move to what sector? ${to}`), 'the typed sector');
    await shot(page, 'move');
    await tapKey('Enter');
    const arrived = new RegExp(`^Sector: +${to}\\b`);
    await waitForRow(page, (row) => arrived.test(row), `sector ${to}`);
    await waitForLine(page, 'Command? (?=Help):');
    await shot(page, 'moved');
    report(`moved to sector ${to} with the touch keys`);

    await tapKey('Q');
    await waitForRow(page, (row) => row.endsWith('Are you sure?'), 'the quit question');
    await tapKey('Y');
    await waitForStatus(page, 'The connection is closed.');

    // The ranking the quit wrote, on the same phone.
    const ranking = await browser.newPage();
    await ranking.setViewport(phone);
    await ranking.goto(new URL('scores', url).href);
    await fitsTheWidth(ranking, 'the ranking page');
    const columns = await ranking.evaluate(() => {
        const [score, player] = document.querySelectorAll('th');
        const row = [...document.querySelectorAll('td')];
        const edge = (cell) => cell.getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(player);
        const heading = range.getBoundingClientRect();
        range.selectNodeContents(row[1]);
        const alias = range.getBoundingClientRect();
        range.selectNodeContents(score);
        const scoreHeading = range.getBoundingClientRect();
        range.selectNodeContents(row[0]);
        const number = range.getBoundingClientRect();
        return {
            player: heading.left - alias.left, score: scoreHeading.right - number.right,
            aliases: row.filter((_, i) => i % 2 === 1).map((cell) => cell.textContent),
            inside: edge(player).right <= innerWidth,
        };
    });
    expect(columns.aliases.includes('Zed'), `the ranking lists ${JSON.stringify(columns.aliases)}`);
    expect(Math.abs(columns.player) < 1, `"Player" is ${columns.player} px off its column`);
    expect(Math.abs(columns.score) < 1, `"Experience" is ${columns.score} px off its column`);
    expect(columns.inside, 'the ranking fits the screen');
    await shot(ranking, 'ranking');
    report('the ranking fits the phone, each heading over its column');
});
