// The page as an installed app and offline: its manifest and icons, the
// service worker's lists as the build made them from the site folder, a game
// played with the network cut after one visit, the studio after one visit
// to it, and a new build's worker replacing the old cache. Served by
// scripts/serve.py from a copy of the site, which a test changes and builds
// the worker of again.
// ZOQ_SITE: the site folder; ZOQ_CMAKE: cmake.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setUp, untilScreen, openPage, done } = require('./harness.js');

const SOURCE = path.resolve(__dirname, '../..');
const SITE = process.env.ZOQ_SITE;
const CMAKE = process.env.ZOQ_CMAKE || 'cmake';

const { browser, work } = setUp({ name: 'offline', serve: false });

function copySite(name) {
  const dir = path.join(work, name);
  fs.cpSync(SITE, dir, { recursive: true });
  return dir;
}

// scripts/serve.py on a free port; stop() cuts the network.
async function serveSite(dir) {
  const child = spawn('python3', [path.join(SOURCE, 'scripts/serve.py'), '--port', '0', dir], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
      if (m) resolve(m[0]);
    });
    child.on('exit', (code) => reject(new Error('serve.py exited with ' + code)));
  });
  return {
    url,
    stop: () =>
      new Promise((r) => {
        child.on('exit', r);
        child.kill('SIGINT');
      }),
  };
}

// The worker a build writes for the site folder as it now stands.
function buildWorker(dir) {
  const r = spawnSync(
    CMAKE,
    [
      '-DSITE=' + dir,
      '-DTEMPLATE=' + path.join(SOURCE, 'web/sw.js'),
      '-P',
      path.join(SOURCE, 'cmake/site_worker.cmake'),
    ],
    { encoding: 'utf8' },
  );
  assert.strictEqual(r.status, 0, r.stderr);
}

function filesUnder(dir, rel = '') {
  return fs
    .readdirSync(path.join(dir, rel), { withFileTypes: true })
    .flatMap((e) => (e.isDirectory() ? filesUnder(dir, path.posix.join(rel, e.name)) : [path.posix.join(rel, e.name)]));
}

// The worker's two lists as the build wrote them: the files it keeps at
// install, and those it keeps when first fetched.
const STUDIO = /^(studio|zoq-import|zoq-preview)\./;
function lists(dir) {
  const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const list = (re) => JSON.parse(re.exec(worker)[1].replace(/'/g, '"'));
  return { files: list(/const FILES = (\[.*\]);/), later: list(/const LATER = new Set\((\[.*\])\);/) };
}

async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller, { timeout: 30000 });
}

const cacheNames = (page) => page.evaluate(() => caches.keys());
// The addresses in the worker's cache.
const cached = (page) =>
  page.evaluate(async () => {
    const cache = await caches.open((await caches.keys())[0]);
    return (await cache.keys()).map((r) => r.url).sort();
  });

// Until the studio has drawn its preview and checked its text.
async function settled(page) {
  await page.waitForFunction(
    () => window.zoqStudio && window.zoqStudio.previews >= 1 && document.getElementById('findings').children.length > 0,
    { timeout: 30000 },
  );
}

async function playToFirstQuestion(page) {
  await untilScreen(page, 'Ｅnd Programe');
  await page.keyboard.press('Enter');
  await untilScreen(page, '残り');
}

