// SPDX-License-Identifier: MIT
// The page's speed, for docs/performance.md (not a test): ns per step of
// whole runs with drawing on an 800 x 600 canvas in headless Chromium, the
// smallest of three, beside the native CLI's on the same runs.
// Usage, from build-web/node: VEXORBIA_SITE=../site VEXORBIA_CLI=... node speed.mjs
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { cli, examples, launch, openPage, serve } from './harness.mjs';

const runs = [
  { name: 'built-in, 3640 steps', file: null, sets: [] },
  { name: 'built-in, 10^6 steps', file: null, sets: ['steps=1000000'] },
  { name: 'sun-earth-moon (3 bodies)', file: 'sun-earth-moon.ssf', sets: [] },
  { name: 'inner-planets (5 bodies)', file: 'inner-planets.ssf', sets: [] },
];
const server = await serve();
const browser = await launch();
console.log('| run | steps | page ns/step | CLI ns/step |');
console.log('|---|---|---|---|');
for (const r of runs) {
  const page = await openPage(browser, server, r.file ? `?system=examples/${r.file}` : '');
  const best = await page.evaluate(async (sets) => {
    const core = window.vexorbia.core;
    for (const s of sets) core.set(...s.split('='));
    let ms = Infinity;
    for (let i = 0; i < 3; i++) {
      const t = performance.now();
      await core.run({ width: 800, height: 600, svg: false });
      ms = Math.min(ms, performance.now() - t);
    }
    return { ms, steps: core.progress().steps };
  }, r.sets);
  let native = Infinity;
  for (let i = 0; i < 3; i++) {
    const t = process.hrtime.bigint();
    execFileSync(cli, ['run', ...(r.file ? [join(examples, r.file)] : []), '--size', '800x600',
      ...r.sets.flatMap((s) => ['--set', s]), '--png', '/dev/null']);
    native = Math.min(native, Number(process.hrtime.bigint() - t) / 1e6);
  }
  console.log(`| ${r.name} | ${best.steps} | ${(best.ms * 1e6 / best.steps).toFixed(0)} | ${(native * 1e6 / best.steps).toFixed(0)} |`);
  await page.close();
}
await browser.close();
server.close();
