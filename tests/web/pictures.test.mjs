// SPDX-License-Identifier: MIT
// The page draws the command line's pixels: the built-in system and every
// example, run in headless Chromium on a canvas of the CLI's --size, and
// the PNG and SVG downloads against the CLI's files.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { canvasPixels, cliRun, downloads, examples, launch, openPage, readPng, runCli, runsDone, serve } from './harness.mjs';

let server, browser;
before(async () => { server = await serve(); browser = await launch(); });
after(async () => { await browser?.close(); server?.close(); });

// Pixels as a count of differences, so that a failure says how far off.
function differences(a, b) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let n = 0;
  for (let i = 0; i < a.data.length; i++) if (a.data[i] !== b.data[i]) n++;
  return n;
}

const systems = [
  { name: 'the built-in system', query: '', file: null, size: [480, 360] },
  ...readdirSync(examples).filter((f) => f.endsWith('.ssf')).sort().map((f, i) => ({
    name: f, query: `&system=examples/${f}`, file: join(examples, f),
    size: [[320, 240], [400, 300], [361, 257]][i % 3],
  })),
];

for (const s of systems) {
  test(`${s.name}: the canvas shows the CLI's PNG at ${s.size[0]}x${s.size[1]}`, async () => {
    const page = await openPage(browser, server, `?size=${s.size[0]}x${s.size[1]}&run=1${s.query}`);
    await runsDone(page, 1);
    const ref = readPng(cliRun(s.file, s.size[0], s.size[1]).png);
    assert.equal(differences(await canvasPixels(page), ref), 0);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
}

// The chunks that say what the picture is: all but the pixel data's.
const described = (png) => png.chunks.filter((c) => c.name !== 'IDAT')
  .map((c) => `${c.name}:${c.data.toString('latin1')}`);

test('the PNG and SVG downloads equal the CLI files, in grey and in colour', async () => {
  // 100x60 is small enough for libpng's smaller window in the stream's header.
  for (const [colours, w, h] of [[false, 300, 200], [true, 300, 200], [false, 100, 60]]) {
    const page = await openPage(browser, server, `?size=${w}x${h}&system=examples/sun-earth-moon.ssf`);
    const saved = await downloads(page);
    if (colours) await page.click('#chk_colours');
    await page.click('#btn_run');
    await runsDone(page, 1);
    const ref = cliRun(join(examples, 'sun-earth-moon.ssf'), w, h, colours ? ['--colors'] : []);
    await page.click('#btn_png');
    const png = await saved.next();
    await page.click('#btn_svg');
    const svg = await saved.next();
    assert.equal(png.name, 'vexorbia.png');
    const mine = readPng(png.bytes), theirs = readPng(ref.png);
    assert.deepEqual(described(mine), described(theirs));
    assert.equal(differences(mine, theirs), 0);
    assert.ok(png.bytes.equals(ref.png), `the PNG's bytes at ${w}x${h}`);
    assert.equal(svg.bytes.toString('utf8'), ref.svg);
    if (colours) assert.equal(differences(await canvasPixels(page), theirs), 0);
    saved.close();
    await page.close();
  }
});

test('a link carries the system: #ssf1= with run=1 draws it, and "copy a link" makes one', async () => {
  const file = join(examples, 'figure-eight.ssf');
  const page = await openPage(browser, server, '?size=320x240&system=examples/figure-eight.ssf');
  await page.click('#btn_link');
  await page.waitForFunction(() => window.vexorbia.link);
  const link = new URL(await page.evaluate(() => window.vexorbia.link));
  assert.match(link.hash, /^#ssf1=[A-Za-z0-9_-]+$/);
  await page.close();
  const linked = await openPage(browser, server, `?size=320x240&run=1${link.hash}`);
  await runsDone(linked, 1);
  const bytes = await linked.evaluate(() => Array.from(window.vexorbia.core.fileBytes()));
  assert.deepEqual(Buffer.from(bytes), readFileSync(file));
  assert.equal(differences(await canvasPixels(linked), readPng(cliRun(file, 320, 240).png)), 0);
  await linked.close();
  // A link whose system does not decompress says so, and runs nothing.
  const broken = await openPage(browser, server, `?lang=en&run=1${link.hash.slice(0, 12)}`);
  await broken.waitForSelector('#error_box[open]');
  assert.match(await broken.$eval('#error_text', (e) => e.textContent), /^The link carries no system: .+\.$/);
  assert.equal(await broken.evaluate(() => window.vexorbia.runs), 0);
  await broken.close();
});

test("the module's log, trace, state and energy report equal the CLI's", async () => {
  const file = join(examples, 'sun-earth-moon.ssf');
  const page = await openPage(browser, server, '?size=300x200&system=examples/sun-earth-moon.ssf');
  const mine = await page.evaluate(async () => {
    const core = window.vexorbia.core;
    const end = await core.run({ width: 300, height: 200, log: true, trace: true, energy: true });
    return { end, log: core.log(), trace: core.trace(), state: core.state(), energy: core.energy() };
  });
  assert.equal(mine.end.ending, 0);
  const dir = mkdtempSync(join(tmpdir(), 'vexorbia-reports-'));
  runCli(['run', file, '--size', '300x200', '--log', join(dir, 'l'), '--trace', join(dir, 't')]);
  assert.equal(mine.log, readFileSync(join(dir, 'l'), 'utf8'));
  assert.equal(mine.trace, readFileSync(join(dir, 't'), 'utf8'));
  assert.equal(mine.state, runCli(['run', file, '--size', '300x200', '--state']).toString());
  assert.equal(mine.energy, runCli(['run', file, '--size', '300x200', '--energy']).toString());
  rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('a fault after the first slices: the message, and what was drawn and reached, as the CLI has them', async () => {
  // One body falls along the line of sight onto the eye: its projection
  // divides 0 by 0 at step 100000, after two yields.
  const text = '0.961 2 1 200000 4e+11 4e+11 0\r\n1 0 0 0 0 0 -4e+06\r\n0 1e+11 0 0 0 0 0\r\n0 0 0\r\n';
  const dir = mkdtempSync(join(tmpdir(), 'vexorbia-fault-'));
  const file = join(dir, 'fall.ssf');
  writeFileSync(file, text);
  const page = await openPage(browser, server, '?size=200x150');
  await page.evaluate((t) => window.vexorbia.core.load(t, 'fall.ssf'), text);
  await page.click('#btn_run');
  await page.waitForSelector('#error_box[open]');
  assert.equal(await page.$eval('#error_text', (e) => e.textContent), 'Invalid floating point operation.');
  assert.ok(await page.evaluate(() => window.vexorbia.slicesSeen) >= 2);
  let state = '';
  try { runCli(['run', file, '--size', '200x150', '--state']); } catch (e) { state = e.stdout.toString(); }
  assert.equal(await page.evaluate(() => window.vexorbia.core.state()), state);
  assert.equal(differences(await canvasPixels(page), readPng(cliRun(file, 200, 150, [], true).png)), 0);
  rmSync(dir, { recursive: true, force: true });
  await page.close();
});