test('the page installs, and after one visit plays a bundled quiz with the network cut', async () => {
  // The worker keeps every file the build put in the site, and only those:
  // the player's at install, the studio's when first fetched.
  const { files, later } = lists(SITE);
  assert.deepStrictEqual(
    [...files, ...later].sort(),
    filesUnder(SITE)
      .filter((f) => f !== 'sw.js')
      .sort(),
  );
  assert.deepStrictEqual(
    later,
    filesUnder(SITE)
      .filter((f) => STUDIO.test(f))
      .sort(),
  );
  for (const f of [
    'index.html',
    'zoq-machine.wasm',
    'data/font.zqf',
    'data/font-start.zqf',
    'zoq-check.wasm',
    'data/sample-ja.txt',
    'manifest.webmanifest',
    'zoq-512.png',
  ])
    assert.ok(files.includes(f), f);
  assert.match(fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8'), /const CACHE = 'zoq-[0-9a-f]{16}';/);

  const manifest = JSON.parse(fs.readFileSync(path.join(SITE, 'manifest.webmanifest'), 'utf8'));
  assert.strictEqual(manifest.display, 'standalone');
  assert.ok(manifest.name && manifest.start_url && manifest.theme_color, JSON.stringify(manifest));
  for (const icon of manifest.icons) {
    // The PNG's own size, from its header, is the size the manifest says.
    const png = fs.readFileSync(path.join(SITE, icon.src));
    assert.strictEqual(png.readUInt32BE(16) + 'x' + png.readUInt32BE(20), icon.sizes, icon.src);
  }
  assert.deepStrictEqual(
    manifest.icons
      .map((i) => i.sizes)
      .filter((s) => s === '192x192' || s === '512x512')
      .sort(),
    ['192x192', '512x512'],
  );

  const server = await serveSite(copySite('visit'));
  const page = await openPage(browser, server.url + '?q=sample-mini.txt&mute=1');
  await controlled(page);
  const cdp = await page.target().createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepStrictEqual(installabilityErrors, []);
  assert.strictEqual((await cacheNames(page)).length, 1);
  assert.deepStrictEqual(await cached(page), files.map((f) => server.url + f).sort());

  await server.stop();
  await page.setOfflineMode(true);
  await page.reload();
  await playToFirstQuestion(page);
  await done(page);
});

test('the studio plays offline after one visit to it', async () => {
  const { later } = lists(SITE);
  const server = await serveSite(copySite('studio'));
  const page = await openPage(browser, server.url + '?mute=1');
  await controlled(page);
  // Not kept at install: the first visit to the studio fetches it.
  assert.ok((await cached(page)).every((u) => !STUDIO.test(u.slice(server.url.length))));
  await page.goto(server.url + 'studio.html');
  await settled(page);
  const used = ['studio.html', 'studio.css', 'studio.js', 'zoq-preview.js', 'zoq-preview.wasm'];
  for (const f of used) assert.ok(later.includes(f), f);
  await page.waitForFunction(
    (want) =>
      caches
        .keys()
        .then((n) => caches.open(n[0]))
        .then((c) => c.keys())
        .then((k) => want.every((u) => k.some((r) => r.url === u))),
    { timeout: 30000, polling: 100 },
    used.map((f) => server.url + f),
  );

  await server.stop();
  await page.setOfflineMode(true);
  await page.reload();
  await settled(page);
  await done(page);
});

test("a new build's worker replaces the old cache with the files the site holds now", async () => {
  const dir = copySite('update');
  const server = await serveSite(dir);
  const page = await openPage(browser, server.url + '?q=sample-mini.txt&mute=1');
  await controlled(page);
  const [old] = await cacheNames(page);

  // Another build: a page changed, a file added by whatever made it.
  fs.appendFileSync(path.join(dir, 'index.html'), '<!-- the next build -->\n');
  fs.writeFileSync(path.join(dir, 'data', 'added.txt'), 'added\n');
  buildWorker(dir);
  await page.reload();
  await page.waitForFunction(
    (o) => caches.keys().then((k) => k.length === 1 && k[0] !== o),
    { timeout: 30000, polling: 100 },
    old,
  );

  await server.stop();
  await page.setOfflineMode(true);
  await page.reload();
  assert.match(await page.content(), /the next build/);
  assert.strictEqual(await page.evaluate(() => fetch('data/added.txt').then((r) => r.text())), 'added\n');
  await playToFirstQuestion(page);
  await done(page);
});
