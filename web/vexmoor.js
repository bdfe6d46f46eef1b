// The page's terminal: xterm.js, 80 columns by 24 rows in the PC's colours, on a WebSocket back
// to the host that carries the caller's keys one way and the game's screen the other. The font
// is sized so that the 80 columns fit the screen; touch screens get a row of the keys the game
// asks for most.
import { Terminal } from './xterm.mjs';

// The host takes at most 4096 bytes in one message; a paste goes in pieces.
const PIECE = 1024;
// The font's size on a screen wide enough for it, and the smallest it is made to fit.
const FONT_SIZE = 15;
const SMALLEST_FONT = 4;
// The browser keeps the caller's choice of the screen reader mode under this name.
const READER_KEY = 'vexmoor.screenReader';

const status = document.getElementById('status');
const again = document.getElementById('again');
const reader = document.getElementById('reader');
const box = document.getElementById('terminal');
const keys = document.getElementById('keys');

// The connection is opened first, so that the host's greeting is on its way while the terminal
// is made; its events come only once this script has run.
let socket = openSocket();

function remembered() {
    try {
        return localStorage.getItem(READER_KEY) === 'on';
    } catch {
        return false;  // storage switched off: the mode is not remembered
    }
}

function remember(on) {
    try {
        localStorage.setItem(READER_KEY, on ? 'on' : 'off');
    } catch {
        // as above
    }
}

reader.checked = remembered();
const term = new Terminal({
    cols: 80,
    rows: 24,
    fontSize: FONT_SIZE,
    cursorBlink: true,
    fontFamily: 'monospace',
    screenReaderMode: reader.checked,
    theme: {
        background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
        black: '#000000', blue: '#0000aa', green: '#00aa00', cyan: '#00aaaa',
        red: '#aa0000', magenta: '#aa00aa', yellow: '#aa5500', white: '#aaaaaa',
        brightBlack: '#555555', brightBlue: '#5555ff', brightGreen: '#55ff55',
        brightCyan: '#55ffff', brightRed: '#ff5555', brightMagenta: '#ff55ff',
        brightYellow: '#ffff55', brightWhite: '#ffffff',
    },
});
term.open(box);

reader.addEventListener('change', () => {
    term.options.screenReaderMode = reader.checked;
    remember(reader.checked);
});

// The font at which the 80 columns and 24 rows fit the page's width and the window's height
// (less what must stay in sight under the terminal); never above FONT_SIZE.
function fit() {
    const screen = box.querySelector('.xterm-screen');
    const page = document.querySelector('main');
    const style = getComputedStyle(page);
    const width = document.documentElement.clientWidth - parseFloat(style.paddingLeft) -
        parseFloat(style.paddingRight);
    const height = window.innerHeight - (keys.hidden ? 0 : keys.offsetHeight) - 8;
    let size = term.options.fontSize;
    size = Math.min(FONT_SIZE, size * width / screen.offsetWidth, size * height / screen.offsetHeight);
    size = Math.max(SMALLEST_FONT, Math.floor(size * 4) / 4);
    term.options.fontSize = size;
    // Cells are whole device pixels, so the width is not quite in proportion to the font.
    while (screen.offsetWidth > width && size > SMALLEST_FONT) {
        size -= 0.25;
        term.options.fontSize = size;
    }
}

// A touch screen has no Enter, Backspace or Escape of its own in sight: the row of keys.
if (navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches) keys.hidden = false;
fit();
window.addEventListener('resize', fit);
// A tap on the terminal gives it the focus, which opens a phone's own keyboard. The ranking opens
// in a tab of its own; back from it, the keys go to the game again.
box.addEventListener('click', () => term.focus());
document.querySelector('#help a').addEventListener('click', () => term.focus());
term.focus();

const encoder = new TextEncoder();

function send(text) {
    if (socket.readyState !== WebSocket.OPEN) return;
    const bytes = encoder.encode(text);
    for (let at = 0; at < bytes.length; at += PIECE) socket.send(bytes.subarray(at, at + PIECE));
}

function openSocket() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const opened = new WebSocket(`${scheme}//${location.host}/play`, 'vexmoor');
    opened.binaryType = 'arraybuffer';
    opened.addEventListener('open', () => {
        status.textContent = 'Connected.';
    });
    opened.addEventListener('message', (event) => {
        term.write(new Uint8Array(event.data));
    });
    opened.addEventListener('close', () => {
        status.textContent = 'The connection is closed.';
        status.className = 'closed';
        again.hidden = false;
        term.options.disableStdin = true;
        term.options.cursorBlink = false;
    });
    return opened;
}

term.onData(send);
const KEYS = { Enter: '\r', Backspace: '\x7f' };
for (const button of keys.querySelectorAll('button')) {
    // The key must not take the focus from the terminal: that would close a phone's keyboard.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => send(KEYS[button.dataset.key] ?? button.textContent));
}
again.querySelector('button').addEventListener('click', () => {
    term.reset();
    term.options.disableStdin = false;
    term.options.cursorBlink = true;
    status.textContent = 'Connecting...';
    status.className = '';
    again.hidden = true;
    socket = openSocket();
    term.focus();
});

// Leaving the page (a link, a reload, closing the tab) while a game is on hangs up: ask first.
window.addEventListener('beforeunload', (event) => {
    if (socket.readyState === WebSocket.OPEN) {
        event.preventDefault();
        event.returnValue = '';
    }
});

