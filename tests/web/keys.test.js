// The page's keys in headless Chromium: the keys panel against the window's
// own list, a changed key in play and after a reload, the settings kept in
// the browser, synthetic gamepads plugged in and out, whose keys are whose
// when a control has the focus, the pause, and a change of language that
// the player declines. What reaches the machine is seen on its screen, and
// key by key in the page's queue for it.
// ZOQ_SITE: the site folder; ZOQ_NATIVE: the native zoq.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setUp, press: harnessPress, untilScreen, openPage, done } = require('./harness.js');

const SOURCE = path.resolve(__dirname, '../..');
const NATIVE = process.env.ZOQ_NATIVE;
const START = '1000000';
const MENU = 'Ｅnd Programe';
const QUESTIONS = path.join(SOURCE, 'assets/sample-mini.txt');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const { site, browser, work } = setUp({ name: 'keys' });

// Before the page's scripts: pads that exist only in navigator.getGamepads
// (plugPad(i), unplugPad(i), fakePads[i].buttons[b].pressed, .axes), a
// count of animation frames asked for, and a record of every key the page
// queues for the machine (window.sent: "down KeyZ"). Each test's page
// starts with nothing stored; a reload keeps what it stored.
function prepare(page) {
  return page.evaluateOnNewDocument(() => {
    if (!sessionStorage.getItem('zoq-test')) localStorage.clear();
    sessionStorage.setItem('zoq-test', '1');
    window.fakePads = [];
    navigator.getGamepads = () => window.fakePads;
    const event = (type, pad) => {
      const e = new Event(type);
      e.gamepad = pad;
      dispatchEvent(e);
    };
    window.plugPad = (i) => {
      window.fakePads[i] = {
        index: i,
        id: 'test pad ' + i,
        connected: true,
        mapping: 'standard',
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
        axes: [0, 0, 0, 0],
      };
      event('gamepadconnected', window.fakePads[i]);
    };
    window.unplugPad = (i) => {
      const pad = window.fakePads[i];
      window.fakePads[i] = null;
      pad.connected = false;
      event('gamepaddisconnected', pad);
    };
    window.frames = 0;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => {
      window.frames++;
      return raf(f);
    };
    window.sent = [];
    let zoqPage;
    Object.defineProperty(window, 'zoqPage', {
      configurable: true,
      get: () => zoqPage,
      set(v) {
        const queueKey = v.queueKey;
        v.queueKey = (code, down) => {
          window.sent.push((down ? 'down ' : 'up ') + code);
          queueKey(code, down);
        };
        zoqPage = v;
      },
    });
  });
}
const open = (query) => openPage(browser, site.url + '?' + query, prepare);
const sent = (page) => page.evaluate(() => window.sent.splice(0));
const screen = (page) => page.$eval('#screen', (e) => e.textContent);
const press = (page, code) => harnessPress(page, code, 60);
// A frame's worth of the canvas, to see the question's clock move.
const canvasSum = (page) =>
  page.evaluate(() => {
    const d = window.zoqLayout.frame.getContext('2d').getImageData(0, 0, 640, 400).data;
    let h = 0;
    for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) >>> 0;
    return h;
  });

// The first question of sample-mini.txt at START, and the key that answers it right.
function firstRightKey() {
  const peek = path.join(work, 'peek.txt');
  fs.writeFileSync(peek, 'until ' + MENU + '\nwait 100\npress RETURN\nuntil 残り\nwait 100\n');
  const shown = spawnSync(
    NATIVE,
    ['--headless', '--script', peek, '--start-time', START, '--data-dir', path.join(SOURCE, 'assets'), QUESTIONS],
    { encoding: 'utf8' },
  ).stdout;
  const right = {
    '１たす１はいくつ？': '2',
    '日本の首都は？': '東京',
    '１週間は何日？': '7日',
    '虹の色として数えられないのは？': '黒',
    'ネコの鳴き声は？': 'ニャー',
  };
  const q = Object.keys(right).find((k) => shown.includes(k));
  for (const row of shown.split('\n')) {
    const m = /ﾛ([１２３])ﾛ  (.*)$/.exec(row);
    if (m && m[2].trim() === right[q]) return 'ZXC'['１２３'.indexOf(m[1])];
  }
  assert.fail('no right line on:\n' + shown);
}

