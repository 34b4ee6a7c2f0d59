// SPDX-License-Identifier: MIT
// The window's flows on the page: the settings dialog and the body table
// (texts, tab order, keys, messages), Open by the file chooser and by drag
// and drop, Save, a malformed file, turning and zooming from the kept path,
// Stop in a long run, both languages, a narrow screen.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { canvasPixels, cliRun, downloads, examples, launch, openPage, readPng, runCli, runsDone, serve } from './harness.mjs';

let server, browser;
const scratch = mkdtempSync(join(tmpdir(), 'vexorbia-web-'));
before(async () => { server = await serve(); browser = await launch(); });
after(async () => { await browser?.close(); server?.close(); });

const value = (page, id) => page.$eval(`#${id}`, (e) => e.value);
const focused = (page) => page.evaluate(() => document.activeElement.id);
const isOpen = (page, id) => page.$eval(`#${id}`, (d) => d.open);
const errorText = async (page) => {
  await page.waitForSelector('#error_box[open]');
  return page.$eval('#error_text', (e) => e.textContent);
};
async function typeInto(page, selector, text) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.keyboard.type(text);
}
// The picture once no redraw is under way.
async function shown(page) {
  await page.waitForFunction(() => !window.vexorbia.redrawing && !window.vexorbia.running);
  return canvasPixels(page);
}
function samePixels(pixels, png) {
  const ref = readPng(png);
  assert.equal(pixels.width, ref.width);
  assert.ok(pixels.data.every((v, i) => v === ref.data[i]), 'the canvas differs from the CLI picture');
}

test('the settings flow: texts, tab order, Enter and Escape, a bigger system, the run it starts', async () => {
  const page = await openPage(browser, server, '?size=320x240&lang=pl');
  const saved = await downloads(page);
  assert.equal(await value(page, 'ed_xs'), '4.0e11');
  await page.keyboard.press('F2');
  await page.waitForSelector('#f_lp[open]');
  assert.deepEqual([await value(page, 'ed_lp'), await value(page, 'ed_tk'), await value(page, 'ed_dt'),
    await value(page, 'ed_xs'), await value(page, 'ed_ox')], ['2', '3640', '8640', '4.000e+11', '-45']);
  // The window's tab order: the count, OK, the steps, the time step.
  const order = [await focused(page)];
  for (let i = 0; i < 3; i++) { await page.keyboard.press('Tab'); order.push(await focused(page)); }
  assert.deepEqual(order, ['ed_lp', 'btn_ok_lp', 'ed_tk', 'ed_dt']);
  for (const key of ['Escape', 'Enter']) {
    await page.focus('#ed_lp');
    await page.keyboard.press(key);
    assert.equal(await isOpen(page, 'f_lp'), true, `${key} closed the dialog`);
  }
  await typeInto(page, '#ed_lp', '3');
  await page.click('#btn_ok_lp');
  await page.waitForSelector('#f_dane[open]');
  const cells = await page.$$eval('#grid tbody input', (l) => l.map((e) => e.value));
  // Rows of three bodies: the star, the planet and a new cleared body.
  assert.deepEqual(cells.slice(0, 3), ['2.0000e+30', '6.0000e+24', '0.0000e+00']);
  assert.deepEqual(cells.slice(15, 18), ['0.0000e+00', '3.0000e+04', '0.0000e+00']);
  await page.keyboard.press('Escape');
  assert.equal(await isOpen(page, 'f_dane'), true);
  // Vy of the planet, then Enter goes down a row, to Vz.
  await typeInto(page, '#grid tbody tr:nth-child(6) td:nth-child(3) input', '2.9e4');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.row), '7');
  assert.equal(await isOpen(page, 'f_dane'), true);
  await page.click('#btn_ok_dane');
  await runsDone(page, 1);
  assert.equal(await page.evaluate(() => window.vexorbia.core.bodyCount), 3);
  // Save gives the system run; the CLI draws the same picture from it.
  await page.keyboard.down('Control');
  await page.keyboard.press('s');
  await page.keyboard.up('Control');
  const file = await saved.next();
  const path = join(scratch, 'three.ssf');
  writeFileSync(path, file.bytes);
  samePixels(await canvasPixels(page), cliRun(path, 320, 240).png);
  assert.match(file.bytes.toString('latin1').split('\r\n')[2], /^6e\+24 1\.5e\+11 0 0 0 29000 0$/);
  saved.close();
  await page.close();
});

