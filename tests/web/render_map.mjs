// zarnchek's universe map in a real browser: headless Chromium shows the SVG 1600 pixels wide,
// as the README tells sysops to look at it, and the script checks that it is a well-formed
// picture with a node for every sector, that no node lies on another, that every text lies inside
// the picture (a label inside its node) and is at least 11 pixels high, and saves a screenshot.
// Each step is reported on standard error; the exit code is 0 when all passed.
//
//   node render_map.mjs MAP.svg SCREENSHOT [SECTORS]
import path from 'node:path';
import { expect, report, withBrowser } from './browser.mjs';

const [map, screenshot, sectors = '200'] = process.argv.slice(2);
const WIDTH = 1600;
const SMALLEST_TEXT = 11;
const url = `file://${path.resolve(map)}`;

await withBrowser(url, async (browser, page) => {
    await page.goto(url);
    const shape = await page.evaluate((width) => {
        const svg = document.documentElement;
        if (svg.nodeName !== 'svg' || document.querySelector('parsererror'))
            return { error: `not a well-formed SVG: ${svg.textContent.slice(0, 300)}` };
        const [, , w, h] = svg.getAttribute('viewBox').split(/\s+/).map(Number);
        svg.setAttribute('width', `${width}px`);
        svg.setAttribute('height', `${(width * h) / w}px`);
        return { height: Math.ceil((width * h) / w) };
    }, WIDTH);
    expect(!shape.error, shape.error);
    await page.setViewport({ width: WIDTH, height: shape.height });
    report(`the map is a well-formed SVG, shown ${WIDTH} by ${shape.height} pixels`);

    const found = await page.evaluate(() => {
        const box = (e) => {
            const r = e.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, height: r.height };
        };
        const nodes = [...document.querySelectorAll('g.node')].map((g) => ({
            id: g.id,
            outline: box(g.querySelector('ellipse, polygon, path')),
            texts: [...g.querySelectorAll('text')].map((t) => ({ text: t.textContent, ...box(t) })),
        }));
        const texts = [...document.querySelectorAll('text')].map((t) => ({ text: t.textContent, ...box(t) }));
        return { nodes, texts, picture: box(document.documentElement) };
    });
    expect(found.nodes.length === Number(sectors), `${found.nodes.length} nodes, not ${sectors}`);
    report(`${found.nodes.length} sector nodes`);

    const inside = (inner, outer, slack = 1) => inner.left >= outer.left - slack
        && inner.right <= outer.right + slack && inner.top >= outer.top - slack
        && inner.bottom <= outer.bottom + slack;
    const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    for (let i = 0; i < found.nodes.length; ++i)
        for (let j = i + 1; j < found.nodes.length; ++j)
            expect(!meet(found.nodes[i].outline, found.nodes[j].outline),
                `${found.nodes[i].id} lies on ${found.nodes[j].id}`);
    report('no node lies on another');

    for (const node of found.nodes)
        for (const t of node.texts)
            expect(inside(t, node.outline), `"${t.text}" spills out of ${node.id}: ${JSON.stringify(t)} `
                + `in ${JSON.stringify(node.outline)}`);
    for (const t of found.texts) {
        expect(inside(t, found.picture), `"${t.text}" lies outside the picture`);
        expect(t.height >= SMALLEST_TEXT, `"${t.text}" is only ${t.height} pixels high`);
    }
    const lowest = Math.min(...found.texts.map((t) => t.height));
    report(`every text is inside its node and the picture, the smallest ${lowest.toFixed(1)} pixels high`);

    await page.screenshot({ path: screenshot, fullPage: true });
});
