// Gathers the web page's files into the directory zarnhost serves, ready to be sent as they are:
// every file but the pages themselves is named after a hash of its content (vexmoor.js becomes
// vexmoor.1a2b3c4d5e6f.js), and the references to it are rewritten to that name, so a browser
// may keep it for good; every text file gets a gzip and a brotli copy beside it (name.gz,
// name.br) when that is smaller. Whatever else is in the directory (older builds' files) goes.
//
//   node build_page.mjs OUTPUT_DIR PAGE... -- FILE...
//
// PAGEs (index.html, and scores.html, the frame of the ranking page) keep their names; FILEs
// are hashed, in the order given, so that a file may refer to any file before it.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [outDir, ...rest] = process.argv.slice(2);
const split = rest.indexOf('--');
if (!outDir || split < 0) {
    process.stderr.write('usage: node build_page.mjs OUTPUT_DIR PAGE... -- FILE...\n');
    process.exit(2);
}
const pages = rest.slice(0, split);
const files = rest.slice(split + 1);
const textTypes = new Set(['.html', '.js', '.mjs', '.css', '.svg']);

// Each file's name, and the name it is served under.
const names = new Map();

// The text with every reference to a file named so far ("name" or 'name', or ./name) given the
// name that file is served under.
function rewritten(text) {
    for (const [name, served] of names) {
        const quoted = new RegExp(`(["'])(\\./)?${name.replace(/[.]/g, '\\.')}\\1`, 'g');
        text = text.replace(quoted, (match, quote, dot) => `${quote}${dot ?? ''}${served}${quote}`);
    }
    return text;
}

const output = new Map();  // served name -> bytes
for (const file of files) {
    const name = path.basename(file);
    const ext = path.extname(name);
    let bytes = fs.readFileSync(file);
    if (textTypes.has(ext)) bytes = Buffer.from(rewritten(bytes.toString('utf8')), 'utf8');
    const hash = crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
    const served = `${path.basename(name, ext)}.${hash}${ext}`;
    names.set(name, served);
    output.set(served, bytes);
}
for (const page of pages)
    output.set(path.basename(page), Buffer.from(rewritten(fs.readFileSync(page, 'utf8')), 'utf8'));

fs.mkdirSync(outDir, { recursive: true });
const written = new Set();
function write(name, bytes) {
    const target = path.join(outDir, name);
    // Unchanged files keep their times, so a browser's copy of the page stays good.
    if (!fs.existsSync(target) || !fs.readFileSync(target).equals(bytes)) fs.writeFileSync(target, bytes);
    written.add(name);
}
for (const [name, bytes] of output) {
    write(name, bytes);
    if (!textTypes.has(path.extname(name))) continue;
    const gzip = zlib.gzipSync(bytes, { level: 9 });
    const brotli = zlib.brotliCompressSync(bytes, {
        params: {
            [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
            [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
        },
    });
    if (gzip.length < bytes.length) write(`${name}.gz`, gzip);
    if (brotli.length < bytes.length) write(`${name}.br`, brotli);
}
for (const name of fs.readdirSync(outDir))
    if (!written.has(name)) fs.rmSync(path.join(outDir, name), { recursive: true, force: true });
