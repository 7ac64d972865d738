// The two-player game on two devices: two Chromium processes on loopback
// meet through a WebRTC data channel, by an invite link and an answer code
// (any static host) and by a game code through scripts/serve.py, and play
// (a third page watching by a watch link);
// both pages' records are one record, which the native headless host plays
// into the screen both pages showed. The connect panel fits a phone.
// ZOQ_SITE: the site folder; ZOQ_NATIVE: the native zoq.
'use strict';
const assert = require('node:assert');
const { test, before, after } = require('node:test');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, launch, untilScreen, openPage, done } = require('./harness.js');

const SOURCE = path.resolve(__dirname, '../..');
const SITE = process.env.ZOQ_SITE;
const NATIVE = process.env.ZOQ_NATIVE;
const QUESTIONS = path.join(SOURCE, 'assets/sample-mini.txt');
// Loopback candidates, named as they are (no mDNS names to resolve).
const WEBRTC = ['--allow-loopback-in-peer-connection', '--disable-features=WebRtcHideLocalIpsWithMdns'];
const PHONE = { width: 360, height: 740, isMobile: true, hasTouch: true };
// ZOQ_SHOTS: a folder for screenshots of both phones.
const SHOTS = process.env.ZOQ_SHOTS;
async function shot(page, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, name + '.png') });
}

let site, one, two;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zoq-netplay-test-'));
before(async () => {
  site = await serve(SITE);
  [one, two] = await Promise.all([launch(WEBRTC), launch(WEBRTC)]);
});
after(async () => {
  await Promise.all([one.close(), two.close()]);
  site.server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

async function press(page, code) {
  await page.keyboard.down(code);
  await new Promise((r) => setTimeout(r, 80));
  await page.keyboard.up(code);
}
const screen = (page) => page.$eval('#screen', (e) => e.textContent);
const record = (page) =>
  page.evaluate(
    () =>
      Object.keys(localStorage)
        .filter((k) => k.startsWith('zoq.record.'))
        .map((k) => localStorage.getItem(k))[0] || '',
  );
const value = (page, id) =>
  page.waitForFunction((i) => document.getElementById(i).value, { timeout: 30000 }, id).then((h) => h.jsonValue());

async function hidden(page, yes) {
  await page.evaluate((y) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => y });
    document.dispatchEvent(new Event('visibilitychange'));
  }, yes);
}

// Nothing of the panel wider than the phone, every button a finger's size.
async function fitsPhone(page) {
  const bad = await page.evaluate(() => {
    const out = [];
    const panel = document.getElementById('net');
    if (panel.scrollWidth > panel.clientWidth + 1) out.push('the panel scrolls sideways');
    for (const b of panel.querySelectorAll('button, input, select, textarea')) {
      const r = b.getBoundingClientRect();
      if (!r.width) continue;
      if (r.right > innerWidth + 1 || r.left < -1) out.push(b.id + ' leaves the screen');
      if (b.tagName === 'BUTTON' && r.height < 44) out.push(b.id + ' is ' + r.height + ' px high');
    }
    return out;
  });
  assert.deepStrictEqual(bad, []);
}