// The rows of the keys panel as the window's help lays them out.
async function panelLines(page) {
  const rows = await page.$$eval('#keys-rows tr', (trs) =>
    trs.map((tr) => [
      tr.querySelector('th').textContent,
      [...tr.querySelectorAll('kbd')].map((k) => k.dataset.code || 'pad ' + k.dataset.pad + ' ' + k.dataset.button),
    ]),
  );
  const title = await page.$eval('#keys-title', (e) => e.textContent);
  return (
    [
      title,
      '',
      ...rows.map(([what, keys]) => ('  ' + what).padEnd(26) + (keys.length ? keys.join(', ') : '(none)')),
    ].join('\n') + '\n'
  );
}

test("the keys panel opens with ? and its button, and lists what the window's help lists", async () => {
  const page = await open('q=sample-mini.txt&mute=1');
  await untilScreen(page, MENU);
  const shown = () => page.$eval('#keys', (e) => !e.hidden && e.offsetHeight > 0);
  await page.keyboard.down('Shift'); // a PC-98 key too, as in the window
  await press(page, 'Slash');
  await page.keyboard.up('Shift');
  assert.ok(await shown(), '? opens it');
  // (the pause keeps the keys as they were, as the window's does: Shift,
  // let go during it, goes up to the machine when it goes on)
  assert.deepStrictEqual(await sent(page), ['down ShiftLeft', 'up ShiftLeft']);
  assert.match(await page.evaluate(() => document.body.dataset.paused || ''), /help/);
  // Any key takes it away and does nothing else.
  await press(page, 'KeyZ');
  assert.ok(!(await shown()));
  assert.deepStrictEqual(await sent(page), []);
  await press(page, 'F1');
  assert.ok(await shown(), 'F1 opens it');
  await press(page, 'Space');
  await page.click('#help');
  assert.ok(await shown(), 'the button opens it');
  await page.click('#keys-close');
  assert.ok(!(await shown()));
  assert.deepStrictEqual(await sent(page), []);

  // The key labelled Y on line 1, the first pad gone and the second in.
  await page.evaluate(() => {
    window.zoqSettings.set('key.y', 'Z');
    window.plugPad(0);
    window.plugPad(1);
    window.unplugPad(0);
  });
  await page.click('#help');
  const want = fs.readFileSync(path.join(SOURCE, 'tests/fixtures/keys/help-rebound.txt'), 'utf8');
  assert.strictEqual(await panelLines(page), want);
  // A pad plugged in now takes the free place, player 1's.
  await page.evaluate(() => window.plugPad(2));
  assert.match(await panelLines(page), /player 1: answer 1 +KeyY, KeyZ, pad 1 x\n/);
  const own = await page.$$eval('#keys-page th', (ths) => ths.map((t) => t.textContent));
  assert.deepStrictEqual(own, [
    'page: these keys',
    'page: full screen',
    'page: pause',
    'page: sound off, on',
    'page: volume down',
    'page: volume up',
  ]);
  await done(page);
});

