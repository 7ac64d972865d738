// scripts/serve.py, the server scripts/web.sh runs: the site's files, gzipped
// for a client that takes gzip and as they are for one that does not, with
// their types; nothing outside the folder; 127.0.0.1 unless --lan, which
// binds every address and says what a phone can open; Ctrl-C stops it.
// What a peer sends is untrusted: a bad path is a 400, a request line with
// no version is answered at once, a silent connection is closed, and the
// connections served at once are bounded, so are its threads.
// The results relay (room codes) and a class of five phones through it.
// ZOQ_SITE: the site folder; ZOQ_NATIVE: the native zoq.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');
const zlib = require('zlib');

const SERVE = path.resolve(__dirname, '../../scripts/serve.py');
const SITE = process.env.ZOQ_SITE;

// The server on a free port, once it has printed its address.
async function start(args = []) {
  const child = spawn('python3', [SERVE, '--port', '0', ...args, SITE], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '',
    err = '';
  child.stdout.on('data', (d) => {
    out += d;
  });
  child.stderr.on('data', (d) => {
    err += d;
  });
  const port = await new Promise((resolve, reject) => {
    child.stdout.on('data', () => {
      const m = /Ctrl-C/.test(out) && /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.on('exit', (code) => reject(new Error('serve.py exited with ' + code + ': ' + out)));
  });
  // What Ctrl-C sends; again every 2 s, as a person would press it again,
  // should one arrive while the interpreter cannot take it.
  const stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) {
        resolve({ code: child.exitCode, signal: child.signalCode, out });
        return;
      }
      const again = setInterval(() => child.kill('SIGINT'), 2000);
      child.on('exit', (code, signal) => {
        clearInterval(again);
        resolve({ code, signal, out });
      });
      child.kill('SIGINT');
    });
  return { port, pid: child.pid, out: () => out, err: () => err, stop };
}

function get(port, urlPath, headers = {}) {
  return new Promise((resolve, reject) => {
    http
      .get({ host: '127.0.0.1', port, path: urlPath, headers }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      })
      .on('error', reject);
  });
}

// A connection that sends bytes as they are; what came back once the
// server closed it, or a failure when it stays open past withinMs (a hang).
function exchange(port, bytes, withinMs = 5000) {
  return new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1', () => sock.write(bytes));
    const chunks = [];
    const timer = setTimeout(() => {
      sock.destroy();
      reject(new Error('still open after ' + withinMs + ' ms: ' + JSON.stringify(String(bytes))));
    }, withinMs);
    sock.on('data', (c) => chunks.push(c));
    // A server that refuses may reset instead of closing: the same to a client.
    sock.on('error', () => {});
    sock.on('close', () => {
      clearTimeout(timer);
      resolve(Buffer.concat(chunks).toString('latin1'));
    });
  });
}

// Connections that connect and say nothing.
async function idle(port, n) {
  return Promise.all(
    Array.from(
      { length: n },
      () =>
        new Promise((resolve, reject) => {
          const sock = net.connect(port, '127.0.0.1', () => resolve(sock));
          sock.on('error', reject);
        }),
    ),
  );
}

// The address a listening TCP socket on this port is bound to (Linux).
function boundAddress(port) {
  for (const line of fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f.length < 4 || f[3] !== '0A') continue; // listening
    const [addr, p] = f[1].split(':');
    if (parseInt(p, 16) !== port) continue;
    return [3, 2, 1, 0].map((i) => parseInt(addr.slice(2 * i, 2 * i + 2), 16)).join('.');
  }
  return null;
}