// Player 1 answers line 1 of question 1 and 3, player 2 line 2 of 2 and
// line 3 of 5, each on its own device with its own Z X C; then the
// results. Both screens the same, and the records.
async function playToResults(host, guest, said) {
  await Promise.all([untilScreen(host, 'Ｅnd Programe', 60000), untilScreen(guest, 'Ｅnd Programe', 60000)]);
  // The delay, unless stalls on a busy machine raised it already.
  assert.match(
    await host.$eval('#net-said', (e) => e.textContent),
    new RegExp(said.delay.source + '|input delay raised to \\d+ ms'),
  );
  assert.match(await guest.$eval('#net-said', (e) => e.textContent), /playing player 2 against player 1/);
  // Player 2's page hidden longer than the silence that takes a side for
  // gone: its machine stands still, and so does player 1's, saying for
  // whom once it has waited a quarter second; both go on after, and the
  // record shows nothing of it.
  await new Promise((r) => setTimeout(r, 300));
  await hidden(guest, true);
  await host.waitForFunction(() => !document.getElementById('net-waiting').hidden, { timeout: 5000 });
  assert.strictEqual(await host.$eval('#net-waiting', (e) => e.textContent), said.waiting);
  await new Promise((r) => setTimeout(r, 6500));
  await hidden(guest, false);
  await host.waitForFunction(() => document.getElementById('net-waiting').hidden, { timeout: 5000 });
  await press(host, 'ArrowDown');
  await new Promise((r) => setTimeout(r, 300));
  await press(guest, 'Enter'); // either side's menu keys
  for (const [n, page, key] of [
    [1, host, 'KeyZ'],
    [2, guest, 'KeyX'],
    [3, host, 'KeyZ'],
    [4, null, null],
    [5, guest, 'KeyC'],
  ]) {
    await Promise.all([host, guest].map((p) => untilScreen(p, '／(  ' + n + ')', 60000)));
    await Promise.all([host, guest].map((p) => untilScreen(p, '残り', 60000)));
    if (page) await press(page, key);
  }
  await Promise.all([host, guest].map((p) => untilScreen(p, '～ 結果 ～', 60000)));
  await new Promise((r) => setTimeout(r, 1500));
  const shown = await screen(host);
  assert.strictEqual(await screen(guest), shown);
  const [a, b] = [await record(host), await record(guest)];
  assert.ok(a.length > 0);
  assert.strictEqual(b, a);
  assert.match(a, /^down Z$/m);
  assert.match(a, /^down KP2$/m);
  assert.match(a, /^down KP3$/m);
  return { shown, record: a };
}

// The native headless host plays the record into the results screen.
function replays(name, rec, shown) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  const file = path.join(dir, 'record.txt');
  fs.writeFileSync(file, rec + (rec.endsWith('\n') ? '' : '\n') + 'until ～ 結果 ～\nsettle\nsnap end\n');
  const r = spawnSync(
    NATIVE,
    ['--headless', '--script', file, '--snapshots', dir, '--data-dir', path.join(SOURCE, 'assets'), QUESTIONS],
    { encoding: 'utf8' },
  );
  assert.strictEqual(r.status, 4, r.stderr);
  assert.strictEqual(fs.readFileSync(path.join(dir, 'end.txt'), 'utf8'), shown);
}

// Both leave the results for the menu and end the program.
async function endBoth(host, guest) {
  await press(host, 'Enter');
  await untilScreen(guest, 'Ｅnd Programe', 30000);
  await new Promise((r) => setTimeout(r, 300));
  await press(guest, 'Escape');
  for (const p of [host, guest]) await p.waitForFunction(() => document.body.dataset.exit === '0', { timeout: 30000 });
  assert.ok(await host.$eval('#net-record', (e) => !e.hidden && e.href.startsWith('blob:')));
}

