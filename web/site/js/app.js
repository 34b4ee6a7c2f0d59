// SPDX-License-Identifier: MIT
// The page's flows, as the window has them: the settings flow with its two
// dialogs, the five view edits that store their value at every change, a
// run that draws as it goes, turning and zooming the picture from the kept
// path, Open, Save, the picture's downloads, links and the examples.
import { Ending, NoRoom, loadCore } from './core.js';
import { decodeSystem, linkTo, readLink } from './link.js';
import { browserLanguage, loadTranslations, setLanguage, tr } from './texts.js';

const $ = (id) => document.getElementById(id);
const canvas = $('bvl');
const edits = { xs: $('ed_xs'), ys: $('ed_ys'), ox: $('ed_ox'), oy: $('ed_oy'), oz: $('ed_oz') };
const angleAxis = { ox: 0, oy: 1, oz: 2 };
let core = null;
let systemName = 'system.ssf';
let picture = false;      // a run or redraw has drawn
let drag = null;          // { x, y, ox, oy } while the mouse turns the view
let settleDue = false;    // a gesture changed the view
let lastRedraw = null;    // how the last redraw ended

/**
 * The page's state as its tests read it (window.vexorbia); `onSlice`, when
 * set, is awaited between two slices of a run.
 */
const page = (window.vexorbia = { ready: false, running: false, redrawing: false, runs: 0, slicesSeen: 0, errors: [] });

// ---- Number texts that the program writes keep their exact value ----
// As the window's edits: while a text stays as written, reading it back
// gives the value written, not that of its rounded digits.
const written = new WeakMap();

function writeReal(input, text, value) {
  written.set(input, { text, value });
  setText(input, text);
}

function readReal(input) {
  const w = written.get(input);
  return w && w.text === input.value ? w.value : core.textToFloat(input.value);
}

// Writing the text an edit shows already is no change and fires nothing.
function setText(input, text) {
  if (input.value === text) return;
  input.value = text;
  input.dispatchEvent(new Event('input'));
}

// ---- The view edits ----
function viewEditChanged(name) {
  if (name === 'xs') core.setXs(readReal(edits.xs));
  else if (name === 'ys') core.setYs(readReal(edits.ys));
  else core.setAngleText(angleAxis[name], edits[name].value);
}

function settingsToDialog() {
  $('ed_lp').value = core.intToText(core.bodyCount);
  writeReal($('ed_tk'), core.floatToText(core.steps), core.steps);
  writeReal($('ed_dt'), core.floatToText(core.dt), core.dt);
  writeReal(edits.xs, core.formatNumber(core.xs, '%.3e'), core.xs);
  writeReal(edits.ys, core.formatNumber(core.ys, '%.3e'), core.ys);
  for (const a of ['ox', 'oy', 'oz']) setText(edits[a], core.intToText(core.angle(angleAxis[a])));
}

function dialogToSettings() {
  core.dialogToSettings({
    count: $('ed_lp').value, steps: readReal($('ed_tk')), dt: readReal($('ed_dt')),
    xs: readReal(edits.xs), ys: readReal(edits.ys),
    ox: edits.ox.value, oy: edits.oy.value, oz: edits.oz.value,
  });
}

// ---- Dialogs: closed by OK or the close box only ----
function showDialog(dialog, focus) {
  return new Promise((resolve) => {
    const done = () => { dialog.close(); };
    for (const b of dialog.querySelectorAll('[data-close]')) b.onclick = done;
    dialog.addEventListener('close', () => resolve(), { once: true });
    dialog.showModal();
    (focus || dialog.querySelector('input, button'))?.focus();
  });
}

for (const id of ['f_lp', 'f_dane']) {
  // Escape does not close them; Enter neither (the body table moves down).
  $(id).addEventListener('cancel', (e) => e.preventDefault());
  $(id).addEventListener('keydown', (e) => { if (e.key === 'Escape') e.preventDefault(); });
}

function errorBox(message) {
  page.errors.push(message);
  $('error_text').textContent = message;
  return showDialog($('error_box'), $('btn_error_ok'));
}

// ---- The body table ----
const rowLabels = ['', 'masa', 'x', 'y', 'z', 'Vx', 'Vy', 'Vz'];