test("the site's files, gzipped when the client takes gzip, each with its type", async () => {
  const server = await start();
  const files = { 'index.html': 'text/html; charset=utf-8', 'zoq-machine.wasm': 'application/wasm' };
  const accepts = [
    { header: undefined, gzip: false },
    { header: 'gzip', gzip: true },
    { header: 'br, gzip, deflate', gzip: true },
    { header: 'gzip;q=0, identity', gzip: false },
    { header: 'identity', gzip: false },
  ];
  try {
    for (const [name, type] of Object.entries(files)) {
      const want = fs.readFileSync(path.join(SITE, name));
      for (const a of accepts) {
        const what = name + ' for Accept-Encoding ' + a.header;
        const r = await get(server.port, '/' + name, a.header ? { 'Accept-Encoding': a.header } : {});
        assert.strictEqual(r.status, 200, what);
        assert.strictEqual(r.headers['content-type'], type, what);
        assert.strictEqual(r.headers['content-encoding'], a.gzip ? 'gzip' : undefined, what);
        assert.strictEqual(r.headers.vary, 'Accept-Encoding', what);
        assert.strictEqual(Number(r.headers['content-length']), r.body.length, what);
        const body = a.gzip ? zlib.gunzipSync(r.body) : r.body;
        assert.ok(body.equals(want), what + ": not the file's bytes");
        if (a.gzip) assert.ok(r.body.length < want.length / 2, what + ': ' + r.body.length + ' bytes');
      }
    }
    const index = await get(server.port, '/?q=sample-mini.txt');
    assert.ok(index.body.equals(fs.readFileSync(path.join(SITE, 'index.html'))), "the folder's index.html");
    assert.strictEqual((await get(server.port, '/nothing.js')).status, 404);
    assert.strictEqual((await get(server.port, '/data/../index.html')).status, 200);
  } finally {
    await server.stop();
  }
});

test('on 127.0.0.1, or with --lan on every address, saying so; Ctrl-C stops it', async () => {
  const cases = [
    { args: [], bound: '127.0.0.1', says: [/^zoq: http:\/\/127\.0\.0\.1:\d+\/$/m] },
    {
      args: ['--lan'],
      bound: '0.0.0.0',
      says: [
        /reachable from the local network/,
        /no secure context: the page\s+plays, but cannot be installed or kept for offline play/,
      ],
    },
  ];
  for (const c of cases) {
    const server = await start(c.args);
    assert.strictEqual(boundAddress(server.port), c.bound, c.args.join(' '));
    assert.strictEqual((await get(server.port, '/index.html')).status, 200);
    const { code, out } = await server.stop();
    assert.strictEqual(code, 0, 'Ctrl-C is a clean stop');
    for (const re of [...c.says, /Ctrl-C stops the server\./, /zoq: stopped/]) assert.match(out, re);
    // The addresses a phone would open: this machine's, none of them loopback.
    for (const [, host] of out.matchAll(/^ {2}http:\/\/([\d.]+):\d+\/$/gm)) {
      assert.ok(!host.startsWith('127.'), host);
    }
  }
});

