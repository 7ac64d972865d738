// node bench/web_first_visit.js SITE [SITE...]: the bytes a first visit
// transfers, gzipped as a static web host sends them (zlib's default
// level): the page opened on a bundled question file, cache empty, until the
// menu shows and the offline cache's worker has installed. Served as such a
// host serves (an ETag, "no-cache"), so that what the worker fetches again
// costs a "not modified" only; each request counted. Split into the
// requests that came before the page's first frame and after. Target: at most
// 200 KB before the first frame.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { launch, untilScreen } = require('../tests/web/harness.js');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8',
};

// Each request as [file, whether the body was sent, when it came (ms since 1970)].
function serve(root) {
  const served = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const file = path.join(root, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const st = fs.statSync(file);
    const tag = '"' + st.size + '-' + st.mtimeMs + '"';
    const headers = { 'Cache-Control': 'no-cache', ETag: tag };
    if (req.headers['if-none-match'] === tag) {
      served.push([file, false, Date.now()]);
      res.writeHead(304, headers);
      res.end();
      return;
    }
    served.push([file, true, Date.now()]);
    res.writeHead(200, { ...headers, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, served, url: 'http://127.0.0.1:' + server.address().port + '/' });
  }));
}

async function visit(dir) {
  const root = path.resolve(dir);
  const site = await serve(root);
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(site.url + '?q=sample-ja.txt&mute=1');
  await untilScreen(page, 'Ｅnd Programe');
  // The worker's install, where the page has one (it registers at load).
  await page.evaluate(async () => {
    for (let i = 0; i < 30 && navigator.serviceWorker; i++) {
      if (await navigator.serviceWorker.getRegistration()) return navigator.serviceWorker.ready;
      await new Promise((r) => setTimeout(r, 100));
    }
  });
  await new Promise((r) => setTimeout(r, 500));
  // The first frame on the server's clock: the same machine's.
  const frame = await page.evaluate(() =>
    performance.timeOrigin + performance.getEntriesByName('zoq-first-frame')[0].startTime);
  await browser.close();
  site.server.close();
  const sum = { before: [0, 0, 0], after: [0, 0, 0] };
  const rows = new Map();
  for (const [file, sent, at] of site.served) {
    const when = at < frame ? 'before' : 'after';
    const key = file + ' ' + when;
    if (!rows.has(key)) rows.set(key, { file, when, sent: 0, not: 0 });
    rows.get(key)[sent ? 'sent' : 'not']++;
  }
  console.log(dir);
  for (const { file, when, sent, not } of rows.values()) {
    const body = fs.readFileSync(file);
    const z = zlib.gzipSync(body).length;
    sum[when][0] += body.length * sent;
    sum[when][1] += z * sent;
    sum[when][2] += not;
    console.log('  ' + path.relative(root, file).padEnd(26), String(body.length).padStart(8),
      String(z).padStart(8), when === 'after' ? 'after the first frame' : '',
      sent > 1 ? 'sent ' + sent + ' times' : '', not ? not + ' not modified' : '');
  }
  const kb = (n) => (n / 1024).toFixed(0) + ' KB';
  console.log('  before the first frame: ' + sum.before[0] + ' bytes, ' + sum.before[1] +
    ' gzipped (' + kb(sum.before[1]) + '; target <= 200 KB)');
  console.log('  after it (the rest, the offline cache): ' + sum.after[0] + ' bytes, ' + sum.after[1] +
    ' gzipped (' + kb(sum.after[1]) + '), ' + sum.after[2] + ' not modified; in all ' +
    kb(sum.before[1] + sum.after[1]));
}

(async () => {
  for (const dir of process.argv.slice(2)) await visit(dir);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