function bodiesToGrid() {
  const n = Math.max(core.bodyCount, 0);
  const head = $('grid').tHead.rows[0];
  head.replaceChildren(document.createElement('th'));
  const body = $('grid').tBodies[0];
  body.replaceChildren();
  for (let i = 0; i < n; i++) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = core.intToText(i + 1);
    head.append(th);
  }
  for (let row = 1; row <= 7; row++) {
    const tr_ = body.insertRow();
    const th = document.createElement('th');
    th.scope = 'row';
    th.dataset.tr = rowLabels[row];
    th.textContent = tr(rowLabels[row]);
    tr_.append(th);
    for (let i = 0; i < n; i++) {
      const input = document.createElement('input');
      input.dataset.body = i;
      input.dataset.row = row;
      input.spellcheck = false;
      input.autocomplete = 'off';
      input.setAttribute('aria-label', `${tr(rowLabels[row])} ${core.intToText(i + 1)}`);
      const v = core.bodyField(i, row);
      writeReal(input, core.formatNumber(v, '%.4e'), v);
      tr_.insertCell().append(input);
    }
  }
}

function gridToBodies() {
  const cells = $('grid').tBodies[0];
  for (let i = 0; i < core.bodyCount; i++)
    for (let row = 1; row <= 7; row++)
      core.setBodyField(i, row, readReal(cells.rows[row - 1].cells[i + 1].firstChild));
}

// Enter in a cell goes to the cell below, as in the window's table.
$('grid').addEventListener('keydown', (e) => {
  if (e.key !== 'Enter' || !e.target.dataset.row) return;
  e.preventDefault();
  const row = Number(e.target.dataset.row);
  const cells = $('grid').tBodies[0].rows;
  const next = cells[row % 7]?.cells[Number(e.target.dataset.body) + 1]?.firstChild;
  next?.focus();
});

// ---- The settings flow ----
/** The window's words for a body count that memory cannot hold. */
function noRoomText(e) {
  return e.kept === 1
    ? tr('Brak pamięci dla %1 ciał; układ zachowuje swoje jedyne ciało', e.wanted)
    : tr('Brak pamięci dla %1 ciał; układ zachowuje swoje ciała w liczbie %2', e.wanted, e.kept);
}

async function editSettings() {
  if (page.running) return;
  const oldCount = core.bodyCount;
  settingsToDialog();
  await showDialog($('f_lp'), $('ed_lp'));
  try {
    dialogToSettings();
    if (!core.resizeBodies(oldCount)) return;
  } catch (e) {
    await errorBox(e instanceof NoRoom ? noRoomText(e) : e.message);
    return;
  }
  bodiesToGrid();
  await showDialog($('f_dane'), $('grid').querySelector('input') || $('btn_ok_dane'));
  try {
    gridToBodies();
  } catch (e) {
    await errorBox(e.message);
    return;
  }
  await startRun();
}

// ---- Drawing ----
/** The drawing area's size: ?size=WxH, else what the page leaves free. */
function areaSize() {
  const m = /^(\d+)[xX](\d+)$/.exec(new URLSearchParams(location.search).get('size') || '');
  if (m) return { width: Math.max(1, Math.min(16384, +m[1])), height: Math.max(1, Math.min(16384, +m[2])) };
  const panels = $('Panel1').offsetHeight + $('picture_bar').offsetHeight + $('notice').offsetHeight + 8;
  return { width: Math.max(1, document.documentElement.clientWidth - 2),
           height: Math.max(100, window.innerHeight - panels - 2) };
}

function paint() {
  const w = core.width, h = core.height;
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
  }
  if (!w || !h) return;
  const ink = core.pixels();
  const image = new ImageData(w, h);
  const rgba = image.data;
  if ($('chk_colours').checked) {
    const pal = core.palette();
    for (let i = 0, j = 0; i < ink.length; i++, j += 4) {
      const k = ink[i] * 3;
      rgba[j] = pal[k]; rgba[j + 1] = pal[k + 1]; rgba[j + 2] = pal[k + 2]; rgba[j + 3] = 255;
    }
  } else {
    for (let i = 0, j = 0; i < ink.length; i++, j += 4) {
      rgba[j] = rgba[j + 1] = rgba[j + 2] = ink[i]; rgba[j + 3] = 255;
    }
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
}

// Before the first run the drawing area is white, at the size a run
// would draw on.
function blankArea() {
  if (picture) return;
  const { width, height } = areaSize();
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  const g = canvas.getContext('2d');
  g.fillStyle = '#fff';
  g.fillRect(0, 0, width, height);
}
window.addEventListener('resize', blankArea);

function setBusy(busy) {
  for (const b of document.querySelectorAll('#Panel1 button, #Panel1 input, #picture_bar button, #picture_bar input, #picture_bar select'))
    b.disabled = busy;
}

