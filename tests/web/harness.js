// Serves the site folder on 127.0.0.1 and opens it in Debian's Chromium,
// headless, through puppeteer-core; shared by the page tests and benchmarks.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
};

// A static server on a free port; `served` lists the files it sent. `extra`
// serves more folders under URL prefixes ({'/t/': dir}).
function serve(root, extra = {}) {
  const served = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    let base = root,
      rel = url.pathname === '/' ? '/index.html' : url.pathname;
    for (const [prefix, dir] of Object.entries(extra)) {
      if (rel.startsWith(prefix)) {
        base = dir;
        rel = rel.slice(prefix.length - 1);
      }
    }
    const file = path.join(base, decodeURIComponent(rel));
    if (!file.startsWith(base) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const body = fs.readFileSync(file);
    served.push(file);
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    res.end(body);
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      resolve({ server, served, url: 'http://127.0.0.1:' + server.address().port + '/' });
    }),
  );
}

// Every browser launched and not yet closed: a test file's after() closes
// those a failed test left open, and the process's end kills any left, so
// that no failure leaves a browser holding the run open.
const running = new Set();
process.on('exit', () => {
  for (const b of running) b.process()?.kill('SIGKILL');
});

async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zoq-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--autoplay-policy=no-user-gesture-required',
    '--user-data-dir=' + profile,
    ...extraArgs,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
  });
  running.add(browser);
  const close = browser.close.bind(browser);
  browser.close = async () => {
    running.delete(browser);
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

async function closeAll() {
  await Promise.all([...running].map((b) => b.close().catch(() => {})));
}

// A test file's set-up: a work folder (made now), the site folder (ZOQ_SITE)
// served with `extra(work)`'s folders, one browser; ready before its first
// test, and taken down after its last, passed or failed. `site` and
// `browser` stand for what before() made: site.url, browser.newPage().
function setUp({ name = 'web', extra = () => ({}), browser: wanted = true, serve: serving = true } = {}) {
  const { before, after } = require('node:test');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zoq-' + name + '-test-'));
  const site = {};
  let real = null;
  const browser = new Proxy(
    {},
    {
      get(_, key) {
        if (key === 'then') return undefined; // not a promise
        if (!real) throw new Error('the browser is launched in before()');
        const v = real[key];
        return typeof v === 'function' ? v.bind(real) : v;
      },
    },
  );
  before(async () => {
    if (serving) Object.assign(site, await serve(process.env.ZOQ_SITE, extra(work)));
    if (wanted) real = await launch();
  });
  after(async () => {
    await closeAll();
    if (site.server) site.server.close();
    fs.rmSync(work, { recursive: true, force: true });
  });
  return { site, browser, work };
}

// A key pressed and held a moment, as a player's finger does.
async function press(page, code, holdMs = 80) {
  await page.keyboard.down(code);
  await new Promise((r) => setTimeout(r, holdMs));
  await page.keyboard.up(code);
}

// Waits until the text mirror holds `text` (within one row).
async function untilScreen(page, text, timeout = 30000) {
  await page.waitForFunction(
    (t) =>
      document
        .getElementById('screen')
        .textContent.split('\n')
        .some((row) => row.includes(t)),
    { timeout, polling: 20 },
    text,
  );
}

// A page that keeps its uncaught errors and every breach of its
// Content-Security-Policy; done() closes it and wants neither. `setup`
// readies the page before it loads (its viewport, say); `how` is goto's.
async function openPage(browser, url, setup = async () => {}, how = {}) {
  const page = await browser.newPage();
  await setup(page);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.violations.push(e.violatedDirective + ' ' + e.blockedURI);
    });
  });
  await page.goto(url, how);
  return page;
}

async function done(page) {
  const assert = require('node:assert');
  assert.deepStrictEqual(await page.evaluate(() => window.violations), [], 'the policy was breached');
  assert.deepStrictEqual(page.errors, [], 'the page had uncaught errors');
  await page.close();
}

// Puts a file the player chose into the file input, as a drop or the
// system's file dialog would.
async function choose(page, name, bytes) {
  await page.evaluate(
    (n, b) => {
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(b)], n));
      const input = document.getElementById('file');
      input.files = files.files;
      input.dispatchEvent(new Event('change'));
    },
    name,
    Array.from(bytes),
  );
}

// From now on the page's sound output, block by block, in window.recorded.
async function recordSound(page) {
  await page.evaluate(() => {
    const a = window.zoqPage.audio;
    const rec = a.ctx.createScriptProcessor(4096, 1, 1);
    window.recorded = [];
    rec.onaudioprocess = (e) => window.recorded.push(Array.from(e.inputBuffer.getChannelData(0)));
    a.master.connect(rec);
    rec.connect(a.ctx.destination);
  });
}

// A "quiz=" fragment of `mib` MiB of zeros, which deflate a thousandfold.
async function zerosLink(mib) {
  const deflate = require('zlib').createDeflateRaw({ level: 9 });
  const parts = [];
  deflate.on('data', (c) => parts.push(c));
  const zeros = Buffer.alloc(1 << 20);
  for (let i = 0; i < mib; i++) deflate.write(zeros);
  await new Promise((resolve) => deflate.end(resolve));
  return 'quiz=' + Buffer.concat(parts).toString('base64url');
}

// How far the page's JS heap, array buffers and all, rose over its start
// while `run` ran (bytes), polled through the DevTools protocol.
async function heapGrowth(page, run) {
  const cdp = await page.target().createCDPSession();
  const heap = async () => {
    const u = await cdp.send('Runtime.getHeapUsage');
    return u.usedSize + (u.backingStorageSize || 0);
  };
  const base = await heap();
  let peak = base,
    polling = true;
  const poll = (async () => {
    while (polling) peak = Math.max(peak, await heap());
  })();
  try {
    await run();
  } finally {
    polling = false;
    await poll;
  }
  peak = Math.max(peak, await heap());
  await cdp.detach();
  return peak - base;
}

// The QR code a camera would read off the page's screen (clip: a region of
// it), decoded by jsqr from the screenshot's pixels as the browser decodes
// the PNG; null when there is none.
async function scanQr(page, clip) {
  const png = await page.screenshot({ encoding: 'base64', ...(clip ? { clip } : {}) });
  const px = await page.evaluate(async (b64) => {
    const bmp = await createImageBitmap(
      new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: 'image/png' }),
    );
    const c = new OffscreenCanvas(bmp.width, bmp.height).getContext('2d');
    c.drawImage(bmp, 0, 0);
    const d = c.getImageData(0, 0, bmp.width, bmp.height).data;
    let t = '';
    for (let i = 0; i < d.length; i += 0x8000) t += String.fromCharCode(...d.subarray(i, i + 0x8000));
    return { width: bmp.width, height: bmp.height, rgba: btoa(t) };
  }, png);
  const found = require('jsqr')(new Uint8ClampedArray(Buffer.from(px.rgba, 'base64')), px.width, px.height);
  return found ? found.data : null;
}

module.exports = {
  serve,
  launch,
  closeAll,
  setUp,
  press,
  untilScreen,
  openPage,
  done,
  choose,
  recordSound,
  zerosLink,
  heapGrowth,
  scanQr,
};
