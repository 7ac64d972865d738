// The page's layout in headless Chromium on phone, tablet and desktop
// screens: the whole canvas in view at a whole number of device pixels per
// pixel, every button on screen and tappable, the first view and zoq-check's
// report within the width, full screen with the buttons; what went wrong
// said on the page with what to do; the first view without JavaScript, the
// loading bar, the screenshot button; the page's panels within a phone's
// width.
// ZOQ_SITE: the site folder.
'use strict';
const assert = require('node:assert');
const { test, before, after } = require('node:test');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, launch, untilScreen, openPage, done, choose } = require('./harness.js');

const SOURCE = path.resolve(__dirname, '../..');
const SITE = process.env.ZOQ_SITE;

// Each screen, its arrangement and the device pixels per pixel that fit
// ('fit': not one, so the plain fit).
const SCREENS = [
  { name: 'phone', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    scale: 1, buttons: 'below' },
  { name: 'phone on its side', width: 844, height: 390, deviceScaleFactor: 3, isMobile: true,
    hasTouch: true, scale: 2, buttons: 'beside' },
  { name: 'tablet', width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    scale: 2, buttons: 'below' },
  { name: 'laptop at 150%', width: 1280, height: 720, deviceScaleFactor: 1.5, scale: 2, buttons: 'below' },
  { name: 'desktop', width: 1920, height: 1080, deviceScaleFactor: 1, scale: 2, buttons: 'below' },
  { name: 'small phone', width: 320, height: 568, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
    scale: 'fit', buttons: 'below' },
];

let site, browser;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zoq-layout-test-'));
// A browser for each device pixel ratio, on a screen of that ratio: with
// the viewport's ratio alone Chromium lays out in CSS pixels, and draws any
// box of a fractional size between device pixels.
const browsers = new Map();
function browserAt(dpr) {
  if (dpr === 1) return browser;
  if (!browsers.has(dpr)) browsers.set(dpr, launch(['--force-device-scale-factor=' + dpr]));
  return browsers.get(dpr);
}

before(async () => {
  site = await serve(SITE, { '/t/': work });
  browser = await launch();
});
after(async () => {
  for (const b of [browser, ...await Promise.all(browsers.values())]) await b.close();
  site.server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

async function open(query, screen) {
  return openPage(await browserAt(screen ? screen.deviceScaleFactor : 1), site.url + '?' + query,
    async (page) => {
      if (screen) await page.setViewport(screen);
    });
}

// The view, the canvas's and the stage's boxes, and every visible button
// and field of the page: its box, and whether a tap at its middle lands on
// it.
function measure(page) {
  return page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const canvas = document.getElementById('canvas');
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const buttons = [...document.querySelectorAll('#controls button, #controls input, #controls select, ' +
      '#touch button')].filter((e) => e.checkVisibility()).map((e) => {
      const r = box(e);
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return { what: e.id || e.dataset.code || e.textContent, touch: !!e.closest('#touch'), ...r,
        tappable: !!hit && (hit === e || e.contains(hit)) };
    });
    return {
      width: innerWidth, height: innerHeight, dpr: devicePixelRatio,
      scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
      canvas: box(canvas), stage: box(document.getElementById('stage')), buttons,
    };
  });
}

function inView(m, r, what) {
  const e = 0.01;
  assert.ok(r.left >= -e && r.top >= -e && r.right <= m.width + e && r.bottom <= m.height + e,
    what + ' is not all in the ' + m.width + 'x' + m.height + ' view: ' + JSON.stringify(r));
}