test('the settings flow\'s messages: a body count that is no integer or too many, a mass that is not a number', async () => {
  const page = await openPage(browser, server, '?size=200x150');
  await page.click('#btn_gensys');
  await typeInto(page, '#ed_lp', 'abc');
  await page.click('#btn_ok_lp');
  assert.equal(await errorText(page), "'abc' is not a valid integer value.");
  await page.click('#btn_error_ok');
  assert.equal(await page.evaluate(() => window.vexorbia.core.bodyCount), 2);
  // More bodies than memory holds: the window's words, the two bodies kept.
  await page.click('#btn_gensys');
  await typeInto(page, '#ed_lp', '2000000000');
  await page.click('#btn_ok_lp');
  assert.equal(await errorText(page), 'Out of memory for 2000000000 bodies; the system keeps its 2 bodies');
  await page.click('#btn_error_ok');
  assert.equal(await page.evaluate(() => window.vexorbia.core.bodyCount), 2);
  // No bodies: the flow ends without the table.
  await page.click('#btn_gensys');
  await typeInto(page, '#ed_lp', '0');
  await page.click('#btn_ok_lp');
  await page.waitForFunction(() => window.vexorbia.core.bodyCount === 0);
  await new Promise((done) => setTimeout(done, 100));
  assert.equal(await page.evaluate(() => document.querySelector('#f_dane[open]')), null);
  await page.click('#btn_gensys');
  await typeInto(page, '#ed_lp', '2');
  await page.click('#btn_ok_lp');
  await page.waitForSelector('#f_dane[open]');
  await typeInto(page, '#grid tbody tr:nth-child(1) td:nth-child(2) input', '+NAN');
  await page.click('#btn_ok_dane');
  assert.equal(await errorText(page), 'Invalid floating point operation.');
  await page.click('#btn_error_ok');
  assert.equal(await page.evaluate(() => window.vexorbia.runs), 0);
  await page.close();
});