test("a key changed on the page answers in the game, after a reload too, in the window's words", async () => {
  const key = firstRightKey();
  const row = 6 + 'ZXC'.indexOf(key); // "player 1: answer N"
  const page = await open('q=sample-mini.txt&mute=1&start=' + START);
  await untilScreen(page, MENU);
  await page.click('#help');
  await page.click('#keys-change');
  await page.click('#remap-rows button[data-row="' + row + '"]');
  await press(page, 'KeyY');
  assert.strictEqual(await page.$eval('#remap-conf', (e) => e.value), 'key.y = ' + key);
  await page.click('#remap-done');
  assert.deepStrictEqual(await sent(page), [], "the key was the panel's, not the game's");
  for (let visit = 0; visit < 2; visit++) {
    if (visit) {
      await page.reload();
      await untilScreen(page, MENU);
    }
    await press(page, 'Enter');
    await untilScreen(page, '残り');
    await press(page, 'KeyY');
    await untilScreen(page, '正解だす！');
    assert.deepStrictEqual(
      (await sent(page)).filter((s) => s.startsWith('down')),
      ['down Enter', 'down Key' + key],
      'visit ' + visit,
    );
  }
  // The page's lines are the window's settings file's: the native zoq reads
  // them without a word (and has words for a line it cannot read).
  const text = await page.evaluate(() => window.zoqSettings.text());
  assert.match(text, new RegExp('^key\\.y = ' + key + '$', 'm'));
  const conf = path.join(work, 'zoq.conf');
  fs.writeFileSync(path.join(work, 'end.txt'), 'until ' + MENU + '\n');
  for (const [lines, says] of [
    [text, ''],
    ['key.y = Q9\n', 'zoq.conf:1: '],
  ]) {
    fs.writeFileSync(conf, lines);
    const r = spawnSync(
      NATIVE,
      [
        '--headless',
        '--config',
        conf,
        '--script',
        path.join(work, 'end.txt'),
        '--data-dir',
        path.join(SOURCE, 'assets'),
        QUESTIONS,
      ],
      { encoding: 'utf8' },
    );
    const about = r.stderr
      .split('\n')
      .filter((l) => l.includes('zoq.conf'))
      .join('\n');
    if (says) assert.ok(about.includes(says), r.stderr);
    else assert.strictEqual(about, '');
  }
  await done(page);
});

// The beeper's peak in a native WAV file, as a fraction of full scale.
function nativePeak(volume) {
  const wav = path.join(work, 'v' + volume + '.wav');
  fs.writeFileSync(
    path.join(work, 'beep.txt'),
    'until ' + MENU + '\nwait 100\npress RETURN\nuntil 残り\nwait 300\npress Z\nuntil だす！\nwait 1000\n',
  );
  const r = spawnSync(
    NATIVE,
    [
      '--headless',
      '--script',
      path.join(work, 'beep.txt'),
      '--wav',
      wav,
      '--volume',
      String(volume),
      '--start-time',
      START,
      '--data-dir',
      path.join(SOURCE, 'assets'),
      QUESTIONS,
    ],
    { encoding: 'utf8' },
  );
  assert.ok(r.status === 0 || r.status === 4, r.stderr);
  const b = fs.readFileSync(wav);
  let peak = 0;
  for (let i = b.indexOf('data') + 8; i + 1 < b.length; i += 2) peak = Math.max(peak, Math.abs(b.readInt16LE(i)));
  return peak / 32767;
}

test("mute, volume, 4:3 and the language stay over a reload; the volume is the window's", async () => {
  const page = await open('');
  const state = () =>
    page.evaluate(() => ({
      mute: document.getElementById('mute').checked,
      volume: document.getElementById('volume').value,
      aspect: document.getElementById('aspect').checked,
      lang: document.getElementById('lang').value,
    }));
  assert.deepStrictEqual(await state(), { mute: false, volume: '50', aspect: false, lang: 'ja' });
  await page.click('#mute');
  await press(page, 'F9'); // the window's volume down, by its step
  await page.click('#aspect');
  await page.select('#lang', 'en');
  const want = { mute: true, volume: '40', aspect: true, lang: 'en' };
  assert.deepStrictEqual(await state(), want);
  await page.reload();
  assert.deepStrictEqual(await state(), want);
  assert.strictEqual(
    await page.evaluate(() => window.zoqSettings.text()),
    'mute = yes\nvolume = 40\naspect = yes\nlang = en\n',
  );
  // The address still wins for its visit, and is not kept.
  await page.goto(site.url + '?lang=ja');
  assert.strictEqual((await state()).lang, 'ja');
  assert.strictEqual(await page.evaluate(() => window.zoqSettings.get('lang')), 'en');

  // The gain the page sets is the level of the window's beeper at each volume.
  await page.click('#mute'); // sound on, and the gesture that starts it
  for (const v of [30, 50, 100]) {
    await page.evaluate((n) => {
      const s = document.getElementById('volume');
      s.value = n;
      s.dispatchEvent(new Event('input'));
    }, v);
    await sleep(50);
    const gain = await page.evaluate(() => window.zoqPage.audio.master.gain.value);
    assert.ok(Math.abs(gain - nativePeak(v)) < 1e-4, 'volume ' + v + ': ' + gain + ' vs ' + nativePeak(v));
  }
  assert.deepStrictEqual(await page.$eval('#volume', (e) => [e.min, e.max, e.step]), ['0', '100', '10']);
  await press(page, 'F10');
  await press(page, 'F10');
  assert.strictEqual((await state()).volume, '100', 'F10 stops at the top');
  await done(page);
});