function showProgress(startedAt) {
  const p = core.progress();
  const f = p.fraction;
  $('run_progress').value = Math.round(f * 1000);
  $('run_progress').textContent = `${(100 * f).toFixed(1)}%`;
  let info = tr('kroki: %1', String(p.steps));
  if (f > 0) info += ' · ' + tr('zostało ok. %1 s', (((performance.now() - startedAt) / 1000) * (1 - f) / f).toFixed(0));
  $('run_info').textContent = info;
  page.slicesSeen = p.slices;
  page.slice = p.slice;
}

async function startRun() {
  if (redrawing) {
    redrawAgain = false;
    core.stop();
    await redrawing;
  }
  if (core.running) return;
  const size = areaSize();
  const startedAt = performance.now();
  setBusy(true);
  $('run_progress').value = 0;
  $('run_info').textContent = '';
  const panelTimer = setTimeout(() => { $('run_panel').hidden = false; }, 500);
  page.running = true;
  let result;
  try {
    result = await core.run({
      ...size, colours: $('chk_colours').checked, svg: true,
      onSlice: async () => {
        paint();
        showProgress(startedAt);
        if (page.onSlice) await page.onSlice();
      },
    });
  } finally {
    clearTimeout(panelTimer);
    $('run_panel').hidden = true;
    page.running = false;
    setBusy(false);
  }
  picture = true;
  lastRedraw = null;
  paint();
  showProgress(startedAt);
  page.runs++;
  page.lastEnding = result.ending;
  page.runMs = performance.now() - startedAt;
  if (result.ending === Ending.faulted) await errorBox(result.message);
}

function stopRun() { if (page.running && !redrawing) core.stop(); }

// ---- Turning and zooming from the kept path ----
const wrapped = (deg) => ((((deg + 180) % 360) + 360) % 360) - 180;

// One redraw at a time; a view asked for meanwhile stops it and is drawn
// next, so the picture follows the latest view (the window's worker).
let redrawing = null;     // the redraw under way
let redrawAgain = false;  // the view changed while it went on

async function follow() {
  if (!core.pathStandsForRun()) return;
  if (redrawing) {
    redrawAgain = true;
    core.stop();
    return;
  }
  page.redrawing = true;
  do {
    redrawAgain = false;
    redrawing = core.redraw({ width: core.width, height: core.height, colours: $('chk_colours').checked });
    lastRedraw = await redrawing;
    redrawing = null;
  } while (redrawAgain);
  paint();
  page.redrawing = false;
  settle();
}

// Once a gesture is over and its picture is in: a real run where the path
// could not draw it all, or the fault a run would raise.
async function settle() {
  if (!settleDue || drag || page.running || redrawing) return;
  settleDue = false;
  if (!core.pathStandsForRun()) { await startRun(); return; }
  if (!lastRedraw) return;
  if (lastRedraw.ending === Ending.partial && !core.pathCancelled()) await startRun();
  else if (lastRedraw.ending === Ending.faulted) await errorBox(lastRedraw.message);
}

function writeAngles(ox, oy) {
  setText(edits.ox, core.intToText(ox));
  setText(edits.oy, core.intToText(oy));
}

function turnTo(ox, oy) {
  if (ox === core.angle(0) && oy === core.angle(1)) return;
  writeAngles(ox, oy);
  settleDue = true;
  follow();
}

function dragged(e) {
  if (!drag) return;
  const dx = Math.trunc(e.clientX - drag.x), dy = Math.trunc(e.clientY - drag.y);
  turnTo(wrapped(drag.ox - Math.trunc(dy / 2)), wrapped(drag.oy + Math.trunc(dx / 2)));
}

canvas.addEventListener('pointerdown', (e) => {
  if (page.running || !picture || e.button !== 0) return;
  drag = { x: e.clientX, y: e.clientY, ox: core.angle(0), oy: core.angle(1) };
  canvas.setPointerCapture(e.pointerId);
});
canvas.addEventListener('pointermove', dragged);
// A touch that the browser takes for scrolling ends the drag where it got.
canvas.addEventListener('pointercancel', () => {
  if (!drag) return;
  drag = null;
  settle();
});
canvas.addEventListener('pointerup', (e) => {
  if (!drag) return;
  dragged(e);
  drag = null;
  settle();
});