// Player 1's invite, opened by player 2 on a phone, whose answer code player
// 1 pastes.
async function byInvite(hostQuery) {
  const host = await openPage(one, site.url + hostQuery, (p) => p.setViewport(PHONE));
  await host.click('#net-open');
  await host.select('#net-quiz', 'sample-mini.txt');
  await host.click('#net-invite');
  const link = await value(host, 'net-link');
  assert.match(link, /#play=[A-Za-z0-9_-]+$/);
  const guest = await openPage(two, link, (p) => p.setViewport(PHONE));
  const answer = await value(guest, 'net-reply-code');
  await fitsPhone(guest);
  await shot(host, 'net-invite-360x740');
  await shot(guest, 'net-answer-360x740');
  assert.strictEqual(await guest.$eval('#net-reply-qr', (e) => e.hidden), false);
  await host.type('#net-answer', answer);
  await host.click('#net-connect');
  return { host, guest };
}

test('an invite link and an answer code: two pages play to the results, one record', { timeout: 300000 }, async () => {
  const { host, guest } = await byInvite('?mute=1&lang=ja');
  const { shown, record: rec } = await playToResults(host, guest, {
    delay: /入力の遅延は \d+ ms/,
    waiting: 'プレイヤー2を待っています',
  });
  await shot(host, 'net-results-player1-360x740');
  await shot(guest, 'net-results-player2-360x740');
  replays('invite', rec, shown);
  await endBoth(host, guest);
  await done(host);
  await done(guest);
});

test('a game code through serve.py: the second page joins by the code alone', { timeout: 300000 }, async () => {
  const child = spawn('python3', [path.join(SOURCE, 'scripts/serve.py'), '--port', '0', '--relay', SITE], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  const url = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = /Ctrl-C/.test(out) && /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error('serve.py exited with ' + code)));
  });
  try {
    const host = await openPage(one, url + '?mute=1');
    await host.click('#net-open');
    await host.waitForSelector('#net-room:not([hidden])');
    await host.select('#net-quiz', 'sample-mini.txt');
    // Player 1's setting of the delay is the game's: four frames, on both sides.
    await host.$eval('#net details', (d) => {
      d.open = true;
    });
    await host.select('#net-delay', '68');
    await host.click('#net-room');
    const code = await host
      .waitForFunction(() => document.body.dataset.netCode, { timeout: 30000 })
      .then((h) => h.jsonValue());
    assert.match(code, /^[A-Z2-9]{6}$/);
    const guest = await openPage(two, url + '?mute=1', (p) => p.setViewport(PHONE));
    await guest.click('#net-open');
    await guest.waitForSelector('#net-join:not([hidden])');
    await fitsPhone(guest);
    await guest.type('#net-join-code', code.toLowerCase());
    await guest.click('#net-join-go');
    const { shown, record: rec } = await playToResults(host, guest, {
      delay: /input delay 71 ms \(4 frames\)/,
      waiting: 'waiting for player 2',
    });
    // The delay set, or one the two raised from it when stalls repeated
    // (a busy machine runs both browsers).
    assert.match(
      await guest.$eval('#net-said', (e) => e.textContent),
      /input delay 71 ms \(4 frames\)|input delay raised to (7[2-9]|[89]\d|\d{3,}) ms/,
    );
    replays('room', rec, shown);
    await endBoth(host, guest);
    await done(host);
    await done(guest);
  } finally {
    child.kill('SIGINT');
  }
});