// The canvas's pixels as the screen shows them: each one `scale` by `scale`
// device pixels of its colour, the page's black around them.
async function assertEven(page, m, scale, label) {
  const shot = await page.screenshot({ encoding: 'base64' });
  const wrong = await page.evaluate(async (png, m, s) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const picture = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const c = new OffscreenCanvas(picture.width, picture.height).getContext('2d');
    c.drawImage(picture, 0, 0);
    const screen = c.getImageData(0, 0, picture.width, picture.height);
    const game = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 400).data;
    const left = m.canvas.left * m.dpr, top = m.canvas.top * m.dpr;
    if (Math.abs(left - Math.round(left)) > 0.05 || Math.abs(top - Math.round(top)) > 0.05) {
      return ['the canvas is not on whole device pixels: ' + left + ', ' + top];
    }
    const x0 = Math.round(left), y0 = Math.round(top), out = [];
    const at = (x, y) => {
      const i = (y * screen.width + x) * 4;
      return Array.from(screen.data.subarray(i, i + 3));
    };
    for (let y = y0 - 1; y <= y0 + 400 * s && out.length < 5; y++) {
      for (let x = x0 - 1; x <= x0 + 640 * s && out.length < 5; x++) {
        const outside = x < x0 || y < y0 || x >= x0 + 640 * s || y >= y0 + 400 * s;
        const g = ((Math.floor((y - y0) / s) * 640) + Math.floor((x - x0) / s)) * 4;
        const want = outside ? [0, 0, 0] : [game[g], game[g + 1], game[g + 2]];
        if (at(x, y).join() !== want.join()) out.push(x + ',' + y + ': ' + at(x, y) + ' for ' + want);
      }
    }
    return out;
  }, shot, m, scale);
  assert.deepStrictEqual(wrong, [], label + ': the canvas on the screen');
}

// The canvas whole at `scale` device pixels per pixel; every button on
// screen and tappable, under the canvas or beside it; nothing to scroll.
function assertFits(m, screen, label) {
  inView(m, m.canvas, label + ': the canvas');
  const w = m.canvas.right - m.canvas.left, h = m.canvas.bottom - m.canvas.top;
  if (screen.scale === 'fit') {
    // As wide or as tall as the stage, in proportion.
    assert.ok(w * m.dpr < 640 && Math.abs(w * 400 - h * 640) < 640, label + ': ' + JSON.stringify(m.canvas));
    assert.ok(Math.abs(w - (m.stage.right - m.stage.left)) < 0.5 ||
      Math.abs(h - (m.stage.bottom - m.stage.top)) < 0.5,
      label + ': the canvas does not fill the stage ' + JSON.stringify(m.stage));
  } else {
    assert.ok(Math.abs(w * m.dpr - 640 * screen.scale) < 0.5 &&
      Math.abs(h * m.dpr - 400 * screen.scale) < 0.5,
      label + ': the canvas is not ' + screen.scale + ' device pixels a pixel: ' + JSON.stringify(m.canvas));
  }
  assert.ok(m.scrollWidth <= m.width && m.scrollHeight <= m.height,
    label + ': the page scrolls (' + m.scrollWidth + 'x' + m.scrollHeight + ')');
  assert.ok(m.buttons.length >= 6, label + ': the buttons');
  assert.strictEqual(m.buttons.some((b) => b.touch), !!screen.hasTouch, label + ': the touch buttons');
  for (const b of m.buttons) {
    inView(m, b, label + ': ' + b.what);
    assert.ok(b.tappable, label + ': ' + b.what + ' is covered');
    if (screen.buttons === 'below') {
      assert.ok(b.top >= m.canvas.bottom, label + ': ' + b.what + ' is not under the canvas');
    } else if (b.touch) {
      assert.ok(b.right <= m.canvas.left || b.left >= m.canvas.right,
        label + ': ' + b.what + ' is not beside it');
    }
  }
}

test('on phones, tablets and desktops the canvas fits whole in device pixels, every button on screen',
  async () => {
  for (const screen of SCREENS) {
    const page = await open('q=sample-mini.txt&mute=1', screen);
    await untilScreen(page, 'Ｅnd Programe');
    const m = await measure(page);
    assertFits(m, screen, screen.name);
    if (screen.scale !== 'fit') await assertEven(page, m, screen.scale, screen.name);
    // More buttons, as other parts of the page add: they wrap, the canvas
    // makes room.
    await page.evaluate(() => {
      for (const name of ['?', 'pause', 'keys', 'record']) {
        const b = document.createElement('button');
        b.textContent = name;
        document.getElementById('controls').append(b);
      }
    });
    const more = await measure(page);
    let scale = screen.scale;
    if (scale !== 'fit') {
      scale = Math.round((more.canvas.right - more.canvas.left) * more.dpr / 640);
      assert.ok(scale >= 1 && scale <= screen.scale, screen.name + ': ' + scale + ' device pixels a pixel');
    }
    assertFits(more, { ...screen, scale }, screen.name + ', more buttons');
    await done(page);
  }
});