function request(port, method, urlPath, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: urlPath, headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString();
        resolve({ status: res.statusCode, headers: res.headers, json: text ? JSON.parse(text) : null });
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

test("the results relay: a room's code takes results, only its key reads them; every bound holds", async () => {
  // Without --lan or --relay there is none.
  let s = await start();
  assert.strictEqual((await request(s.port, 'POST', '/room')).status, 404);
  await s.stop();

  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'zoq-relay-'));
  const keep = path.join(dir, 'results.sqlite');
  s = await start(['--relay', '--keep', keep]);
  assert.match(s.out(), /kept in .*results\.sqlite/);
  const opened = await request(s.port, 'POST', '/room');
  assert.strictEqual(opened.status, 200);
  const { code, key } = opened.json;
  assert.match(code, /^[A-HJ-NP-Z2-9]{6}$/);
  assert.strictEqual(opened.headers['cache-control'], 'no-store');
  const cases = [
    ['a result', 'POST', '/room/' + code + '/result', 'abc_DEF-09', 200],
    ['the code in lower case', 'POST', '/room/' + code.toLowerCase() + '/result', 'second', 200],
    ['a space in it', 'POST', '/room/' + code + '/result', 'a b', 400],
    ['a script in it', 'POST', '/room/' + code + '/result', '<script>', 400],
    ['nothing', 'POST', '/room/' + code + '/result', '', 400],
    ['too big', 'POST', '/room/' + code + '/result', 'a'.repeat(256 * 1024 + 1), 413],
    ['no such room', 'POST', '/room/AAAAAA/result', 'abc', 404],
    ['a room code too long', 'POST', '/room/' + code + 'A/result', 'abc', 404],
    ['its results without the key', 'GET', '/room/' + code, undefined, 403],
    ['with another key', 'GET', '/room/' + code + '?key=' + key.slice(1), undefined, 403],
    ['a bad after', 'GET', '/room/' + code + '?key=' + key + '&after=-1', undefined, 400],
  ];
  for (const [what, method, url, body, status] of cases) {
    const r = await request(
      s.port,
      method,
      url,
      body,
      body === undefined ? {} : { 'Content-Length': Buffer.byteLength(body) },
    ).catch((e) => {
      throw new Error(what + ': ' + e.message);
    });
    assert.strictEqual(r.status, status, what + ': ' + JSON.stringify(r.json));
  }
  const taken = await request(s.port, 'GET', '/room/' + code + '?key=' + encodeURIComponent(key) + '&after=0');
  assert.deepStrictEqual(taken.json, { results: ['abc_DEF-09', 'second'], next: 2 });
  const later = await request(s.port, 'GET', '/room/' + code + '?key=' + encodeURIComponent(key) + '&after=1');
  assert.deepStrictEqual(later.json, { results: ['second'], next: 2 });
  // The files are still the site's.
  assert.strictEqual((await get(s.port, '/index.html')).status, 200);
  await s.stop();
  // What --keep kept, read back by Python's own sqlite3.
  const rows = require('child_process').spawnSync(
    'python3',
    [
      '-c',
      'import sqlite3,sys; print("\\n".join(r[0] + " " + r[1] for r in sqlite3.connect(sys.argv[1]).execute("SELECT room, link FROM results")))',
      keep,
    ],
    { encoding: 'utf8' },
  );
  assert.strictEqual(rows.stdout, code + ' abc_DEF-09\n' + code + ' second\n');
  // In memory only: nothing on disk, and a new server has no rooms.
  s = await start(['--relay']);
  assert.strictEqual((await request(s.port, 'GET', '/room/' + code + '?key=' + key)).status, 404);
  await s.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

// The meeting point of a network game's two pages: an offer left under a
// code, taken by anyone with the code, one answer back, taken by the key's
// holder alone, and then the game is gone; every bound holds.
test('the game relay: one offer, one answer, the key to take it; every bound holds', async () => {
  let s = await start();
  assert.strictEqual((await request(s.port, 'POST', '/play', 'offer', { 'Content-Length': '5' })).status, 404);
  await s.stop();
  s = await start(['--relay']);
  assert.match(s.out(), /Network games meet by a game code/);
  const len = (b) => ({ 'Content-Length': String(Buffer.byteLength(b)) });
  const opened = await request(s.port, 'POST', '/play', 'the_offer-1', len('the_offer-1'));
  assert.strictEqual(opened.status, 200);
  const { code, key } = opened.json;
  assert.match(code, /^[A-HJ-NP-Z2-9]{6}$/);
  const cases = [
    ['an offer with a space', 'POST', '/play', 'a b', 400],
    ['an offer of a script', 'POST', '/play', '<script>', 400],
    ['no offer', 'POST', '/play', '', 413],
    ['an offer too big', 'POST', '/play', 'a'.repeat(16 * 1024 + 1), 413],
    ['no such game', 'GET', '/play/AAAAAA', undefined, 404],
    ['a code too long', 'GET', '/play/' + code + 'A', undefined, 404],
    [
      'the answer before there is one',
      'GET',
      '/play/' + code + '/answer?key=' + encodeURIComponent(key),
      undefined,
      200,
    ],
    ['the answer without the key', 'GET', '/play/' + code + '/answer', undefined, 403],
    ['with another key', 'GET', '/play/' + code + '/answer?key=' + key.slice(1), undefined, 403],
    ['the offer by its code in lower case', 'GET', '/play/' + code.toLowerCase(), undefined, 200],
    ['an answer of a script', 'POST', '/play/' + code + '/answer', '<b>', 400],
    ['the answer', 'POST', '/play/' + code + '/answer', 'the_answer', 200],
    ['a second answer', 'POST', '/play/' + code + '/answer', 'another', 409],
    ['the offer once answered', 'GET', '/play/' + code, undefined, 409],
  ];
  for (const [what, method, url, body, status] of cases) {
    const r = await request(s.port, method, url, body, body === undefined ? {} : len(body)).catch((e) => {
      throw new Error(what + ': ' + e.message);
    });
    assert.strictEqual(r.status, status, what + ': ' + JSON.stringify(r.json));
  }
  const taken = await request(s.port, 'GET', '/play/' + code + '/answer?key=' + encodeURIComponent(key));
  assert.deepStrictEqual(taken.json, { answer: 'the_answer' });
  // Taken, the game is gone.
  assert.strictEqual(
    (await request(s.port, 'GET', '/play/' + code + '/answer?key=' + encodeURIComponent(key))).status,
    404,
  );
  // So many games waiting and no more.
  let last;
  for (let i = 0; i <= 32; i++) last = await request(s.port, 'POST', '/play', 'o' + i, len('o' + i));
  assert.strictEqual(last.status, 503);
  await s.stop();
});

test('a room holds as many results as it may and no more', async () => {
  const s = await start(['--relay']);
  const { code } = (await request(s.port, 'POST', '/room')).json;
  let last;
  for (let i = 0; i <= 1000; i++)
    last = await request(s.port, 'POST', '/room/' + code + '/result', 'r' + i, {
      'Content-Length': String(('r' + i).length),
    });
  assert.strictEqual(last.status, 507);
  await s.stop();
});

test("five phones play a link and send their results by room code; the studio's table is their headless replays", async () => {
  const { launch, untilScreen, done } = require('./harness.js');
  const { spawnSync } = require('child_process');
  const SOURCE = path.resolve(__dirname, '../..');
  const quiz = fs.readFileSync(path.join(SOURCE, 'tests/fixtures/games/five.txt'));
  const fragment = 'quiz=' + zlib.deflateRawSync(quiz).toString('base64url');
  const s = await start(['--relay']);
  const base = 'http://127.0.0.1:' + s.port + '/';
  const browser = await launch();
  try {
    const watch = async (page) => {
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e.message));
      await page.evaluateOnNewDocument(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.violatedDirective));
      });
      return page;
    };
    const studio = await watch(await browser.newPage());
    await studio.goto(base + 'studio.html#' + fragment);
    await studio.waitForFunction(() => window.zoqStudio && window.zoqStudio.links, { timeout: 30000 });
    await studio.click('#results-room');
    await studio.waitForFunction(() => document.getElementById('results').dataset.room, { timeout: 30000 });
    const code = await studio.$eval('#results', (e) => e.dataset.room);
    // At 1000000 the right lines are 1, 2, 3, 1, 3; phone p answers line 1 at question p.
    const RIGHT = ['KeyZ', 'KeyX', 'KeyC', 'KeyZ', 'KeyC'];
    const context = () =>
      browser.createBrowserContext ? browser.createBrowserContext() : browser.createIncognitoBrowserContext();
    const links = await Promise.all(
      [0, 1, 2, 3, 4].map(async (p) => {
        const phone = await watch(await (await context()).newPage());
        await phone.setViewport({ width: 360 + 10 * p, height: 780, isMobile: true, hasTouch: true });
        await phone.goto(base + 'index.html?mute=1&start=1000000#' + fragment);
        await phone.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
        await phone.click('#play-anyway');
        await untilScreen(phone, 'Ｅnd Programe');
        await phone.keyboard.press('Enter', { delay: 80 });
        for (let n = 0; n < 5; n++) {
          await untilScreen(phone, '／(' + String(n + 1).padStart(3) + ')');
          await untilScreen(phone, '残り');
          await phone.keyboard.press(n === p ? 'KeyZ' : RIGHT[n], { delay: 80 });
          await untilScreen(phone, 'だす！');
        }
        await untilScreen(phone, '～ 結果 ～');
        await phone.waitForSelector('#send-offer', { visible: true });
        await phone.tap('#send-offer');
        await phone.type('#send-name', 'phone ' + p);
        await phone.type('#send-room', code.toLowerCase());
        await phone.tap('#send-make');
        await phone.waitForFunction(() => /^Sent to room/.test(document.getElementById('send-link-note').textContent), {
          timeout: 30000,
        });
        const link = await phone.$eval('#send-result', (e) => e.dataset.link);
        await done(phone);
        return link;
      }),
    );
    await studio.waitForFunction(() => document.getElementById('results').dataset.checked === '5', { timeout: 60000 });
    const rows = await studio.evaluate(() => window.zoqResults.rows());
    // Each phone's record played by the native headless host.
    const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'zoq-room-'));
    fs.writeFileSync(path.join(dir, 'five.txt'), quiz);
    for (const link of links) {
      const sent = JSON.parse(zlib.inflateRawSync(Buffer.from(link.split('#result=')[1], 'base64url')).toString());
      fs.writeFileSync(path.join(dir, 'record.txt'), sent.record);
      const r = spawnSync(
        process.env.ZOQ_NATIVE,
        ['--headless', '--script', 'record.txt', '--data-dir', path.join(SOURCE, 'assets'), 'five.txt'],
        { cwd: dir, encoding: 'utf8' },
      );
      const n = (label) => new RegExp(label + '\\s*\\(\\s*(\\d+)\\)').exec(r.stdout)[1];
      const row = rows.find((x) => x.name === sent.name);
      assert.ok(row && row.counted, sent.name + ': ' + (row && row.note));
      assert.deepStrictEqual([row.score, row.rate], [n('得点'), n('正解率')], sent.name);
    }
    fs.rmSync(dir, { recursive: true, force: true });
    const csv = await studio.evaluate(() => window.zoqResults.csv());
    assert.strictEqual(csv.split('\r\n').length, 7);
    assert.deepStrictEqual(await studio.evaluate(() => window.violations), []);
    assert.deepStrictEqual(studio.errors, []);
  } finally {
    await browser.close();
    await s.stop();
  }
});

