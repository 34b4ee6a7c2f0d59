// SPDX-License-Identifier: MIT
// What the page's tests share: a static server for the built site, one
// headless Chromium, the command-line tool's reference outputs and a PNG
// reader. Environment: VEXORBIA_SITE (the built site folder), VEXORBIA_CLI
// (the native vexorbia-cli), CHROMIUM (defaults to chromium on PATH).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, extname, join, normalize } from 'node:path';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const site = process.env.VEXORBIA_SITE;
export const cli = process.env.VEXORBIA_CLI;
export const examples = join(site, 'examples');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.ts': 'application/xml',
  '.ssf': 'application/octet-stream', '.png': 'image/png', '.svg': 'image/svg+xml',
};

/** Serves `root` on 127.0.0.1; resolves to { url, close }. */
export function serve(root = site) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(root, path.endsWith('/') ? join(path, 'index.html') : path);
    if (!file.startsWith(root) || !existsSync(file)) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() })));
}

/** The chromium on PATH (or CHROMIUM), or null. */
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const file = join(dir, 'chromium');
    if (dir && existsSync(file)) return file;
  }
  return null;
}

/** One headless Chromium for a test file, with its own empty profile. */
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'vexorbia-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

/** A page at `query` (e.g. "?size=320x240"), once the page is ready. */
export async function openPage(browser, server, query = '', { width = 1000, height = 800, scale = 1 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.problems = problems;
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.vexorbia?.ready, { timeout: 20000 });
  return page;
}

/** Waits until the page has made `n` runs in all. */
export async function runsDone(page, n) {
  await page.waitForFunction((k) => window.vexorbia.runs >= k && !window.vexorbia.running,
    { timeout: 60000 }, n);
}

/** The canvas's RGBA bytes, { width, height, data }. */
export function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('bvl');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return { width: c.width, height: c.height, data: Array.from(d) };
  });
}

/** A PNG's chunks and its pixels as RGBA (grey and paletted 8-bit images). */
export function readPng(bytes) {
  const buf = Buffer.from(bytes);
  let at = 8;
  const chunks = [];
  const idat = [];
  let width = 0, height = 0, type = 0, palette = null;
  while (at < buf.length) {
    const len = buf.readUInt32BE(at);
    const name = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    chunks.push({ name, data });
    if (name === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); type = data[9]; }
    if (name === 'PLTE') palette = data;
    if (name === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const bpp = 1;
  const rows = [];
  let prev = Buffer.alloc(width);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (width + 1)];
    const row = Buffer.from(raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1)));
    for (let x = 0; x < width; x++) {
      const a = x >= bpp ? row[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      row[x] = (row[x] + pred) & 0xff;
    }
    rows.push(row);
    prev = row;
  }
  const rgba = new Array(width * height * 4);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const v = rows[y][x], j = (y * width + x) * 4;
      if (type === 3) { rgba[j] = palette[v * 3]; rgba[j + 1] = palette[v * 3 + 1]; rgba[j + 2] = palette[v * 3 + 2]; }
      else rgba[j] = rgba[j + 1] = rgba[j + 2] = v;
      rgba[j + 3] = 255;
    }
  return { width, height, chunks, data: rgba };
}

/** Runs the command-line tool; its standard output. */
export function runCli(args) {
  return execFileSync(cli, args, { maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'pipe'] });
}

/**
 * The CLI's files of a run of `file` (null: the built-in system) at w x h;
 * with `faults`, a run that ends in a fault (exit status 1) is expected.
 */
export function cliRun(file, w, h, extra = [], faults = false) {
  const dir = mkdtempSync(join(tmpdir(), 'vexorbia-cli-'));
  const png = join(dir, 'p.png'), svg = join(dir, 's.svg');
  try {
    runCli(['run', ...(file ? [file] : []), '--size', `${w}x${h}`, '--png', png, '--svg', svg, ...extra]);
    if (faults) throw new Error('the run did not fault');
  } catch (e) {
    if (!faults || e.status !== 1) throw e;
  }
  const out = { png: readFileSync(png), svg: readFileSync(svg, 'utf8') };
  rmSync(dir, { recursive: true, force: true });
  return out;
}

/** Lets the page's downloads land in a fresh folder; `next()` waits for one. */
export async function downloads(page) {
  const dir = mkdtempSync(join(tmpdir(), 'vexorbia-downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
  const waiting = [];
  const finished = [];
  const names = new Map();
  session.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  session.on('Browser.downloadProgress', (e) => {
    if (e.state !== 'completed') return;
    const file = join(dir, names.get(e.guid) ?? e.guid);
    const item = { name: names.get(e.guid), bytes: existsSync(file) ? readFileSync(file) : readFileSync(join(dir, readdirSync(dir)[0])) };
    const w = waiting.shift();
    if (w) w(item); else finished.push(item);
  });
  return {
    next: () => finished.length ? Promise.resolve(finished.shift()) : new Promise((r) => waiting.push(r)),
    close: () => rmSync(dir, { recursive: true, force: true }),
  };
}
