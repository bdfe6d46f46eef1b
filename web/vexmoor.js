// The page's terminal: xterm.js, 80 columns in the PC's colours, on a WebSocket back to the
// host that carries the caller's keys one way and the game's screen the other.
import { Terminal } from './xterm.mjs';

// The host takes at most 4096 bytes in one message; a paste goes in pieces.
const PIECE = 1024;

const status = document.getElementById('status');
const term = new Terminal({
    cols: 80,
    rows: 24,
    cursorBlink: true,
    fontFamily: 'monospace',
    theme: {
        background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
        black: '#000000', blue: '#0000aa', green: '#00aa00', cyan: '#00aaaa',
        red: '#aa0000', magenta: '#aa00aa', yellow: '#aa5500', white: '#aaaaaa',
        brightBlack: '#555555', brightBlue: '#5555ff', brightGreen: '#55ff55',
        brightCyan: '#55ffff', brightRed: '#ff5555', brightMagenta: '#ff55ff',
        brightYellow: '#ffff55', brightWhite: '#ffffff',
    },
});
term.open(document.getElementById('terminal'));
term.focus();

const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
const socket = new WebSocket(`${scheme}//${location.host}/play`, 'vexmoor');
socket.binaryType = 'arraybuffer';
const encoder = new TextEncoder();

socket.addEventListener('open', () => {
    status.textContent = 'Connected.';
});
socket.addEventListener('message', (event) => {
    term.write(new Uint8Array(event.data));
});
socket.addEventListener('close', () => {
    status.textContent = 'The connection is closed. Reload the page to call again.';
    status.className = 'closed';
    term.options.disableStdin = true;
    term.options.cursorBlink = false;
});
term.onData((keys) => {
    if (socket.readyState !== WebSocket.OPEN) return;
    const bytes = encoder.encode(keys);
    for (let at = 0; at < bytes.length; at += PIECE) socket.send(bytes.subarray(at, at + PIECE));
});
