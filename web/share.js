// A question file in a link: its bytes deflated (deflate-raw) and written in
// base64url after "#quiz=", so the file travels in the address's fragment
// and never reaches a server. Shared by the player and the studio.
import zoqWords from './words.js';

const KEY = 'quiz=';
// More than the machine's DOS opens: a link that inflates past it is broken.
const MAX_BYTES = 1 << 20;
// The longest fragment a file of MAX_BYTES deflates to, stored blocks and
// all (5 bytes a block of 65535), in base64.
const MAX_LINK = Math.ceil(((MAX_BYTES + 5 * Math.ceil(MAX_BYTES / 65535) + 8) * 4) / 3);
// A piece of deflated input inflates to at most about 1032 times its size
// before the check below sees it: 256 bytes, at most some 264 KB.
const INFLATE_PIECE = 256;
const DEFLATE_PIECE = 1 << 16;
// The quiz's title travels beside its file, never in it: "&title=TEXT"
// after the file's fragment, percent-coded UTF-8, as its author gave it;
// read back as plain text of one line (control characters and bidi
// overrides out).
const TITLE_MAX = 120;
const plainTitle = (t) =>
  (t || '')
    .replace(/[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, TITLE_MAX);
const TEXT = {
  tooLong: (n) =>
    zoqWords.trf('the link is %s characters long, more than a file of %s bytes needs (%s)', n, MAX_BYTES, MAX_LINK),
  tooBig: () => zoqWords.trf('the link holds more than %s bytes', MAX_BYTES),
};

function join(parts, size) {
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
// The bytes through a compression stream, fed a piece at a time as the
// output is taken, so no more than MAX_BYTES and a piece's worth stand at
// any time.
async function pipe(bytes, stream, piece) {
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let stopped = false;
  const feeding = (async () => {
    for (let at = 0; at < bytes.length && !stopped; at += piece) {
      await writer.ready;
      if (!stopped) writer.write(bytes.subarray(at, at + piece)).catch(() => {});
    }
    if (!stopped) await writer.close();
  })().catch(() => {});
  const parts = [];
  let size = 0;
  try {
    for (let r; !(r = await reader.read()).done;) {
      size += r.value.length;
      if (size > MAX_BYTES) throw new Error(TEXT.tooBig());
      parts.push(r.value);
    }
  } catch (e) {
    stopped = true;
    reader.cancel().catch(() => {});
    writer.abort().catch(() => {});
    throw e;
  } finally {
    await feeding;
  }
  return join(parts, size);
}
function toBase64url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}
function fromBase64url(text) {
  if (text.length > MAX_LINK) throw new Error(TEXT.tooLong(text.length));
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  return bytes;
}
export default {
  MAX_BYTES,
  MAX_LINK,
  // The fragment for a file's bytes, "quiz=…" without the "#".
  async fragment(bytes) {
    return KEY + toBase64url(await pipe(bytes, new CompressionStream('deflate-raw'), DEFLATE_PIECE));
  },
  // Any bytes as a link's text, deflated and base64url, and back (a sent
  // result's): bounded as a file's link is.
  async pack(bytes) {
    return toBase64url(await pipe(bytes, new CompressionStream('deflate-raw'), DEFLATE_PIECE));
  },
  async unpack(text) {
    return pipe(fromBase64url(text), new DecompressionStream('deflate-raw'), INFLATE_PIECE);
  },
  TITLE_MAX,
  // "&title=…" for a link, "" for no title.
  titleParam(title) {
    const t = plainTitle(title);
    return t ? '&title=' + encodeURIComponent(t) : '';
  },
  // The title of an address's hash, "" when it has none.
  title: (hash) => plainTitle(new URLSearchParams(hash.replace(/^#/, '')).get('title')),
  // The file's bytes from an address's hash, or null when it holds none;
  // throws when the link is broken.
  async fromHash(hash) {
    if (!hash.startsWith('#' + KEY)) return null;
    // Other parameters may follow the file's (&title=…): base64url has no &.
    return pipe(
      fromBase64url(hash.slice(1 + KEY.length).split('&')[0]),
      new DecompressionStream('deflate-raw'),
      INFLATE_PIECE,
    );
  },
};