test('a path that names no file of the site is a 400, and the server goes on', async () => {
  const server = await start();
  const bad = [
    '/%00',
    '/index.html%00.js',
    '/a%00/b', // a NUL
    '/%zz',
    '/%',
    '/index.html%2',
    '/%%30', // no percent-encoding
    '/%e9t%e9',
    '/%c0%ae%c0%ae/x', // no UTF-8
    '/%0a',
    '/a%1bb', // control characters
    '/../index.html',
    '/%2e%2e/%2e%2e/etc/passwd',
    '/data/../../x',
    '/./..', // outside
  ];
  try {
    for (const p of bad) {
      const r = await get(server.port, p);
      assert.strictEqual(r.status, 400, p);
      assert.strictEqual(r.body.length, 0, p);
      assert.strictEqual(r.headers.connection, 'close', p);
    }
    // And as the bytes come, outside the client's own rules.
    for (const line of ['GET * HTTP/1.1', 'GET index.html HTTP/1.1', 'GET /%00 HTTP/1.0']) {
      const r = await exchange(server.port, line + '\r\nHost: x\r\n\r\n');
      assert.match(r, /^HTTP\/1\.1 400 /, line);
    }
    assert.strictEqual((await get(server.port, '/index.html')).status, 200);
  } finally {
    await server.stop();
  }
  assert.doesNotMatch(server.err(), /Traceback/, server.err());
});

