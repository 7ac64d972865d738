// scripts/serve.py, the server scripts/web.sh runs: the site's files, gzipped
// for a client that takes gzip and as they are for one that does not, with
// their types; nothing outside the folder; 127.0.0.1 unless --lan, which
// binds every address and says what a phone can open; Ctrl-C stops it.
// ZOQ_SITE: the site folder.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const SERVE = path.resolve(__dirname, '../../scripts/serve.py');
const SITE = process.env.ZOQ_SITE;

// The server on a free port, once it has printed its address.
async function start(args = []) {
  const child = spawn('python3', [SERVE, '--port', '0', ...args, SITE], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  const port = await new Promise((resolve, reject) => {
    child.stdout.on('data', () => {
      const m = /Ctrl-C/.test(out) && /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.on('exit', (code) => reject(new Error('serve.py exited with ' + code + ': ' + out)));
  });
  const stop = () => new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal, out }));
    child.kill('SIGINT'); // what Ctrl-C sends
  });
  return { port, out: () => out, stop };
}

function get(port, urlPath, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: urlPath, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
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

test('the site\'s files, gzipped when the client takes gzip, each with its type', async () => {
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
        assert.ok(body.equals(want), what + ': not the file\'s bytes');
        if (a.gzip) assert.ok(r.body.length < want.length / 2, what + ': ' + r.body.length + ' bytes');
      }
    }
    const index = await get(server.port, '/?q=sample-mini.txt');
    assert.ok(index.body.equals(fs.readFileSync(path.join(SITE, 'index.html'))), 'the folder\'s index.html');
    for (const outside of ['/../index.html', '/%2e%2e/%2e%2e/etc/passwd', '/data/../../x', '/nothing.js']) {
      assert.strictEqual((await get(server.port, outside)).status, 404, outside);
    }
  } finally {
    await server.stop();
  }
});

test('on 127.0.0.1, or with --lan on every address, saying so; Ctrl-C stops it', async () => {
  const cases = [
    { args: [], bound: '127.0.0.1', says: [/^zoq: http:\/\/127\.0\.0\.1:\d+\/$/m] },
    { args: ['--lan'], bound: '0.0.0.0', says: [/reachable from the local network/,
      /no secure context: the page\s+plays, but cannot be installed or kept for offline play/] },
  ];
  for (const c of cases) {
    const server = await start(c.args);
    assert.strictEqual(boundAddress(server.port), c.bound, c.args.join(' '));
    assert.strictEqual((await get(server.port, '/index.html')).status, 200);
    const { code, out } = await server.stop();
    assert.strictEqual(code, 0, 'Ctrl-C is a clean stop');
    for (const re of [...c.says, /Ctrl-C stops the server\./, /zoq: stopped/]) assert.match(out, re);
    // The addresses a phone would open: this machine's, none of them loopback.
    for (const [, host] of out.matchAll(/^ {2}http:\/\/([\d.]+):\d+\/$/mg)) {
      assert.ok(!host.startsWith('127.'), host);
    }
  }
});
