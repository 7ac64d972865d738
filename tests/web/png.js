// Reads a snapshot PNG (8-bit RGB, or a palette of 1 to 8 bits a pixel)
// into RGB bytes.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function readPng(file) {
  const b = fs.readFileSync(file);
  let at = 8,
    width = 0,
    height = 0,
    depth = 8,
    colour = 2,
    palette = null;
  const idat = [];
  while (at < b.length) {
    const len = b.readUInt32BE(at);
    const type = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colour = body[9];
      const rgb8 = colour === 2 && depth === 8,
        indexed = colour === 3 && depth <= 8;
      if (!(rgb8 || indexed) || body[12] !== 0) throw new Error(file + ': not RGB or palette');
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + len;
  }
  if (colour === 3 && !palette) throw new Error(file + ': palette PNG without PLTE');
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const bits = colour === 3 ? depth : 24;
  const stride = Math.ceil((width * bits) / 8),
    bpp = Math.max(1, bits >> 3);
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? row[x - bpp] : 0,
        c = x >= bpp ? up[x - bpp] : 0,
        u = up[x];
      let p = 0;
      if (f === 1) p = a;
      else if (f === 2) p = u;
      else if (f === 3) p = (a + u) >> 1;
      else if (f === 4) {
        const e = a + u - c,
          pa = Math.abs(e - a),
          pb = Math.abs(e - u),
          pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? u : c;
      }
      row[x] = (src[x] + p) & 255;
    }
  }
  if (colour === 2) return { width, height, rgb: rows };
  const rgb = Buffer.alloc(width * height * 3),
    mask = (1 << depth) - 1;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const bit = x * depth;
      const i = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & mask;
      palette.copy(rgb, (y * width + x) * 3, 3 * i, 3 * i + 3);
    }
  return { width, height, rgb };
}

module.exports = { readPng };