test('a request line without a version is answered 400 at once, not waited on', async () => {
  const server = await start(); // its silent-connection limit (15 s) far beyond the bound
  try {
    for (const line of ['GET /\r\n', 'GET /index.html\n', 'HEAD /\r\n']) {
      const r = await exchange(server.port, line, 5000);
      assert.match(r, /^HTTP\/1\.1 400 Bad Request\r\n/, JSON.stringify(line));
      assert.match(r, /\r\nConnection: close\r\n/, JSON.stringify(line));
    }
    // A line that is no request at all, answered with a status line too.
    assert.match(await exchange(server.port, 'GET\r\n', 5000), /^HTTP\/1\.1 400 /);
  } finally {
    await server.stop();
  }
});

test('a silent connection is closed after --timeout, one kept alive too, a dripped head too', async () => {
  const server = await start(['--timeout', '1']);
  try {
    assert.strictEqual(await exchange(server.port, '', 10000), '');
    // Half a request, and then nothing.
    assert.strictEqual(await exchange(server.port, 'GET /index.html HTTP/1.1\r\nHost:', 10000), '');
    const r = await exchange(server.port, 'GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n', 10000);
    assert.match(r, /^HTTP\/1\.1 200 OK\r\n/);
    // A head sent a line at a time, never ending: each wait is short, the
    // whole is not.
    const dripped = await new Promise((resolve, reject) => {
      const sock = net.connect(server.port, '127.0.0.1', () => sock.write('GET /index.html HTTP/1.1\r\n'));
      const drip = setInterval(() => sock.write('X-Drip: 1\r\n'), 200);
      const timer = setTimeout(() => {
        clearInterval(drip);
        sock.destroy();
        reject(new Error('a dripped head still open after 10 s'));
      }, 10000);
      sock.on('error', () => {});
      sock.on('close', () => {
        clearInterval(drip);
        clearTimeout(timer);
        resolve(true);
      });
    });
    assert.ok(dripped);
  } finally {
    await server.stop();
  }
});