function zoom(notches) {
  if (page.running || !picture || drag || notches === 0) return;
  let factor = 1;
  for (let i = 0; i < Math.abs(notches); i++) factor *= notches > 0 ? 0.8 : 1.25;
  for (const [name, value] of [['xs', core.xs * factor], ['ys', core.ys * factor]]) {
    const text = core.formatNumber(value, '%.3e');
    writeReal(edits[name], text, core.textToFloat(text));
  }
  settleDue = true;
  follow();
  settle();
}

// A notch away from the user brings the eye closer.
canvas.addEventListener('wheel', (e) => {
  if (!e.deltaY || page.running || !picture || drag) return;
  e.preventDefault();
  zoom(e.deltaY < 0 ? 1 : -1);
}, { passive: false });

function restoreView() {
  if (page.running || !picture) return;
  drag = null;
  settleDue = false;
  const v = core.runView();
  writeReal(edits.xs, core.formatNumber(v.xs, '%.3e'), v.xs);
  writeReal(edits.ys, core.formatNumber(v.ys, '%.3e'), v.ys);
  for (const a of ['ox', 'oy', 'oz']) setText(edits[a], core.intToText(v[a]));
  follow();
}
canvas.addEventListener('dblclick', restoreView);

// The keyboard's way: arrows turn by a degree, + and - zoom, Home restores.
canvas.addEventListener('keydown', (e) => {
  const turn = { ArrowUp: [1, 0], ArrowDown: [-1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] }[e.key];
  if (turn && picture && !page.running) {
    e.preventDefault();
    turnTo(wrapped(core.angle(0) + turn[0]), wrapped(core.angle(1) + turn[1]));
    settle();
  } else if (e.key === '+' || e.key === '-') {
    e.preventDefault();
    zoom(e.key === '+' ? 1 : -1);
  } else if (e.key === 'Home') {
    e.preventDefault();
    restoreView();
  }
});

// ---- Files ----
function download(bytes, name, type) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type }));
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

async function openBytes(bytes, name) {
  try {
    core.load(bytes, name);
  } catch (e) {
    await errorBox(e.message);
    return false;
  }
  systemName = name.replace(/^.*\//, '') || 'system.ssf';
  settingsToDialog();
  setCaption(systemName);
  return true;
}

async function openFile(file) {
  if (file) await openBytes(new Uint8Array(await file.arrayBuffer()), file.name);
}

$('opd').addEventListener('change', async () => {
  await openFile($('opd').files[0]);
  $('opd').value = '';
});

const pageEl = $('page');
pageEl.addEventListener('dragover', (e) => { e.preventDefault(); pageEl.classList.add('drop'); });
pageEl.addEventListener('dragleave', () => pageEl.classList.remove('drop'));
pageEl.addEventListener('drop', async (e) => {
  e.preventDefault();
  pageEl.classList.remove('drop');
  if (!page.running) await openFile(e.dataTransfer.files[0]);
});

function saveSystem() {
  if (page.running) return;
  download(core.fileBytes(), systemName, 'application/octet-stream');
  setCaption(systemName);
}

// The window's caption: the version, then the file or what the program is.
let caption = null;
function setCaption(notice) {
  caption = notice;
  document.title = `Vexorbia v. ${core.version} [5.XI.2k] – ${notice ?? tr('symulacja ruchu ciał pod wpływem grawitacji')}`;
}

/** Opens the system file at url; whether it could. */
async function openUrl(url) {
  let bytes;
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
    bytes = new Uint8Array(await response.arrayBuffer());
  } catch (e) {
    page.ready = true;
    await errorBox(tr('Nie można pobrać układu: %1', `${url}: ${e.message}`) + '.');
    return false;
  }
  return openBytes(bytes, decodeURIComponent(new URL(url, location.href).pathname.split('/').pop()));
}

async function copyLink() {
  const link = await linkTo(location.href, core.fileBytes());
  history.replaceState(null, '', link);
  page.link = link;
  try {
    await navigator.clipboard.writeText(link);
    $('notice').textContent = tr('Odnośnik skopiowany do schowka');
  } catch {
    $('notice').textContent = link;
  }
}

async function loadExamples() {
  try {
    const names = await (await fetch('examples/index.json')).json();
    for (const name of names) $('examples').append(new Option(name.replace(/\.ssf$/, ''), name));
  } catch {
    $('examples').disabled = true;
  }
}

$('examples').addEventListener('change', async () => {
  const name = $('examples').value;
  if (name) await openUrl(`examples/${name}`);
});

