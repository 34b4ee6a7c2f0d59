// SPDX-License-Identifier: MIT
// The JavaScript interface of the core module (vexorbia.js/.wasm): one
// system, as the window keeps it, with the program's own conversions,
// file reader and writer, run and redraw. Every number text goes through
// the C++ conversions; nothing here formats or reads a number itself.
//
//   const core = await loadCore();
//   core.load(bytes, 'orbit.ssf');          // throws Error(message.)
//   core.set('body2.vel0.y', '29000');      // as --set KEY=VALUE
//   const end = await core.run({ width: 800, height: 600, onSlice });
//   core.pixels(); core.png(); core.svg(); core.log(); core.state();
//   core.trace(); core.energy(); core.stop();
//
// A run yields to the page after every slice of bounded work
// (sliceSteps(bodies) steps, about 2^15 pair terms), calling onSlice,
// so that the page draws, shows the progress and takes its events.

import { zlibPng } from './png.js';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** How a run or redraw ended. */
export const Ending = Object.freeze({ whole: 0, stopped: 1, faulted: 2, partial: 3 });

/** What a run draws and keeps besides the raster (bits of `wants`). */
const Want = { colours: 1, log: 2, svg: 4, trace: 8, energy: 16 };

/** A new body array that could not be had; the old bodies stay. */
export class NoRoom extends Error {
  constructor(wanted, kept) {
    super(`Out of memory for ${wanted} bodies`);
    this.wanted = wanted;
    this.kept = kept;
  }
}

export class Core {
  constructor(module) {
    this.m = module;
    this.running = false;
    this.onSlice = null;
    // A message task, not a timer: timers nested this deep wait 4 ms.
    const channel = new MessageChannel();
    let wake = null;
    channel.port1.onmessage = () => wake();
    module.onSlice = async () => {
      if (this.onSlice) await this.onSlice();
      await new Promise((resolve) => { wake = resolve; channel.port2.postMessage(0); });
    };
  }

  /** The program's version, "0.961". */
  get version() { return this.m.UTF8ToString(this.m._vx_version()); }

  // Calls a C function taking and giving plain numbers and texts. Not
  // through ccall: while a run or redraw waits between two slices, ccall
  // would take any call for the resumption of that one.
  call(name, ret, types, args) {
    const held = [];
    try {
      const cargs = args.map((a, i) => {
        if (types[i] !== 'string') return a;
        const bytes = encoder.encode(a);
        const ptr = this.m._malloc(bytes.length + 1);
        this.m.HEAPU8.set(bytes, ptr);
        this.m.HEAPU8[ptr + bytes.length] = 0;
        held.push(ptr);
        return ptr;
      });
      const r = this.m[`_${name}`](...cargs);
      return ret === 'string' ? this.m.UTF8ToString(r) : r;
    } finally {
      for (const ptr of held) this.m._free(ptr);
    }
  }
  // Throws the module's message when a call returned 0.
  check(ok) { if (!ok) throw new Error(this.m.UTF8ToString(this.m._vx_last_error())); }
  // The bytes of the text a call gave (it may hold NUL bytes).
  givenBytes(ptr) {
    if (!ptr) throw new Error(this.m.UTF8ToString(this.m._vx_last_error()));
    return this.m.HEAPU8.slice(ptr, ptr + this.m._vx_given_size());
  }
  givenText(ptr) { return decoder.decode(this.givenBytes(ptr)); }

  /** The built-in system. */
  setDefaults() { this.m._vx_set_defaults(); }

  /** Replaces the system by a system file's bytes (or text), or throws. */
  load(bytes, name) {
    if (typeof bytes === 'string') bytes = encoder.encode(bytes);
    const ptr = this.m._malloc(bytes.length + 1);
    try {
      this.m.HEAPU8.set(bytes, ptr);
      this.check(this.call('vx_load', 'number', ['number', 'number', 'string'],
                           [ptr, bytes.length, name]));
    } finally {
      this.m._free(ptr);
    }
  }

  /** The system file of the system as it stands (what Save writes). */
  fileBytes() { return this.givenBytes(this.m._vx_file_text()); }

  /** Sets a field as `vexorbia-cli run --set KEY=VALUE` does, or throws. */
  set(key, value) {
    this.check(this.call('vx_set', 'number', ['string', 'string'], [key, String(value)]));
  }

  get bodyCount() { return this.m._vx_body_count(); }
  get dt() { return this.m._vx_dt(); }
  get steps() { return this.m._vx_steps(); }
  get xs() { return this.m._vx_xs(); }
  get ys() { return this.m._vx_ys(); }
  /** ox, oy, oz for axis 0, 1, 2. */
  angle(axis) { return this.m._vx_angle(axis); }

  // The view edits store their value at every change.
  setXs(v) { this.m._vx_set_xs(v); }
  setYs(v) { this.m._vx_set_ys(v); }
  setAngleText(axis, text) { this.call('vx_set_angle', null, ['number', 'string'], [axis, text]); }

  // The window's number texts.
  formatNumber(v, format) { return this.call('vx_format_number', 'string', ['number', 'string'], [v, format]); }
  floatToText(v) { return this.call('vx_float_to_text', 'string', ['number'], [v]); }
  intToText(v) { return this.call('vx_int_to_text', 'string', ['number'], [v]); }
  textToFloat(text) { return this.call('vx_text_to_float', 'number', ['string'], [text]); }
  textToInt(text) { return this.call('vx_text_to_int', 'number', ['string'], [text]); }