test('at most --max-connections at once: one more is a 503 at once, with no thread of its own', async () => {
  const max = 3;
  const server = await start(['--max-connections', String(max), '--timeout', '60']);
  const waiting = await idle(server.port, 20);
  try {
    // Taken in turn, so the silent ones were all accepted before this one.
    const r = await exchange(server.port, 'GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n', 5000);
    assert.ok(r === '' || /^HTTP\/1\.1 503 Service Unavailable\r\n/.test(r), JSON.stringify(r));
    // The thread that accepts, the one that ends late heads, and one for
    // each connection served.
    const threads = fs.readdirSync('/proc/' + server.pid + '/task').length;
    assert.ok(threads <= max + 2, threads + ' threads');
    // The kernel holds a fair queue of connections until they are taken.
    let ss = '';
    try {
      ss = execFileSync('ss', ['-ltnH', 'sport = :' + server.port], { encoding: 'utf8' });
    } catch (e) {
      // no ss here: the queue goes unchecked
    }
    if (ss) assert.ok(Number(ss.trim().split(/\s+/)[2]) >= 128, ss);
    // Once they go, the server serves again.
    for (const s of waiting) s.destroy();
    let status = 0;
    for (let i = 0; i < 50 && status !== 200; ++i) {
      status = (await get(server.port, '/index.html', { Connection: 'close' }).catch(() => ({ status: 0 }))).status;
      if (status !== 200) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.strictEqual(status, 200);
  } finally {
    for (const s of waiting) s.destroy();
    await server.stop();
  }
});