test('the menu\'s touch buttons make a cross around "choose"', async () => {
  const page = await open('q=sample-mini.txt&mute=1', SCREENS[0]);
  const at = await page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('#touch .menu button')].map((b) => {
      const r = b.getBoundingClientRect();
      return [b.dataset.code, { x: r.left + r.width / 2, y: r.top + r.height / 2 }];
    })));
  const { ArrowUp: up, ArrowDown: down, ArrowLeft: left, ArrowRight: right, Enter: mid } = at;
  for (const [b, name] of [[up, 'up'], [down, 'down']]) assert.ok(Math.abs(b.x - mid.x) < 1, name);
  for (const [b, name] of [[left, 'left'], [right, 'right']]) assert.ok(Math.abs(b.y - mid.y) < 1, name);
  assert.ok(up.y < mid.y && mid.y < down.y && left.x < mid.x && mid.x < right.x, JSON.stringify(at));
  await done(page);
});

test('full screen takes the whole page, its buttons with it', async () => {
  for (const screen of [SCREENS[0], SCREENS[1], SCREENS[4]]) {
    const page = await open('q=sample-mini.txt&mute=1', screen);
    await untilScreen(page, 'Ｅnd Programe');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement, { timeout: 5000 });
    assert.ok(await page.evaluate(() => ['canvas', 'controls', 'touch', 'start']
      .every((id) => document.fullscreenElement.contains(document.getElementById(id)))), screen.name);
    assertFits(await measure(page), screen, screen.name + ', full screen');
    await page.click('#fullscreen');
    await page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 });
    await done(page);
  }
});

// Every part of the element inside the view's width, nothing to scroll
// sideways in it.
async function assertWithinWidth(page, selector, label) {
  const got = await page.$eval(selector, (panel) => {
    const width = innerWidth;
    const out = [];
    for (const e of [panel, ...panel.querySelectorAll('*')]) {
      if (!e.checkVisibility()) continue;
      const r = e.getBoundingClientRect();
      if (r.left < -0.01 || r.right > width + 0.01) {
        out.push((e.id || e.tagName) + ' ' + r.left + '..' + r.right);
      }
    }
    for (const e of [panel, ...panel.querySelectorAll('pre')]) {
      if (e.scrollWidth > e.clientWidth) out.push((e.id || e.tagName) + ' scrolls sideways');
    }
    return out;
  });
  assert.deepStrictEqual(got, [], label);
}

test('the first view, the file input and zoq-check\'s report fit the width', async () => {
  // A long name makes each finding's file:line prefix long.
  const name = 'a-quiz-of-mine-with-a-long-name-that-wraps-on-a-phone.txt';
  const bad = fs.readFileSync(path.join(SOURCE, 'tests/fixtures/malformed/count-0.txt'));
  for (const screen of SCREENS) {
    const page = await open('', screen);
    await page.waitForFunction(() => document.getElementById('start').checkVisibility());
    await assertWithinWidth(page, '#start', screen.name + ': the first view');
    await choose(page, name, bad);
    await page.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
    assert.match(await page.$eval('#check-output', (e) => e.textContent), new RegExp('^' + name + ':\\d+: '));
    await assertWithinWidth(page, '#check', screen.name + ': the report');
    await done(page);
  }
});

// No key name or button broken over two lines.
async function assertWhole(page, selector, label) {
  const broken = await page.$eval(selector, (panel) => [...panel.querySelectorAll('kbd, button')]
    .filter((e) => e.checkVisibility() && (e.tagName === 'KBD' ? e.getClientRects().length > 1
      : e.offsetHeight > 2.4 * parseFloat(getComputedStyle(e).fontSize)))
    .map((e) => e.textContent));
  assert.deepStrictEqual(broken, [], label + ': broken over two lines');
}