// ---- Help ----
function fillHelp() {
  const fields = [['Podaj liczbę ciał', 'liczba ciał układu'],
    ['Krok czasowy', 'czas jednego kroku ruchu, w sekundach (s)'],
    ['Ilość kroków', 'liczba kroków; ruch trwa krok czasowy razy ilość kroków sekund'],
    ['masa', 'masa ciała, w kilogramach (kg); ciało o masie 0 nie bierze udziału'],
    ['x, y, z', 'początkowe położenie ciała, w metrach (m)'],
    ['Vx, Vy, Vz', 'początkowa prędkość ciała, w metrach na sekundę (m/s)'],
    ['obszar obserwacji', 'szerokość obszaru widocznego na rysunku, w metrach (m)'],
    ['oddalenie', 'odległość obserwatora od układu, w metrach (m)'],
    ['rot OX, rot OY, rot OZ', 'obrót widoku wokół osi X, potem Y, potem Z, w stopniach (całkowitych)']];
  const keys = [['F2', 'Ustawienia'], ['F5, Ctrl+R', 'Zapuść w ruch!'], ['Escape', 'Przerwij ruch'],
    ['Ctrl+O', 'Wczytaj System'], ['Ctrl+S', 'Zapisz System'], ['F1', 'Pomoc']];
  const list = (rows, translateKey) => {
    const dl = document.createElement('dl');
    for (const [k, v] of rows) {
      const dt = document.createElement('dt');
      dt.textContent = translateKey ? tr(k) : k;
      const dd = document.createElement('dd');
      dd.textContent = tr(v);
      dl.append(dt, dd);
    }
    return dl;
  };
  const p = (text) => Object.assign(document.createElement('p'), { textContent: tr(text) });
  $('help_text').replaceChildren(p('symulacja ruchu ciał pod wpływem grawitacji'), p('Pola:'),
    list(fields, true), p('Klawisze:'), list(keys, false));
}

// ---- Keys of the window ----
document.addEventListener('keydown', (e) => {
  if (document.querySelector('dialog[open]')) return;
  const ctrl = e.ctrlKey || e.metaKey;
  const key = e.key.toLowerCase();
  let act = null;
  if (e.key === 'F2') act = editSettings;
  else if (e.key === 'F5' || (ctrl && key === 'r')) act = startRun;
  else if (ctrl && key === 'o') act = () => $('opd').click();
  else if (ctrl && key === 's') act = saveSystem;
  else if (e.key === 'Escape' && page.running) act = stopRun;
  else if (e.key === 'F1') act = () => { fillHelp(); showDialog($('help_box')); };
  if (!act) return;
  e.preventDefault();
  act();
});

// ---- Start ----
async function start() {
  await loadTranslations('translations/vexorbia_en.ts');
  const lang = new URLSearchParams(location.search).get('lang') || browserLanguage();
  $('language').value = lang === 'en' ? 'en' : 'pl';
  setLanguage($('language').value);
  core = await loadCore();
  page.core = core;
  setCaption(null);
  $('language').addEventListener('change', () => { setLanguage($('language').value); setCaption(caption); });
  for (const name of Object.keys(edits)) edits[name].addEventListener('input', () => viewEditChanged(name));
  $('btn_gensys').onclick = editSettings;
  $('btn_run').onclick = startRun;
  $('btn_open').onclick = () => $('opd').click();
  $('btn_save').onclick = saveSystem;
  $('btn_stop').onclick = stopRun;
  $('btn_png').onclick = () => { if (picture) download(core.png(), 'vexorbia.png', 'image/png'); };
  $('btn_svg').onclick = () => { if (picture) download(core.svg(), 'vexorbia.svg', 'image/svg+xml'); };
  $('btn_restore').onclick = restoreView;
  $('btn_link').onclick = copyLink;
  $('btn_help').onclick = () => { fillHelp(); showDialog($('help_box')); };
  $('chk_colours').addEventListener('change', () => { if (picture && core.pathStandsForRun()) follow(); else if (picture) paint(); });
  await loadExamples();
  blankArea();
  // A system that the link names or carries is open before the page is
  // ready; run=1 then runs it.
  const link = readLink(location);
  let run = link.run;
  if (link.fragment) {
    let bytes = null;
    try {
      bytes = await decodeSystem(link.fragment);
    } catch (e) {
      page.ready = true;
      await errorBox(`${tr('Odnośnik nie niesie układu: %1', e.message)}.`);
    }
    const opened = bytes !== null && (await openBytes(bytes, 'system.ssf'));
    run = run && opened;
  } else if (link.url) {
    const opened = await openUrl(link.url);
    run = run && opened;
  }
  page.ready = true;
  if (run) await startRun();
}

start();
