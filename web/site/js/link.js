// SPDX-License-Identifier: MIT
// A system in a link. Two forms: `?system=URL` names a system file to
// fetch, and `#ssf1=` carries the file itself: its bytes compressed with
// raw deflate, then base64url without padding. "ssf1" is the encoding's
// version: a later form takes another name, so that links outlive builds.
// `run=1` in the query runs the system at once.

export const linkVersion = 'ssf1';

async function through(stream, bytes) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

export function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('not base64url');
  const b64 = text.replace(/-/g, '+').replace(/_/g, '/');
  const binary = atob(b64 + '='.repeat((4 - (b64.length % 4)) % 4));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

/** The fragment that carries these file bytes: "ssf1=...". */
export async function encodeSystem(bytes) {
  return `${linkVersion}=${base64url(await through(new CompressionStream('deflate-raw'), bytes))}`;
}

/** The file bytes a fragment carries; throws when it carries none. */
export async function decodeSystem(fragment) {
  const prefix = `${linkVersion}=`;
  if (!fragment.startsWith(prefix)) throw new Error('no system in the link');
  return through(new DecompressionStream('deflate-raw'), fromBase64url(fragment.slice(prefix.length)));
}

/** What a page address asks for: { url, fragment, run }. */
export function readLink(location) {
  const query = new URLSearchParams(location.search);
  const hash = location.hash.replace(/^#/, '');
  return {
    url: query.get('system'),
    fragment: hash.startsWith(`${linkVersion}=`) ? hash : null,
    run: query.get('run') === '1',
  };
}

/** A link to the page that carries the system. */
export async function linkTo(pageUrl, bytes) {
  const url = new URL(pageUrl);
  url.hash = '';
  url.searchParams.delete('system');
  return `${url.href}#${await encodeSystem(bytes)}`;
}
