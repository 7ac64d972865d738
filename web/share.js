// A question file in a link: its bytes deflated (deflate-raw) and written in
// base64url after "#quiz=", so the file travels in the address's fragment
// and never reaches a server. Shared by the player and the studio.
'use strict';

window.zoqShare = (function () {
  const KEY = 'quiz=';
  // More than the machine's DOS opens: a link that inflates past it is broken.
  const MAX_BYTES = 1 << 20;
  async function pipe(bytes, stream) {
    const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
    const parts = [];
    let size = 0;
    for (let r; !(r = await reader.read()).done;) {
      size += r.value.length;
      if (size > MAX_BYTES) {
        reader.cancel();
        throw new Error('the link holds more than ' + MAX_BYTES + ' bytes');
      }
      parts.push(r.value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }
  function toBase64url(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64url(text) {
    const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return bytes;
  }
  return {
    // The fragment for a file's bytes, "quiz=…" without the "#".
    async fragment(bytes) {
      return KEY + toBase64url(await pipe(bytes, new CompressionStream('deflate-raw')));
    },
    // The file's bytes from an address's hash, or null when it holds none;
    // throws when the link is broken.
    async fromHash(hash) {
      if (!hash.startsWith('#' + KEY)) return null;
      return pipe(fromBase64url(hash.slice(1 + KEY.length)), new DecompressionStream('deflate-raw'));
    },
  };
})();