test('synthetic pads reach the machine as the window maps them, plugged in and out', async () => {
  const page = await open('q=sample-mini.txt&mute=1');
  await untilScreen(page, MENU);
  const framesNow = () => page.evaluate(() => window.frames);
  const idle = await framesNow();
  await sleep(300);
  assert.strictEqual(await framesNow(), idle, 'no pad, no polling');
  const set = async (pad, what, value) => {
    await page.evaluate(
      (p, w, v) => {
        if (typeof w === 'number') window.fakePads[p].buttons[w].pressed = v;
        else window.fakePads[p].axes[w === 'x' ? 0 : 1] = v;
      },
      pad,
      what,
      value,
    );
    await sleep(100);
  };
  // Pad index 3 plugged in first plays as player 1, index 1 then as player
  // 2; the page looks for pads from the player's first key or click on,
  // and finds the one already there then.
  await page.evaluate(() => window.plugPad(3));
  await sleep(300);
  assert.strictEqual(await framesNow(), idle, 'no looking before the first click');
  await page.mouse.click(5, 5);
  await page.evaluate(() => window.plugPad(1));
  // (the menu's cursor goes down and up as often, to end where it began)
  const cases = [
    [3, 2, 'KeyZ'],
    [3, 0, 'KeyX'],
    [3, 1, 'KeyC'],
    [3, 13, 'ArrowDown'],
    [3, 'y', 'ArrowUp', -1],
    [3, 15, 'ArrowRight'],
    [3, 'x', 'ArrowLeft', -0.8],
    [1, 2, 'Numpad1'],
    [1, 0, 'Numpad2'],
    [1, 1, 'Numpad3'],
    [1, 14, 'ArrowLeft'],
    [1, 'y', 'ArrowDown', 0.8],
    [1, 12, 'ArrowUp'],
    [1, 6, null], // a trigger presses nothing
  ];
  for (const [pad, what, code, push = true] of cases) {
    await set(pad, what, push);
    await set(pad, what, typeof what === 'number' ? false : 0);
    assert.deepStrictEqual(await sent(page), code ? ['down ' + code, 'up ' + code] : [], pad + ' ' + what);
  }
  // A stick resting short of half way presses nothing.
  await set(3, 'y', 0.4);
  assert.deepStrictEqual(await sent(page), []);
  await set(3, 'y', 0);

  // Start begins a game, Back abandons it; the second pad steers the menu.
  await set(3, 9, true);
  await set(3, 9, false);
  await untilScreen(page, '残り');
  await set(3, 8, true);
  await set(3, 8, false);
  await untilScreen(page, MENU);
  await set(1, 13, true);
  await set(1, 13, false);
  await set(1, 9, true);
  await set(1, 9, false);
  await untilScreen(page, '２プレイヤ');
  await sent(page);

  // A pad pulled out lets go of what it held; the next takes its place.
  await set(3, 2, true);
  await page.evaluate(() => window.unplugPad(3));
  await sleep(100);
  assert.deepStrictEqual(await sent(page), ['down KeyZ', 'up KeyZ']);
  await page.evaluate(() => window.plugPad(0));
  await set(0, 2, true);
  await set(0, 2, false);
  await set(1, 2, true);
  await set(1, 2, false);
  assert.deepStrictEqual(await sent(page), ['down KeyZ', 'up KeyZ', 'down Numpad1', 'up Numpad1']);
  // A button given a line on the keys panel, as the window's padN.BUTTON.
  await page.click('#help');
  await page.click('#keys-change');
  await page.click('#remap-rows button[data-row="4"]'); // choose, go on
  await set(1, 3, true);
  await set(1, 3, false);
  assert.strictEqual(await page.$eval('#remap-conf', (e) => e.value), 'pad2.y = RETURN');
  await page.click('#remap-done');
  await set(1, 3, true);
  await set(1, 3, false);
  assert.deepStrictEqual(await sent(page), ['down Enter', 'up Enter']);
  await page.evaluate(() => {
    window.unplugPad(0);
    window.unplugPad(1);
  });
  await sleep(100);
  const after = await framesNow();
  await sleep(300);
  assert.ok((await framesNow()) - after <= 1, 'the polling stops with the last pad');
  await done(page);
});