// A third device by player 1's watch link, made once the game is on: it is
// shown the game so far, its own keys do nothing, and it follows the two
// to the same results and the same end.
test('a watch link: a third page follows the game to the same results, read-only', { timeout: 300000 }, async () => {
  const three = await launch(WEBRTC);
  try {
    const { host, guest } = await byInvite('?mute=1');
    await Promise.all([untilScreen(host, 'Ｅnd Programe', 60000), untilScreen(guest, 'Ｅnd Programe', 60000)]);
    assert.strictEqual(await guest.$eval('#net-watch', (e) => e.hidden), true);
    // The host's lines (the one under the picture may have moved on to a
    // raised delay).
    const hostSaid = [];
    host.on('console', (m) => hostSaid.push(m.text()));
    await host.click('#net-watch');
    const link = await value(host, 'net-watch-link');
    assert.match(link, /#watch=[A-Za-z0-9_-]+$/);
    const watcher = await openPage(three, link, (p) => p.setViewport(PHONE));
    await fitsPhone(watcher);
    await host.type('#net-watch-answer', await value(watcher, 'net-reply-code'));
    await host.click('#net-watch-connect');
    await watcher.waitForFunction(() => /watching the game/.test(document.getElementById('net-said').textContent), {
      timeout: 60000,
    });
    for (let i = 0; !hostSaid.includes('zoq: a spectator watches (1 in all)'); i++) {
      assert.ok(i < 300, hostSaid.join('\n'));
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.strictEqual(await host.$eval('#net-watch-box', (e) => e.hidden), true);
    await untilScreen(watcher, 'Ｅnd Programe', 60000);
    // The spectator's keys go nowhere: ESC would end its program, Return
    // start a game of its own.
    for (const key of ['ArrowDown', 'Enter', 'Escape']) await press(watcher, key);
    await new Promise((r) => setTimeout(r, 500));
    assert.strictEqual(await watcher.evaluate(() => document.body.dataset.exit), undefined);
    await press(host, 'ArrowDown');
    await new Promise((r) => setTimeout(r, 300));
    await press(guest, 'Enter');
    for (const [n, page, key] of [
      [1, host, 'KeyZ'],
      [2, guest, 'KeyX'],
      [3, host, 'KeyZ'],
      [4, watcher, 'KeyC'],
      [5, guest, 'KeyC'],
    ]) {
      await Promise.all([host, guest].map((p) => untilScreen(p, '／(  ' + n + ')', 60000)));
      await Promise.all([host, guest].map((p) => untilScreen(p, '残り', 60000)));
      await press(page, key);
    }
    await Promise.all([host, guest, watcher].map((p) => untilScreen(p, '～ 結果 ～', 60000)));
    await new Promise((r) => setTimeout(r, 1500));
    const shown = await screen(host);
    assert.strictEqual(await screen(guest), shown);
    assert.strictEqual(await screen(watcher), shown);
    // The two end the program, and the spectator's machine with them.
    await endBoth(host, guest);
    await watcher.waitForFunction(() => document.body.dataset.exit === '0', { timeout: 30000 });
    await done(host);
    await done(guest);
    await done(watcher);
  } finally {
    await three.close();
  }
});

test('games that differ are refused on both sides, naming what differs', { timeout: 120000 }, async () => {
  // The pages' own settings, before a connection: an answer for another clock.
  const host = await openPage(one, site.url + '?mute=1');
  await host.click('#net-open');
  await host.select('#net-quiz', 'sample-mini.txt');
  await host.click('#net-invite');
  await value(host, 'net-link');
  const other = await host.evaluate(async () =>
    (await import('./netplay.js')).pack({
      q: 'sample-mini.txt',
      lang: document.getElementById('lang').value,
      clock: '20',
      v: 1,
      sdp: 'v=0',
    }),
  );
  await host.type('#net-answer', other);
  await host.click('#net-connect');
  await host.waitForFunction(() => /differs/.test(document.getElementById('net-status').textContent));
  assert.match(
    await host.$eval('#net-status', (e) => e.textContent),
    /^player 2's game differs: clock 10 here, 20 there$/,
  );
  // The machines' hellos: two start times, refused by both with both named.
  await host.goto(site.url + '?mute=1&start=1000');
  await host.click('#net-open');
  await host.select('#net-quiz', 'sample-mini.txt');
  await host.click('#net-invite');
  const link = await value(host, 'net-link');
  const guest = await openPage(two, link.replace('#', '?mute=1&start=2000#'));
  await host.type('#net-answer', await value(guest, 'net-reply-code'));
  await host.click('#net-connect');
  for (const p of [host, guest]) {
    await p.waitForFunction(() => document.body.dataset.exit === '6', { timeout: 60000 });
    assert.match(
      await p.$eval('#problem', (e) => e.textContent),
      /the games differ: start time \d+\.0+ here, \d+\.0+ there/,
    );
  }
  await done(host);
  await done(guest);
});

test(
  'the other page closed mid-game: this one stops, says who left, and keeps the record',
  { timeout: 120000 },
  async () => {
    const { host, guest } = await byInvite('?mute=1');
    await Promise.all([untilScreen(host, 'Ｅnd Programe', 60000), untilScreen(guest, 'Ｅnd Programe', 60000)]);
    await new Promise((r) => setTimeout(r, 300));
    await press(host, 'Enter');
    await untilScreen(guest, '残り', 30000);
    const kept = await record(host);
    await guest.close();
    await host.waitForFunction(() => document.body.dataset.exit === '6', { timeout: 30000 });
    assert.match(
      await host.$eval('#problem', (e) => e.textContent),
      /player 2 has left \((the connection closed|silent for 5 s)\) at 0:00:\d\d of machine time; the game is paused, its record kept/,
    );
    assert.ok((await record(host)).startsWith(kept));
    assert.match(await record(host), /^down RETURN$/m);
    await done(host);
  },
);

test('an ICE server the browser will not take is said on the panel, and taken away the invite is made', async () => {
  const host = await openPage(one, site.url + '?mute=1');
  await host.click('#net-open');
  await host.$eval('#net details', (d) => {
    d.open = true;
  });
  // A TURN server without its user and password.
  await host.type('#net-ice', 'turn:turn.example.org:3478');
  await host.$eval('#net-ice', (e) => e.dispatchEvent(new Event('change')));
  await host.click('#net-invite');
  await host.waitForFunction(() => document.getElementById('net-status').classList.contains('warn'));
  assert.match(await host.$eval('#net-status', (e) => e.textContent), /username and credential/);
  // Taken away, the invite is made.
  await host.$eval('#net-ice', (e) => {
    e.value = '';
    e.dispatchEvent(new Event('change'));
  });
  await host.click('#net-invite');
  assert.match(await value(host, 'net-link'), /#play=/);
  await done(host);
});
