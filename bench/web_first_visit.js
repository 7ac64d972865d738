// node bench/web_first_visit.js SITE [SITE...]: the bytes a first visit
// transfers, gzipped as a static web host sends them (zlib's default
// level): the page opened on a bundled question file until the menu shows,
// cache empty; each request counted, a file fetched twice twice. Split into
// what the page asked for before its first frame and what it fetched in
// the background after. Target: at most 200 KB before the first frame.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve, launch, untilScreen } = require('../tests/web/harness.js');

async function visit(dir) {
  const root = path.resolve(dir);
  const site = await serve(root);
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(site.url + '?q=sample-ja.txt&mute=1');
  await untilScreen(page, 'Ｅnd Programe');
  // Each resource's start, against the first frame's.
  const started = await page.evaluate(() => {
    const frame = performance.getEntriesByName('zoq-first-frame')[0].startTime;
    return performance.getEntriesByType('resource')
      .map((e) => [new URL(e.name).pathname, e.startTime >= frame]);
  });
  await browser.close();
  site.server.close();
  const after = new Set(started.filter(([, late]) => late).map(([p]) => path.join(root, p)));
  const sum = { before: [0, 0], after: [0, 0] };
  console.log(dir);
  const counted = new Map();
  for (const file of site.served) counted.set(file, (counted.get(file) || 0) + 1);
  for (const [file, times] of counted) {
    const body = fs.readFileSync(file);
    const z = zlib.gzipSync(body).length;
    const part = after.has(file) ? sum.after : sum.before;
    part[0] += body.length * times;
    part[1] += z * times;
    console.log('  ' + path.relative(root, file).padEnd(22), String(body.length).padStart(8),
      String(z).padStart(8), after.has(file) ? 'after the first frame' : '',
      times > 1 ? 'fetched ' + times + ' times' : '');
  }
  const kb = (n) => (n / 1024).toFixed(0) + ' KB';
  console.log('  before the first frame: ' + sum.before[0] + ' bytes, ' + sum.before[1] +
    ' gzipped (' + kb(sum.before[1]) + '; target <= 200 KB)');
  console.log('  after it, until the menu: ' + sum.after[0] + ' bytes, ' + sum.after[1] +
    ' gzipped (' + kb(sum.after[1]) + '); in all ' + kb(sum.before[1] + sum.after[1]));
}

(async () => {
  for (const dir of process.argv.slice(2)) await visit(dir);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
