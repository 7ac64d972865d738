// same_pixels.js A B: every PNG file under folder A has a twin under B with the
// same size and pixels, and B has no other PNGs.
'use strict';
const fs = require('fs');
const path = require('path');
const { readPng } = require('./png.js');

function pngs(root, rel = '') {
  const out = [];
  for (const e of fs.readdirSync(path.join(root, rel), { withFileTypes: true })) {
    const r = path.join(rel, e.name);
    if (e.isDirectory()) out.push(...pngs(root, r));
    else if (e.isFile() && e.name.endsWith('.png')) out.push(r);
  }
  return out.sort();
}

const [a, b] = process.argv.slice(2);
const left = pngs(a),
  right = pngs(b);
let bad = 0;
if (left.join('\n') !== right.join('\n')) {
  console.error('the two folders hold different PNGs');
  bad++;
}
for (const rel of left.filter((r) => right.includes(r))) {
  const x = readPng(path.join(a, rel)),
    y = readPng(path.join(b, rel));
  if (x.width !== y.width || x.height !== y.height || !x.rgb.equals(y.rgb)) {
    console.error(rel + ': the pixels differ');
    bad++;
  }
}
console.log(left.length + ' snapshots compared, ' + bad + ' differ');
process.exit(bad ? 1 : 0);