test('a tap on a touch screen does not set the browser looking for pads; the keys panel does', async () => {
  const page = await openPage(browser, site.url + '?q=sample-mini.txt&mute=1', async (p) => {
    await p.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await prepare(p);
  });
  await untilScreen(page, MENU);
  await page.evaluate(() => window.plugPad(0));
  const idle = await page.evaluate(() => window.frames);
  await page.touchscreen.tap(100, 700);
  await sleep(300);
  assert.strictEqual(await page.evaluate(() => window.frames), idle, 'a tap started the look');
  await page.evaluate(() => document.getElementById('help').click());
  await page.waitForFunction((n) => window.frames > n + 3, { timeout: 5000 }, idle);
  await done(page);
});

test('the game keeps its keys after a click on a control; Tab moves the focus', async () => {
  const page = await open('q=sample-mini.txt&mute=1');
  await untilScreen(page, MENU);
  await page.click('#volume');
  const value = await page.$eval('#volume', (e) => e.value);
  await press(page, 'ArrowDown');
  await press(page, 'ArrowUp');
  await press(page, 'Enter');
  await untilScreen(page, '残り');
  assert.strictEqual(await page.$eval('#volume', (e) => e.value), value, 'the slider stood still');
  assert.deepStrictEqual(
    (await sent(page)).filter((s) => s.startsWith('down')),
    ['down ArrowDown', 'down ArrowUp', 'down Enter'],
  );

  // Tab is the browser's; a control reached with it works with its keys.
  await press(page, 'Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'aspect');
  await page.keyboard.down('Shift');
  await press(page, 'Tab');
  await page.keyboard.up('Shift');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'volume');
  assert.ok(!(await sent(page)).some((k) => k.endsWith('Tab')), 'Tab never reaches the game');
  await press(page, 'ArrowLeft');
  assert.strictEqual(await page.$eval('#volume', (e) => e.value), String(value - 10));
  // Other keys still play.
  await press(page, 'KeyX');
  assert.deepStrictEqual(await sent(page), ['down KeyX', 'up KeyX']);
  // A text field takes every key.
  await page.evaluate(() => {
    document.getElementById('remap').hidden = false;
    document.getElementById('remap-conf').focus();
  });
  await page.keyboard.type('zx');
  assert.deepStrictEqual(await sent(page), []);
  assert.strictEqual(await page.$eval('#remap-conf', (e) => e.value.slice(-2)), 'zx');
  await done(page);
});