  /** The settings dialog read back; throws on a body count that is no integer. */
  dialogToSettings({ count, steps, dt, xs, ys, ox, oy, oz }) {
    this.check(this.call('vx_dialog_to_settings', 'number',
      ['string', 'number', 'number', 'number', 'number', 'string', 'string', 'string'],
      [count, steps, dt, xs, ys, ox, oy, oz]));
  }
  /** The settings flow's new body array, keeping min(new, old) bodies. */
  /**
   * The settings flow's new body array for the count just set: true when
   * the flow goes on to the table, false for a count below 1. Throws
   * NoRoom(wanted, kept) when the memory cannot be had.
   */
  resizeBodies(oldCount) {
    const r = this.m._vx_resize_bodies(oldCount);
    if (r === -2) throw new NoRoom(this.m._vx_no_room(0), this.m._vx_no_room(1));
    this.check(r >= 0);
    return r === 1;
  }
  /** Body i's row of the body table: 1 mass, 2..4 pos0, 5..7 vel0. */
  bodyField(i, row) { return this.m._vx_body_field(i, row); }
  setBodyField(i, row, v) { this.check(this.m._vx_set_body_field(i, row, v)); }

  /** Steps between two yields of a run of n bodies. */
  sliceSteps(n) { return this.m._vx_slice_steps(n); }

  /**
   * Runs the system on a width x height area; resolves to
   * { ending, message } once it has ended, faulted or been stopped.
   */
  async run({ width, height, colours = false, log = false, svg = true, trace = false,
              energy = false, onSlice = null }) {
    const wants = (colours ? Want.colours : 0) | (log ? Want.log : 0) | (svg ? Want.svg : 0) |
                  (trace ? Want.trace : 0) | (energy ? Want.energy : 0);
    this.check(this.m._vx_run_prepare(width, height, wants));
    this.wants = wants;
    this.onSlice = onSlice;
    this.running = true;
    try {
      const ending = await this.m.ccall('vx_run', 'number', [], [], { async: true });
      return { ending, message: ending === Ending.faulted ? this.lastError() : '' };
    } finally {
      this.running = false;
      this.onSlice = null;
    }
  }
  lastError() { return this.m.UTF8ToString(this.m._vx_last_error()); }

  /** Asks the run under way to stop before its next body moves. */
  stop() { this.m._vx_stop(); }

  /** The run's progress: whole steps, share done, slices yielded, steps a slice. */
  progress() {
    return { steps: this.m._vx_steps_done(), fraction: this.m._vx_fraction(),
             slices: this.m._vx_slices(), slice: this.m._vx_run_slice() };
  }

  get width() { return this.m._vx_width(); }
  get height() { return this.m._vx_height(); }
  /** The picture's ink bytes, width x height (a view into the module's memory). */
  pixels() {
    const n = this.width * this.height;
    const ptr = this.m._vx_pixels();
    return ptr ? this.m.HEAPU8.subarray(ptr, ptr + n) : new Uint8Array(0);
  }
  /** 256 x RGB: what each ink byte shows. */
  palette() {
    if (!this.paletteBytes) this.paletteBytes = this.givenBytes(this.m._vx_palette());
    return this.paletteBytes;
  }

  // The outputs of the last run or redraw, as the command line writes them.
  png() { return zlibPng(this.givenBytes(this.m._vx_png())); }
  svg() { return this.givenText(this.m._vx_svg()); }
  log() { return this.givenText(this.m._vx_log()); }
  trace() { return this.givenText(this.m._vx_trace()); }
  energy() { return this.givenText(this.m._vx_energy()); }
  state() { return this.givenText(this.m._vx_state()); }

  /** The kept path draws the system as it stands (bodies, dt, steps unchanged). */
  pathStandsForRun() { return !!this.m._vx_path_stands_for_run(); }
  pathCancelled() { return !!this.m._vx_path_cancelled(); }
  /** The view of the last run: { xs, ys, ox, oy, oz }. */
  runView() {
    return { xs: this.m._vx_run_view_real(0), ys: this.m._vx_run_view_real(1),
             ox: this.m._vx_run_view_angle(0), oy: this.m._vx_run_view_angle(1),
             oz: this.m._vx_run_view_angle(2) };
  }
  /**
   * The kept path drawn under the current view, yielding as a run does
   * (stop() stops it); resolves to { ending, message }.
   */
  async redraw({ width, height, colours = false, onSlice = null }) {
    const wants = (colours ? Want.colours : 0) | Want.svg;
    this.onSlice = onSlice;
    this.running = true;
    try {
      const ending = await this.m.ccall('vx_redraw', 'number', ['number', 'number', 'number'],
                                        [width, height, wants], { async: true });
      this.wants = wants;
      return { ending, message: ending === Ending.faulted ? this.lastError() : '' };
    } finally {
      this.running = false;
      this.onSlice = null;
    }
  }
}

/** Loads the module next to this page. */
export async function loadCore(url = new URL('../vexorbia.js', import.meta.url).href) {
  const { default: createVexorbia } = await import(url);
  const module = await createVexorbia();
  const core = new Core(module);
  core.setDefaults();
  return core;
}