test('Save writes what the CLI writes; Open, the examples menu and drag and drop read a file; a malformed one is refused', async () => {
  const page = await openPage(browser, server, '?size=200x150');
  const saved = await downloads(page);
  await page.click('#btn_save');
  assert.deepEqual((await saved.next()).bytes, runCli(['new', '-']));

  const chooser = page.waitForFileChooser();
  await page.click('#btn_open');
  await (await chooser).accept([join(examples, 'inner-planets.ssf')]);
  await page.waitForFunction(() => window.vexorbia.core.bodyCount === 5);
  assert.equal(await value(page, 'ed_xs'), '9.333e+11');
  await page.click('#btn_save');
  const again = await saved.next();
  assert.equal(again.name, 'inner-planets.ssf');
  assert.deepEqual(again.bytes, readFileSync(join(examples, 'inner-planets.ssf')));

  await page.select('#examples', 'figure-eight.ssf');
  await page.waitForFunction(() => window.vexorbia.core.bodyCount === 3);
  assert.equal(await value(page, 'ed_dt'), '250');
  await page.evaluate(() => window.vexorbia.core.setDefaults());

  const dropped = readFileSync(join(examples, 'binary-star.ssf'), 'latin1');
  const drop = (text, name) => page.evaluate((t, n) => {
    const dt = new DataTransfer();
    dt.items.add(new File([t], n));
    document.getElementById('page').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, text, name);
  await drop(dropped, 'binary-star.ssf');
  await page.waitForFunction(() => window.vexorbia.core.bodyCount === 3);

  const bad = '0.961 x 8640 3640 4e11 4e11 0\r\n';
  writeFileSync(join(scratch, 'bad.ssf'), bad);
  let expected = '';
  try { runCli(['show', join(scratch, 'bad.ssf')]); } catch (e) { expected = e.stderr.toString(); }
  await drop(bad, 'bad.ssf');
  const message = await errorText(page);
  // The window's message: the reader's own text, the file named as opened.
  assert.equal(message, `${expected.trim().replace(`vexorbia-cli: ${scratch}/`, '')}.`);
  await page.click('#btn_error_ok');
  assert.equal(await page.evaluate(() => window.vexorbia.core.bodyCount), 3);
  saved.close();
  await page.close();
});

test('drag turns, the wheel zooms and a double click restores, redrawn from the kept path', async () => {
  const page = await openPage(browser, server, '?size=320x240&run=1');
  await runsDone(page, 1);
  const box = await (await page.$('#bvl')).boundingBox();
  const at = { x: box.x + 100, y: box.y + 100 };
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(at.x + 41, at.y - 20, { steps: 4 });
  await page.mouse.up();
  // 2 pixels a degree: right turns oy up, up turns ox up; no new run.
  assert.deepEqual([await value(page, 'ed_ox'), await value(page, 'ed_oy')], ['-35', '-25']);
  assert.equal(await page.evaluate(() => window.vexorbia.runs), 1);
  samePixels(await shown(page), cliRun(null, 320, 240, ['--set', 'ox=-35', '--set', 'oy=-25']).png);

  await page.mouse.move(at.x, at.y);
  await page.mouse.wheel({ deltaY: -100 });
  await page.waitForFunction(() => document.getElementById('ed_xs').value === '3.200e+11');
  assert.equal(await value(page, 'ed_ys'), '3.200e+11');
  samePixels(await shown(page),
    cliRun(null, 320, 240, ['--set', 'ox=-35', '--set', 'oy=-25', '--set', 'xs=3.2e11', '--set', 'ys=3.2e11']).png);

  await page.mouse.click(at.x, at.y, { clickCount: 2 });
  assert.deepEqual([await value(page, 'ed_xs'), await value(page, 'ed_ox'), await value(page, 'ed_oy')],
    ['4.000e+11', '-45', '-45']);
  samePixels(await shown(page), cliRun(null, 320, 240).png);
  assert.equal(await page.evaluate(() => window.vexorbia.runs), 1);
  await page.close();
});

test('a drag over a long kept path: the redraws yield, follow the latest view, end in its picture', async () => {
  const page = await openPage(browser, server, '?size=240x180');
  await page.evaluate(() => window.vexorbia.core.set('steps', '200000'));
  await page.click('#btn_run');
  await runsDone(page, 1);
  const box = await (await page.$('#bvl')).boundingBox();
  await page.mouse.move(box.x + 50, box.y + 50);
  await page.mouse.down();
  // Each move comes while a redraw of 200000 steps waits between slices.
  for (let i = 1; i <= 6; i++) await page.mouse.move(box.x + 50 + 6 * i, box.y + 50 + 2 * i);
  await page.mouse.up();
  const pixels = await shown(page);
  assert.deepEqual([await value(page, 'ed_ox'), await value(page, 'ed_oy')], ['-51', '-27']);
  assert.equal(await page.evaluate(() => window.vexorbia.runs), 1);
  samePixels(pixels, cliRun(null, 240, 180, ['--set', 'steps=200000', '--set', 'ox=-51', '--set', 'oy=-27']).png);
  await page.close();
});

test('a run of a million steps yields between bounded slices and stops at Escape', async () => {
  const page = await openPage(browser, server, '?size=200x150&lang=pl');
  await page.evaluate(() => window.vexorbia.core.set('steps', '1000000'));
  await page.evaluate(() => {
    window.vexorbia.onSlice = () => new Promise((r) => { window.vexorbia.resume = r; });
  });
  await page.click('#btn_run');
  // The page answers while the run waits between two slices.
  await page.waitForFunction(() => window.vexorbia.resume);
  const slice = await page.evaluate(() => window.vexorbia.slice);
  const bodies = 2;
  assert.ok(slice >= 1 && slice * (bodies * bodies + bodies) <= 2 ** 15, `slice of ${slice} steps`);
  assert.ok(slice < 1e6 / 10);
  assert.match(await page.$eval('#run_info', (e) => e.textContent), /^kroki: \d+ · zostało ok\. \d+ s$/);
  await page.keyboard.press('Escape');
  await page.evaluate(() => { window.vexorbia.onSlice = null; window.vexorbia.resume(); });
  await runsDone(page, 1);
  const p = await page.evaluate(() => [window.vexorbia.lastEnding, window.vexorbia.core.progress().steps]);
  assert.equal(p[0], 1, 'the run ends as stopped');
  assert.ok(p[1] < 1e6 && p[1] >= slice, `${p[1]} steps done`);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('both languages: the browser\'s, and the switch', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() =>
    Object.defineProperty(navigator, 'languages', { get: () => ['en-GB', 'en'] }));
  await page.goto(server.url);
  await page.waitForFunction(() => window.vexorbia?.ready);
  const texts = () => page.evaluate(() => [
    document.querySelector('#btn_gensys [data-tr]').textContent,
    document.getElementById('btn_run').getAttribute('aria-label'),
    document.querySelector('label[for=ed_xs]').textContent,
    document.getElementById('f_lp_caption').textContent, document.title]);
  assert.deepEqual(await texts(), ['Settings', 'Set in motion!', 'observed area', 'System settings',
    'Vexorbia v. 0.961 [5.XI.2k] – simulation of bodies moving under gravity']);
  await page.select('#language', 'pl');
  assert.deepEqual(await texts(), ['Ustawienia', 'Zapuść w ruch!', 'obszar obserwacji', 'Uprzejmie proszę...',
    'Vexorbia v. 0.961 [5.XI.2k] – symulacja ruchu ciał pod wpływem grawitacji']);
  await page.close();
});

test('every control has a name and is reached by Tab; at 360 px the canvas scrolls, unsqueezed', async () => {
  const page = await openPage(browser, server, '?size=800x600&run=1', { width: 360, height: 640, scale: 2 });
  await runsDone(page, 1);
  const layout = await page.evaluate(() => {
    const controls = [...document.querySelectorAll('#page button, #page input:not([hidden]), #page select')];
    const nameOf = (e) => e.getAttribute('aria-label') || e.title || e.labels?.[0]?.textContent || e.textContent.trim();
    const c = document.getElementById('bvl');
    const s = document.getElementById('area_scroll');
    return {
      unnamed: controls.filter((e) => !nameOf(e)).map((e) => e.id),
      outside: controls.filter((e) => e.getBoundingClientRect().right > 360).map((e) => e.id),
      ids: controls.map((e) => e.id),
      canvas: [c.width, c.height, c.getBoundingClientRect().width, getComputedStyle(c).imageRendering],
      scrolls: s.scrollWidth > s.clientWidth,
      mode: document.compatMode,
    };
  });
  assert.deepEqual(layout.unnamed, []);
  assert.deepEqual(layout.outside, []);
  assert.deepEqual(layout.canvas, [800, 600, 800, 'pixelated']);
  assert.ok(layout.scrolls);
  assert.equal(layout.mode, 'CSS1Compat');
  const reached = new Set();
  await page.focus('#bvl');
  for (let i = 0; i < layout.ids.length + 2; i++) {
    await page.keyboard.press('Tab');
    reached.add(await focused(page));
  }
  assert.deepEqual(layout.ids.filter((id) => id !== 'btn_stop' && !reached.has(id)), []);
  await page.close();
});