test('the pause button, the Pause key and a lost focus stop the clock; it goes on after', async () => {
  const page = await open('q=sample-mini.txt&mute=1');
  await untilScreen(page, MENU);
  await press(page, 'Enter');
  await untilScreen(page, '残り');
  const ways = {
    button: [() => page.click('#pause'), () => page.click('#pause')],
    key: [() => press(page, 'Pause'), () => press(page, 'Pause')],
    focus: [
      () => page.evaluate(() => dispatchEvent(new Event('blur'))),
      () => page.evaluate(() => dispatchEvent(new Event('focus'))),
    ],
  };
  for (const [name, [pause, goOn]] of Object.entries(ways)) {
    await pause();
    await sleep(200);
    const still = await canvasSum(page);
    await sleep(1500);
    assert.strictEqual(await canvasSum(page), still, name + ': the clock stood still');
    assert.strictEqual(await page.title(), 'zoq (paused)', name);
    await goOn();
    assert.strictEqual(await page.title(), 'zoq', name);
    let moved = false;
    for (let t = 0; t < 30 && !moved; t++) {
      await sleep(100);
      moved = (await canvasSum(page)) !== still;
    }
    assert.ok(moved, name + ': the clock goes on');
  }
  await done(page);
});

test('a new language asks once a game is under way, and a no keeps the game', async () => {
  const page = await open('q=sample-mini.txt&mute=1');
  const asked = [];
  let answer = false;
  page.on('dialog', (d) => {
    asked.push(d.type());
    if (answer) d.accept();
    else d.dismiss();
  });
  await untilScreen(page, MENU);
  await press(page, 'Enter');
  await untilScreen(page, '残り');
  const question = await screen(page);
  await page.select('#lang', 'en');
  assert.deepStrictEqual(asked, ['confirm']);
  assert.strictEqual(await page.$eval('#lang', (e) => e.value), 'ja');
  await sleep(500);
  assert.ok((await screen(page)).includes(question.split('\n').find((l) => l.includes('？'))), 'the same question');
  assert.strictEqual(await page.evaluate(() => window.zoqSettings.get('lang')), undefined);
  // A yes starts again in the new language; at its menu nothing is asked.
  answer = true;
  await page.select('#lang', 'en');
  await untilScreen(page, 'End Program');
  assert.strictEqual(await page.evaluate(() => window.zoqSettings.get('lang')), 'en');
  await page.select('#lang', 'ja');
  await untilScreen(page, MENU);
  assert.strictEqual(asked.length, 2);
  await done(page);
});

test('the page stops listening for pads after 10 s without one and when the last goes; a key or the keys panel listens again', async () => {
  const page = await open('q=sample-mini.txt&mute=1');
  await untilScreen(page, MENU);
  // What the browser is told to watch: the page's gamepad listeners.
  const cdp = await page.createCDPSession();
  const listeners = async () => {
    const { result } = await cdp.send('Runtime.evaluate', { expression: 'window' });
    const { listeners: all } = await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
    return all.filter((l) => l.type.startsWith('gamepad')).length;
  };
  assert.strictEqual(await listeners(), 0, 'before the first key');
  await press(page, 'ShiftLeft');
  assert.strictEqual(await listeners(), 2, 'after the first key');
  await sleep(10500);
  assert.strictEqual(await listeners(), 0, '10 s without a pad');
  await press(page, 'ShiftLeft');
  assert.strictEqual(await listeners(), 2, 'a key listens again');
  // A pad for a while, then gone: no listening, no polling.
  await page.evaluate(() => window.plugPad(0));
  await sleep(10500);
  assert.strictEqual(await listeners(), 2, 'a pad there');
  await page.evaluate(() => window.unplugPad(0));
  assert.strictEqual(await listeners(), 0, 'the last pad gone');
  const after = await page.evaluate(() => window.frames);
  await sleep(300);
  assert.ok((await page.evaluate(() => window.frames)) - after <= 1, 'still polling');
  await page.click('#help');
  assert.strictEqual(await listeners(), 2, 'the keys panel listens again');
  await cdp.detach();
  await done(page);
});
