// SPDX-License-Identifier: MIT
// The downloaded PNG, byte for byte the command line's: the module writes
// its rows in stored deflate blocks, and this deflates them again as the
// command line's libpng does (zlib level 6, run-length strategy, its window
// rule for small pictures, IDAT chunks of 8192 bytes). pako is zlib's
// deflate ported to JS, with the same output.
import { deflate, inflate } from './vendor/pako.mjs';

const idatSize = 8192; // libpng's compression buffer: one IDAT each
const runLength = 3; // zlib's Z_RLE

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** The chunks of a PNG: [{ type, data }] in order. */
function chunksOf(png) {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  const chunks = [];
  for (let at = 8; at + 12 <= png.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    chunks.push({ type, data: png.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}

function chunkBytes(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

// libpng's window for `size` bytes of rows: deflate runs with the first
// rule's window, and the stream's header then names the second's.
function windows(size) {
  let bits = 15;
  if (size <= 16384)
    for (let half = 1 << (bits - 1); size + 262 <= half; half >>= 1) --bits;
  if (bits === 8) bits = 9;
  let named = bits - 8;
  if (size <= 16384)
    for (let half = 1 << (named + 7); named > 0 && size <= half; half >>= 1) --named;
  return { bits, named };
}

/** The module's PNG (stored deflate) as the command line writes it. */
export function zlibPng(stored) {
  const chunks = chunksOf(stored);
  const idat = chunks.filter((c) => c.type === 'IDAT');
  const rows = inflate(concat(idat.map((c) => c.data)));
  const { bits, named } = windows(rows.length);
  const z = deflate(rows, { level: 6, strategy: runLength, windowBits: bits, memLevel: 8 });
  z[0] = (z[0] & 0x0f) | (named << 4);
  const flags = z[1] & 0xe0;
  z[1] = flags + 0x1f - ((z[0] << 8) + flags) % 0x1f;
  const parts = [stored.subarray(0, 8)];
  for (const c of chunks) {
    if (c.type !== 'IDAT') parts.push(chunkBytes(c.type, c.data));
    else if (c === idat[0])
      for (let at = 0; at < z.length; at += idatSize)
        parts.push(chunkBytes('IDAT', z.subarray(at, Math.min(z.length, at + idatSize))));
  }
  return concat(parts);
}

function concat(arrays) {
  const out = new Uint8Array(arrays.reduce((n, a) => n + a.length, 0));
  let at = 0;
  for (const a of arrays) {
    out.set(a, at);
    at += a.length;
  }
  return out;
}