test('on phones the keys, the change of keys, the offer to resume and what went wrong fit the width',
  async () => {
  for (const screen of SCREENS.filter((s) => s.hasTouch)) {
    const page = await open('q=sample-mini.txt&mute=1', screen);
    await untilScreen(page, 'Ｅnd Programe');
    await page.click('#help');
    await assertWithinWidth(page, '#keys', screen.name + ': the keys');
    await assertWhole(page, '#keys', screen.name + ': the keys');
    await page.click('#keys-change');
    await assertWithinWidth(page, '#remap', screen.name + ': the change of keys');
    await assertWhole(page, '#remap', screen.name + ': the change of keys');
    // A game left unfinished on this file: the offer after a reload.
    await page.evaluate(async () => {
      const bytes = new Uint8Array(await (await fetch('data/sample-mini.txt')).arrayBuffer());
      localStorage.setItem('zoq.record.' + window.zoqRecord.hash(bytes), 'down RETURN\nup RETURN\n');
    });
    await page.reload();
    await page.waitForSelector('#resume:not([hidden])', { timeout: 30000 });
    await assertWithinWidth(page, '#resume', screen.name + ': the offer to resume');
    await assertWhole(page, '#resume', screen.name + ': the offer to resume');
    // One that is no record of a game: the note that it was removed.
    await page.evaluate(() => {
      const key = Object.keys(localStorage).find((k) => k.startsWith('zoq.record.'));
      localStorage.setItem(key, 'down RETURN\nuntil 残り\n');
    });
    await page.reload();
    await page.waitForSelector('#record-refused:not([hidden])', { timeout: 30000 });
    await assertWithinWidth(page, '#record-refused', screen.name + ': the record refused');
    await assertWhole(page, '#record-refused', screen.name + ': the record refused');
    await page.evaluate(() => localStorage.clear());
    await done(page);
    const bad = await open('q=sample-mini.txt&mute=1&start=abc', screen);
    await bad.waitForFunction(() => document.getElementById('problem').checkVisibility(),
      { timeout: 15000 });
    await assertWithinWidth(bad, '#problem', screen.name + ': what went wrong');
    await done(bad);
  }
});

test('what went wrong shows on the page with what to do', async () => {
  fs.writeFileSync(path.join(work, 'bad-key.txt'), 'press <b>Q</b>\n');
  const cases = [
    { query: 'q=sample-mini.txt&mute=1&start=abc',
      says: ['--start-time', 'start= in the address', 'seconds since 1970'] },
    { query: 'q=sample-mini.txt&mute=1&script=t/no-such-script.txt',
      says: ['script=t/no-such-script.txt: 404', 'names a key script on this site'] },
    { query: 'q=sample-mini.txt&mute=1&script=t/bad-key.txt',
      says: ['script:1: ', 'names a key script on this site'] },
    { url: 'file://' + path.join(SITE, 'index.html'), says: ['opened as a file', 'scripts/web.sh'] },
  ];
  for (const c of cases) {
    const page = c.url ? await openPage(await browserAt(3), c.url, (p) => p.setViewport(SCREENS[0]))
      : await open(c.query, SCREENS[0]);
    await page.waitForFunction(() => document.getElementById('problem').checkVisibility(),
      { timeout: 15000 });
    const shown = await page.$eval('#problem', (e) => e.textContent);
    for (const s of c.says) {
      assert.ok(shown.includes(s), (c.query || c.url) + ': ' + s + ' not in:\n' + shown);
    }
    await assertWithinWidth(page, '#problem', c.query || c.url);
    await done(page);
  }
});

test('the first view shows without JavaScript', async () => {
  const page = await open('', SCREENS[0]);
  await page.setJavaScriptEnabled(false);
  await page.reload();
  const got = await page.evaluate(() => ({
    view: document.getElementById('start').checkVisibility(),
    bundled: [...document.querySelectorAll('#bundled button')].filter((b) => b.checkVisibility()).length,
    says: document.getElementById('start').innerText,
  }));
  assert.strictEqual(got.view, true);
  assert.strictEqual(got.bundled, 3);
  assert.match(got.says, /JavaScript/);
  await assertWithinWidth(page, '#start', 'without JavaScript');
  await page.close();
});

test('a loading bar shows while the machine loads, and goes at the first frame', async () => {
  // The first view's button, and a link straight to a game.
  for (const c of [{ query: 'mute=1', click: '#bundled button[data-q="sample-mini.txt"]' },
    { query: 'q=sample-mini.txt&mute=1' }]) {
    let release;
    const held = new Promise((r) => { release = r; });
    const phone = await browserAt(SCREENS[0].deviceScaleFactor);
    const page = await openPage(phone, site.url + '?' + c.query, async (p) => {
      await p.setViewport(SCREENS[0]);
      // The page's own requests, not the offline cache's.
      await p.setBypassServiceWorker(true);
      await p.setRequestInterception(true);
      p.on('request', async (req) => {
        if (new URL(req.url()).pathname.endsWith('.wasm')) await held;
        req.continue();
      });
    }, { waitUntil: 'domcontentloaded' });
    const seen = () => page.evaluate(() => ['start', 'loading']
      .filter((id) => document.getElementById(id).checkVisibility()));
    if (c.click) {
      assert.deepStrictEqual(await seen(), ['start'], c.query);
      await page.click(c.click);
    }
    await new Promise((r) => setTimeout(r, 300));
    assert.deepStrictEqual(await seen(), ['loading'], c.query + ': while the machine loads');
    release();
    await untilScreen(page, 'Ｅnd Programe');
    assert.deepStrictEqual(await seen(), [], c.query + ': at the first frame');
    await done(page);
  }
});

test('the screenshot button saves the canvas as a PNG named as the window names it', async () => {
  const dir = fs.mkdtempSync(path.join(work, 'shots-'));
  const page = await open('q=sample-mini.txt&mute=1');
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  await untilScreen(page, 'Ｅnd Programe');
  const from = new Date();
  // Three at once: the same second gets -2 and -3, as the window's do.
  await page.evaluate(() => {
    for (let i = 0; i < 3; i++) document.getElementById('screenshot').click();
  });
  const deadline = Date.now() + 15000;
  let names = [];
  while (Date.now() < deadline) {
    names = fs.readdirSync(dir).filter((n) => n.endsWith('.png')).sort();
    if (names.length === 3) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  const to = new Date();
  const two = (...v) => v.map((n) => String(n).padStart(2, '0')).join('');
  const stamp = (t) => 'zoq-' + t.getFullYear() + two(t.getMonth() + 1, t.getDate()) + '-' +
    two(t.getHours(), t.getMinutes(), t.getSeconds());
  assert.strictEqual(names.length, 3, 'saved: ' + names);
  for (const n of names) {
    const m = /^(zoq-\d{8}-\d{6})(-[23])?\.png$/.exec(n);
    assert.ok(m, n);
    assert.ok(m[1] >= stamp(new Date(from - 1000)) && m[1] <= stamp(to),
      n + ' is not of ' + from + '..' + to);
  }
  if (new Set(names.map((n) => n.slice(0, 19))).size === 1) {
    assert.deepStrictEqual(names.map((n) => n.slice(19)), ['-2.png', '-3.png', '.png']);
  }
  // A 640x400 PNG of what the canvas shows.
  const png = fs.readFileSync(path.join(dir, names[0]));
  assert.strictEqual(png.toString('latin1', 1, 4), 'PNG');
  assert.deepStrictEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [640, 400]);
  const same = await page.evaluate(async (bytes) => {
    const picture = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
    const c = new OffscreenCanvas(640, 400).getContext('2d');
    c.drawImage(picture, 0, 0);
    const got = c.getImageData(0, 0, 640, 400).data;
    const want = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 400).data;
    return got.every((v, i) => v === want[i]);
  }, Array.from(png));
  assert.ok(same, 'the PNG is not the canvas');
  await done(page);
});
