// The page's layout in headless Chromium on phone, tablet and desktop
// screens: the whole canvas in view, filling the space sharp-bilinear or at
// a whole number of device pixels per pixel, every button on screen and tappable, the first view and zoq-check's
// report within the width, full screen with the buttons; what went wrong
// said on the page with what to do; the first view without JavaScript, the
// loading bar, the screenshot button; the page's panels within a phone's
// width.
// ZOQ_SITE: the site folder.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const fs = require('fs');
const path = require('path');
const { launch, setUp, untilScreen, openPage, done, choose } = require('./harness.js');

const SOURCE = path.resolve(__dirname, '../..');
const SITE = process.env.ZOQ_SITE;

// Each screen, its arrangement and the device pixels per pixel: a whole
// number, or 'fill' (the picture fills the space, sharp-bilinear); `row`,
// the least height of a text row of the picture in CSS px.
const SCREENS = [
  {
    name: 'phone',
    width: 390,
    height: 844,
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
    scale: 'fill',
    buttons: 'below',
    row: 9,
  },
  {
    name: 'phone on its side',
    width: 844,
    height: 390,
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
    scale: 'fill',
    buttons: 'beside',
    row: 14,
  },
  {
    name: 'tablet',
    width: 820,
    height: 1180,
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
    scale: 'fill',
    buttons: 'below',
    row: 20,
  },
  { name: 'laptop at 150%', width: 1280, height: 720, deviceScaleFactor: 1.5, scale: 'fill', buttons: 'below' },
  { name: 'desktop', width: 1920, height: 1080, deviceScaleFactor: 1, scale: 'fill', buttons: 'below', row: 40 },
  {
    name: 'small phone',
    width: 320,
    height: 568,
    deviceScaleFactor: 1,
    isMobile: true,
    hasTouch: true,
    scale: 'fill',
    buttons: 'below',
    row: 7,
  },
  {
    name: 'phone at 2x',
    width: 360,
    height: 640,
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
    scale: 'fill',
    buttons: 'below',
    row: 9,
  },
  // Two whole device pixels a pixel fill 98 % of the width: whole.
  { name: 'desktop window', width: 1312, height: 900, deviceScaleFactor: 1, scale: 2, buttons: 'below' },
];

const { site, browser, work } = setUp({ name: 'layout', extra: (work) => ({ '/t/': work }) });
// A browser for each device pixel ratio, on a screen of that ratio: with
// the viewport's ratio alone Chromium lays out in CSS pixels, and draws any
// box of a fractional size between device pixels.
const browsers = new Map();
function browserAt(dpr) {
  if (dpr === 1) return browser;
  if (!browsers.has(dpr)) browsers.set(dpr, launch(['--force-device-scale-factor=' + dpr]));
  return browsers.get(dpr);
}

async function open(query, screen) {
  return openPage(await browserAt(screen ? screen.deviceScaleFactor : 1), site.url + '?' + query, async (page) => {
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
    const buttons = [
      ...document.querySelectorAll('#controls button, #controls input, #controls select, ' + '#touch button'),
    ]
      .filter((e) => e.checkVisibility())
      .map((e) => {
        const r = box(e);
        const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return {
          what: e.id || e.dataset.code || e.textContent,
          touch: !!e.closest('#touch'),
          ...r,
          tappable: !!hit && (hit === e || e.contains(hit)),
        };
      });
    return {
      width: innerWidth,
      height: innerHeight,
      dpr: devicePixelRatio,
      layout: document.body.dataset.layout,
      scrollWidth: document.documentElement.scrollWidth,
      scrollHeight: document.documentElement.scrollHeight,
      canvas: box(canvas),
      stage: box(document.getElementById('stage')),
      buttons,
      companion: document.getElementById('companion').checkVisibility()
        ? box(document.getElementById('companion'))
        : null,
      backing: canvas.width + 'x' + canvas.height,
      smooth: getComputedStyle(canvas).imageRendering === 'auto',
    };
  });
}

function inView(m, r, what) {
  const e = 0.01;
  assert.ok(
    r.left >= -e && r.top >= -e && r.right <= m.width + e && r.bottom <= m.height + e,
    what + ' is not all in the ' + m.width + 'x' + m.height + ' view: ' + JSON.stringify(r),
  );
}

// The canvas's pixels as the screen shows them: each one `scale` by `scale`
// device pixels of its colour, the page's black around them.
async function assertEven(page, m, scale, label) {
  const shot = await page.screenshot({ encoding: 'base64' });
  const wrong = await page.evaluate(
    async (png, m, s) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const picture = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const c = new OffscreenCanvas(picture.width, picture.height).getContext('2d');
      c.drawImage(picture, 0, 0);
      const screen = c.getImageData(0, 0, picture.width, picture.height);
      const game = window.zoqLayout.frame.getContext('2d').getImageData(0, 0, 640, 400).data;
      const left = m.canvas.left * m.dpr,
        top = m.canvas.top * m.dpr;
      if (Math.abs(left - Math.round(left)) > 0.05 || Math.abs(top - Math.round(top)) > 0.05) {
        return ['the canvas is not on whole device pixels: ' + left + ', ' + top];
      }
      const x0 = Math.round(left),
        y0 = Math.round(top),
        out = [];
      const at = (x, y) => {
        const i = (y * screen.width + x) * 4;
        return Array.from(screen.data.subarray(i, i + 3));
      };
      for (let y = y0 - 1; y <= y0 + 400 * s && out.length < 5; y++) {
        for (let x = x0 - 1; x <= x0 + 640 * s && out.length < 5; x++) {
          const outside = x < x0 || y < y0 || x >= x0 + 640 * s || y >= y0 + 400 * s;
          const g = (Math.floor((y - y0) / s) * 640 + Math.floor((x - x0) / s)) * 4;
          const want = outside ? [0, 0, 0] : [game[g], game[g + 1], game[g + 2]];
          if (at(x, y).join() !== want.join()) out.push(x + ',' + y + ': ' + at(x, y) + ' for ' + want);
        }
      }
      return out;
    },
    shot,
    m,
    scale,
  );
  assert.deepStrictEqual(wrong, [], label + ': the canvas on the screen');
}

// The canvas whole at `scale` device pixels per pixel, or filling the
// stage ('fill'); every button on screen and tappable, under the canvas or
// beside it; nothing to scroll; under it, no gap but the page's 8 px.
function assertFits(m, screen, label) {
  inView(m, m.canvas, label + ': the canvas');
  const w = m.canvas.right - m.canvas.left,
    h = m.canvas.bottom - m.canvas.top;
  if (screen.scale === 'fill') {
    // As wide or as tall as the stage, in proportion, on whole device
    // pixels; as wide as the view when the buttons are under it.
    const px = 1 / m.dpr + 0.01;
    assert.ok(Math.abs(w * 400 - h * 640) < 640 * px, label + ': ' + JSON.stringify(m.canvas));
    assert.ok(
      Math.abs(w - (m.stage.right - m.stage.left)) < px || Math.abs(h - (m.stage.bottom - m.stage.top)) < px,
      label + ': the canvas does not fill the stage ' + JSON.stringify(m.stage),
    );
    if (screen.buttons === 'below' && screen.row >= 9 && m.height > m.width) {
      assert.ok(Math.abs(w - m.width) < px, label + ': not the whole width: ' + w);
    }
    // The frame scaled by the whole number just above into the canvas.
    const k = Math.max(1, Math.ceil(Math.max(w / 640, h / 400) * m.dpr - 1e-3));
    assert.strictEqual(m.backing, 640 * k + 'x' + 400 * k, label + ": the canvas's pixels");
    assert.ok(m.smooth, label + ': scaled down smoothly');
  } else {
    assert.ok(
      Math.abs(w * m.dpr - 640 * screen.scale) < 0.5 && Math.abs(h * m.dpr - 400 * screen.scale) < 0.5,
      label + ': the canvas is not ' + screen.scale + ' device pixels a pixel: ' + JSON.stringify(m.canvas),
    );
    assert.strictEqual(m.backing, '640x400', label + ": the canvas's pixels");
  }
  if (screen.row) {
    assert.ok((h * 16) / 400 >= screen.row, label + ': a text row ' + (h * 16) / 400 + ' CSS px tall');
  }
  assert.ok(
    m.scrollWidth <= m.width && m.scrollHeight <= m.height,
    label + ': the page scrolls (' + m.scrollWidth + 'x' + m.scrollHeight + ')',
  );
  assert.ok(m.buttons.length >= 6, label + ': the buttons');
  assert.strictEqual(
    m.buttons.some((b) => b.touch),
    !!screen.hasTouch,
    label + ': the touch buttons',
  );
  for (const b of m.buttons) {
    inView(m, b, label + ': ' + b.what);
    assert.ok(b.tappable, label + ': ' + b.what + ' is covered');
    if (screen.buttons === 'below') {
      assert.ok(b.top >= m.canvas.bottom, label + ': ' + b.what + ' is not under the canvas');
    } else if (b.touch) {
      assert.ok(b.right <= m.canvas.left || b.left >= m.canvas.right, label + ': ' + b.what + ' is not beside it');
    }
  }
  if (screen.buttons === 'below') {
    const under = Math.min(...m.buttons.map((b) => b.top), m.companion ? m.companion.top : Infinity) - m.canvas.bottom;
    assert.ok(under < 8 + 10, label + ': a gap of ' + under + ' px under the canvas');
  }
}

// Sharp-bilinear: every pixel of the frame a block of prescale by prescale
// canvas pixels of its colour.
async function assertPrescaled(page, label) {
  const wrong = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const k = c.width / 640,
      got = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const game = window.zoqLayout.frame.getContext('2d').getImageData(0, 0, 640, 400).data;
    const out = [];
    for (let y = 0; y < c.height && out.length < 5; y++) {
      for (let x = 0; x < c.width && out.length < 5; x++) {
        const i = (y * c.width + x) * 4,
          g = (Math.floor(y / k) * 640 + Math.floor(x / k)) * 4;
        if (got[i] !== game[g] || got[i + 1] !== game[g + 1] || got[i + 2] !== game[g + 2]) {
          out.push(x + ',' + y);
        }
      }
    }
    return out;
  });
  assert.deepStrictEqual(wrong, [], label + ': the canvas is not the frame scaled whole');
}

test('on phones, tablets and desktops the picture fills the space, sharp, every button on screen', async () => {
  for (const screen of SCREENS) {
    const page = await open('q=sample-mini.txt&mute=1', screen);
    await untilScreen(page, 'Ｅnd Programe');
    const m = await measure(page);
    assertFits(m, screen, screen.name);
    if (screen.scale !== 'fill') await assertEven(page, m, screen.scale, screen.name);
    else await assertPrescaled(page, screen.name);
    // More buttons, as other parts of the page add: they wrap, the canvas
    // makes room (under it, where the column beside it has none).
    await page.evaluate(() => {
      for (const name of ['?', 'pause', 'keys', 'record']) {
        const b = document.createElement('button');
        b.textContent = name;
        document.getElementById('controls').append(b);
      }
    });
    const more = await measure(page);
    let scale = screen.scale;
    // Whole where that fills 90 % of the smaller stage, else filling it.
    const across = ((more.canvas.right - more.canvas.left) * more.dpr) / 640;
    if (more.backing === '640x400' && Math.abs(across - Math.round(across)) < 0.01) {
      scale = Math.round(across);
      assert.ok(
        scale >= 1 && (screen.scale === 'fill' || scale <= screen.scale),
        screen.name + ': ' + scale + ' device pixels a pixel',
      );
    } else {
      scale = 'fill';
    }
    assertFits(more, { ...screen, scale, row: 0, buttons: more.layout }, screen.name + ', more buttons');
    await done(page);
  }
});

test('pixel-exact: a whole number of device pixels per pixel, kept for the next visit', async () => {
  for (const [screen, scale] of [
    [SCREENS[0], 1],
    [SCREENS[4], 2],
  ]) {
    const page = await open('q=sample-mini.txt&mute=1', screen);
    await untilScreen(page, 'Ｅnd Programe');
    if (screen.hasTouch) await page.click('#more');
    await page.click('#exact');
    const m = await measure(page);
    assertFits(m, { ...screen, scale, row: 0 }, screen.name + ', pixel-exact');
    await assertEven(page, m, scale, screen.name + ', pixel-exact');
    await page.reload();
    await untilScreen(page, 'Ｅnd Programe');
    assert.strictEqual(await page.$eval('#exact', (e) => e.checked), true, screen.name + ': kept');
    if (screen.hasTouch) await page.click('#more');
    await page.click('#exact');
    assertFits(await measure(page), screen, screen.name + ', pixel-exact off');
    await done(page);
  }
});

test('the menu\'s touch buttons make a cross around "choose"', async () => {
  const page = await open('q=sample-mini.txt&mute=1', SCREENS[0]);
  const at = await page.evaluate(() =>
    Object.fromEntries(
      [...document.querySelectorAll('#touch .menu button')].map((b) => {
        const r = b.getBoundingClientRect();
        return [b.dataset.code, { x: r.left + r.width / 2, y: r.top + r.height / 2 }];
      }),
    ),
  );
  const { ArrowUp: up, ArrowDown: down, ArrowLeft: left, ArrowRight: right, Enter: mid } = at;
  for (const [b, name] of [
    [up, 'up'],
    [down, 'down'],
  ])
    assert.ok(Math.abs(b.x - mid.x) < 1, name);
  for (const [b, name] of [
    [left, 'left'],
    [right, 'right'],
  ])
    assert.ok(Math.abs(b.y - mid.y) < 1, name);
  assert.ok(up.y < mid.y && mid.y < down.y && left.x < mid.x && mid.x < right.x, JSON.stringify(at));
  await done(page);
});

test('full screen takes the whole page, its buttons with it', async () => {
  for (const screen of [SCREENS[0], SCREENS[1], SCREENS[4]]) {
    const page = await open('q=sample-mini.txt&mute=1', screen);
    await untilScreen(page, 'Ｅnd Programe');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement, { timeout: 5000 });
    assert.ok(
      await page.evaluate(() =>
        ['canvas', 'controls', 'touch', 'start'].every((id) =>
          document.fullscreenElement.contains(document.getElementById(id)),
        ),
      ),
      screen.name,
    );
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

test("the first view, the file input and zoq-check's report fit the width", async () => {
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
  const broken = await page.$eval(selector, (panel) =>
    [...panel.querySelectorAll('kbd, button')]
      .filter((e) => {
        if (!e.checkVisibility()) return false;
        if (e.tagName === 'KBD') return e.getClientRects().length > 1;
        // A button's text on more than one line (a finger's button is taller).
        const text = document.createRange();
        text.selectNodeContents(e);
        return new Set([...text.getClientRects()].map((r) => Math.round(r.top))).size > 1;
      })
      .map((e) => e.textContent),
  );
  assert.deepStrictEqual(broken, [], label + ': broken over two lines');
}

test('on phones the keys, the change of keys, the offer to resume and what went wrong fit the width', async () => {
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
    await bad.waitForFunction(() => document.getElementById('problem').checkVisibility(), { timeout: 15000 });
    await assertWithinWidth(bad, '#problem', screen.name + ': what went wrong');
    await done(bad);
  }
});

test('what went wrong shows on the page with what to do', async () => {
  fs.writeFileSync(path.join(work, 'bad-key.txt'), 'press <b>Q</b>\n');
  const cases = [
    {
      query: 'q=sample-mini.txt&mute=1&start=abc',
      says: ['--start-time', 'start= in the address', 'seconds since 1970'],
    },
    {
      query: 'q=sample-mini.txt&mute=1&script=t/no-such-script.txt',
      says: ['script=t/no-such-script.txt: 404', 'names a key script on this site'],
    },
    { query: 'q=sample-mini.txt&mute=1&script=t/bad-key.txt', says: ['script:1: ', 'names a key script on this site'] },
    { url: 'file://' + path.join(SITE, 'index.html'), says: ['opened as a file', 'scripts/web.sh'] },
  ];
  for (const c of cases) {
    const page = c.url
      ? await openPage(await browserAt(3), c.url, (p) => p.setViewport(SCREENS[0]))
      : await open(c.query, SCREENS[0]);
    await page.waitForFunction(() => document.getElementById('problem').checkVisibility(), { timeout: 15000 });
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
  for (const c of [
    { query: 'mute=1', click: '#bundled button[data-q="sample-mini.txt"]' },
    { query: 'q=sample-mini.txt&mute=1' },
  ]) {
    let release;
    const held = new Promise((r) => {
      release = r;
    });
    const phone = await browserAt(SCREENS[0].deviceScaleFactor);
    const page = await openPage(
      phone,
      site.url + '?' + c.query,
      async (p) => {
        await p.setViewport(SCREENS[0]);
        // The page's own requests, not the offline cache's.
        await p.setBypassServiceWorker(true);
        await p.setRequestInterception(true);
        p.on('request', async (req) => {
          if (new URL(req.url()).pathname.endsWith('.wasm')) await held;
          req.continue();
        });
      },
      { waitUntil: 'domcontentloaded' },
    );
    const seen = () =>
      page.evaluate(() => ['start', 'loading'].filter((id) => document.getElementById(id).checkVisibility()));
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
    names = fs
      .readdirSync(dir)
      .filter((n) => n.endsWith('.png'))
      .sort();
    if (names.length === 3) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  const to = new Date();
  const two = (...v) => v.map((n) => String(n).padStart(2, '0')).join('');
  const stamp = (t) =>
    'zoq-' +
    t.getFullYear() +
    two(t.getMonth() + 1, t.getDate()) +
    '-' +
    two(t.getHours(), t.getMinutes(), t.getSeconds());
  assert.strictEqual(names.length, 3, 'saved: ' + names);
  for (const n of names) {
    const m = /^(zoq-\d{8}-\d{6})(-[23])?\.png$/.exec(n);
    assert.ok(m, n);
    assert.ok(m[1] >= stamp(new Date(from - 1000)) && m[1] <= stamp(to), n + ' is not of ' + from + '..' + to);
  }
  if (new Set(names.map((n) => n.slice(0, 19))).size === 1) {
    assert.deepStrictEqual(
      names.map((n) => n.slice(19)),
      ['-2.png', '-3.png', '.png'],
    );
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
    const want = window.zoqLayout.frame.getContext('2d').getImageData(0, 0, 640, 400).data;
    return got.every((v, i) => v === want[i]);
  }, Array.from(png));
  assert.ok(same, 'the PNG is not the canvas');
  await done(page);
});

// Each visible control in `selector` narrower or lower than a finger's 44
// CSS px (a box or slider counts with its label), or with text under 14 px.
function tooSmall(page, selector) {
  return page.$eval(selector, (root) =>
    [...root.querySelectorAll('button, select, input, a')]
      .filter((e) => e.checkVisibility())
      .map((e) => {
        const target = e.tagName === 'INPUT' && e.closest('label') ? e.closest('label') : e;
        const r = target.getBoundingClientRect(),
          font = parseFloat(getComputedStyle(target).fontSize);
        return { what: e.id || e.dataset.code || e.textContent.trim() || e.tagName, w: r.width, h: r.height, font };
      })
      .filter((c) => c.w < 43.9 || c.h < 43.9 || c.font < 14),
  );
}

test('on touch screens every control is at least 44 px square, its text at least 14 px', async () => {
  for (const screen of SCREENS.filter((s) => s.hasTouch && s.width >= 360)) {
    const page = await open('mute=1', screen);
    await page.waitForFunction(() => document.getElementById('start').checkVisibility());
    assert.deepStrictEqual(await tooSmall(page, '#start'), [], screen.name + ': the first view');
    await page.click('#bundled button[data-q="sample-mini.txt"]');
    await untilScreen(page, 'Ｅnd Programe');
    for (const part of ['#controls', '#touch']) {
      assert.deepStrictEqual(await tooSmall(page, part), [], screen.name + ': ' + part);
    }
    // On its side, "more" opens over the picture: its settings as big, all
    // of them in view, the picture as it was.
    if (screen.buttons === 'beside') {
      const closed = await measure(page);
      await page.tap('#more');
      const opened = await measure(page);
      assert.deepStrictEqual(await tooSmall(page, '#controls'), [], screen.name + ': #controls, more');
      assert.ok(opened.buttons.length > closed.buttons.length, screen.name + ': more');
      for (const b of opened.buttons) inView(opened, b, screen.name + ', more: ' + b.what);
      assert.ok(
        opened.scrollWidth <= opened.width && opened.scrollHeight <= opened.height,
        screen.name + ', more: scrolls',
      );
      assert.deepStrictEqual(opened.canvas, closed.canvas, screen.name + ', more');
      await page.tap('#more');
    }
    // No label cut short: the text fits its key.
    const cut = await page.$$eval('#touch button', (bs) =>
      bs.filter((b) => b.scrollWidth > b.clientWidth).map((b) => b.textContent),
    );
    assert.deepStrictEqual(cut, [], screen.name + ': cut short');
    await page.click('#help');
    assert.deepStrictEqual(await tooSmall(page, '#keys'), [], screen.name + ': the keys');
    await done(page);
  }
});

test('the keys panel: its buttons in view, a tap outside takes it away and nothing else', async () => {
  for (const screen of [SCREENS[0], SCREENS[6], SCREENS[1]]) {
    const page = await open('q=sample-mini.txt&mute=1', screen);
    await untilScreen(page, 'Ｅnd Programe');
    await page.tap('#help');
    const seen = await page.evaluate(() => {
      const panel = document.getElementById('keys').getBoundingClientRect();
      return ['keys-change', 'keys-close'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return r.top >= panel.top && r.bottom <= panel.bottom + 0.5 && hit === document.getElementById(id);
      });
    });
    assert.deepStrictEqual(seen, [true, true], screen.name + ": the panel's buttons in view");
    // A tap on a touch key, on full screen, on mute: the panel goes, the key is not
    // pressed, the page stays as it was.
    const muted = await page.$eval('#mute', (e) => e.checked);
    for (const under of ['#touch [data-code=ArrowUp]', '#fullscreen', '#mute']) {
      if (!(await page.$eval('#keys', (e) => !e.hidden))) await page.tap('#help');
      const box = await (await page.$(under)).boundingBox();
      await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
      const got = await page.evaluate(() => ({
        open: !document.getElementById('keys').hidden,
        held: !!document.querySelector('#touch .held'),
      }));
      await page.touchscreen.touchEnd();
      await new Promise((r) => setTimeout(r, 100));
      assert.deepStrictEqual(got, { open: false, held: false }, screen.name + ': a tap on ' + under);
      assert.strictEqual(await page.evaluate(() => !!document.fullscreenElement), false, under);
      assert.strictEqual(await page.$eval('#mute', (e) => e.checked), muted, under);
    }
    await done(page);
  }
});

test('a quiz from a link: its title or first question, how many, a big Play; the findings folded unless an error', async () => {
  const zlib = require('zlib');
  const link = (file, title) =>
    '#quiz=' +
    zlib.deflateRawSync(fs.readFileSync(path.join(SOURCE, file))).toString('base64url') +
    (title === undefined ? '' : '&title=' + encodeURIComponent(title));
  const cases = [
    {
      hash: link('assets/sample-en.txt', 'Odds and ends, 5th grade'),
      title: 'Odds and ends, 5th grade',
      about: '35 questions · The first question: Which planet is known as the Red Planet?',
    },
    { hash: link('tests/e2e/fixtures/koto-sjis.txt'), title: '箏の弦は何本？', about: '1 question' },
    // Nothing of a title steers the page: control and bidi characters out.
    {
      hash: link('assets/sample-mini.txt', 'A\u202e<b>b</b>\u0007\nc'),
      title: 'A <b>b</b> c',
      about: '5 questions · The first question: １たす１はいくつ？',
    },
    {
      hash: link('tests/fixtures/malformed/count-0.txt', 'Broken'),
      title: 'This quiz from a link has errors',
      about: null,
      open: true,
    },
  ];
  for (const screen of [SCREENS[0], SCREENS[4]]) {
    for (const c of cases) {
      const page = await openPage(await browserAt(screen.deviceScaleFactor), site.url + '?mute=1' + c.hash, (p) =>
        p.setViewport(screen),
      );
      await page.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
      const got = await page.evaluate(() => {
        const $ = (id) => document.getElementById(id);
        const play = $('play-anyway').getBoundingClientRect();
        return {
          title: $('check-title').textContent,
          about: $('check-about').hidden ? null : $('check-about').textContent,
          open: $('check-details').open,
          report: $('check-output').checkVisibility(),
          play: $('play-anyway').textContent,
          tall: play.height,
          wide: play.width,
        };
      });
      const label = screen.name + ': ' + c.title;
      assert.strictEqual(got.title, c.title, label);
      assert.strictEqual(got.about, c.about, label);
      assert.strictEqual(got.open, !!c.open, label + ': the findings');
      assert.strictEqual(got.report, !!c.open, label + ': the findings shown');
      assert.strictEqual(got.play, c.open ? 'Play it anyway' : 'Play', label);
      if (!c.open) assert.ok(got.tall >= 48 && got.wide >= 120, label + ': a big Play ' + JSON.stringify(got));
      await assertWithinWidth(page, '#check', label);
      if (c === cases[0]) {
        await page.click('#play-anyway');
        await untilScreen(page, 'Ｅnd Programe');
      }
      await done(page);
    }
  }
});

test('the text view shows the question and choices the picture shows; a tap on a choice presses its key', async () => {
  const zlib = require('zlib');
  const long = 'Q'.repeat(64) + ' long end?';
  const files = {
    'sample-mini.txt': fs.readFileSync(path.join(SOURCE, 'assets/sample-mini.txt')),
    'sample-en.txt': fs.readFileSync(path.join(SOURCE, 'assets/sample-en.txt')),
    'koto-sjis.txt': fs.readFileSync(path.join(SOURCE, 'tests/e2e/fixtures/koto-sjis.txt')),
    // A question that runs on into the next row, a choice up to column 80.
    'row-80.txt': Buffer.from('Row 80\nA:1,\n@:' + long + ',1,0,' + 'c'.repeat(54) + ',b,a;\n'),
  };
  // Each file's records: the question and its three choices.
  const records = (bytes) => {
    const sjis = bytes.includes(Buffer.from('Shift-JIS'));
    const text = new TextDecoder(sjis ? 'shift_jis' : 'utf-8').decode(bytes);
    return [...text.matchAll(/@:([^,]*),\d,\d,([^,]*),([^,]*),([^;]*);/g)].map((m) => m.slice(1));
  };
  for (const screen of [SCREENS[0], SCREENS[6], SCREENS[2]]) {
    for (const [name, bytes] of Object.entries(files)) {
      const page = await openPage(
        await browserAt(screen.deviceScaleFactor),
        site.url + '?mute=1#quiz=' + zlib.deflateRawSync(bytes).toString('base64url'),
        (p) => p.setViewport(screen),
      );
      await page.evaluate(() => localStorage.clear());
      await page.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
      await page.click('#play-anyway');
      await untilScreen(page, 'Ｅnd Programe');
      await new Promise((r) => setTimeout(r, 100));
      await page.keyboard.press('Enter', { delay: 80 });
      await untilScreen(page, '残り');
      await new Promise((r) => setTimeout(r, 300));
      const got = await page.evaluate(() => ({
        shown: document.getElementById('companion').checkVisibility(),
        question: document.getElementById('companion-question').textContent,
        choices: [...document.querySelectorAll('#companion .choices .says')].map((e) => e.textContent),
        rows: document.getElementById('screen').textContent.split('\n'),
        said: document.getElementById('screen-said').textContent,
      }));
      const label = screen.name + ', ' + name;
      assert.ok(got.shown, label + ': the text view is on');
      const record = records(bytes).find((r) => r[0] === got.question);
      assert.ok(record, label + ': "' + got.question + '" is no question of the file');
      assert.deepStrictEqual([...got.choices].sort(), record.slice(1).sort(), label + ': the choices');
      // In the picture's order: choice n on the picture's line n.
      got.choices.forEach((c, i) => {
        const line = got.rows[13 + 2 * i] + (c.length > 40 ? got.rows[14 + 2 * i] : '');
        assert.ok(line.includes(c.slice(0, 40)), label + ': choice ' + (i + 1) + ' ' + c + ' not on ' + line);
      });
      assert.doesNotMatch(got.said, /ﾛ/, label + ': the frames read aloud');
      assert.ok(got.said.includes(got.rows[6].trim()), label + ': the mirror for screen readers');
      if (name === 'sample-mini.txt') {
        // A tap on choice 2 is player 1's second line, as its key.
        const box = await (await page.$('#companion .choices button:nth-child(2)')).boundingBox();
        await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        await page.waitForFunction(
          () =>
            Object.keys(localStorage).some(
              (k) => k.startsWith('zoq.record.') && /^up X$/m.test(localStorage.getItem(k)),
            ),
          { timeout: 5000 },
        );
        const rec = await page.evaluate(
          () => Object.entries(localStorage).find(([k]) => k.startsWith('zoq.record.'))[1],
        );
        assert.deepStrictEqual(
          rec.split('\n').filter((l) => /^(down|up) /.test(l)),
          ['down RETURN', 'up RETURN', 'down X', 'up X'],
          label,
        );
        assert.strictEqual(await page.$eval('#companion .p2', (e) => e.hidden), true, label + ': one player');
      }
      await page.evaluate(() => localStorage.clear());
      await done(page);
    }
  }
  // The two-player game: player 2's row of three as well, pressing player 2's keys.
  const page = await open('q=sample-mini.txt&mute=1', SCREENS[0]);
  await untilScreen(page, 'Ｅnd Programe');
  await new Promise((r) => setTimeout(r, 100));
  await page.keyboard.press('ArrowDown', { delay: 80 });
  await page.keyboard.press('Enter', { delay: 80 });
  await untilScreen(page, '残り');
  await page.waitForSelector('#companion .p2:not([hidden])', { timeout: 5000 });
  const box = await (await page.$('#companion .p2 button:nth-child(3)')).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => Object.values(localStorage).some((v) => /^up KP3$/m.test(v)), { timeout: 5000 });
  await page.evaluate(() => localStorage.clear());
  await done(page);
});

test("the text view's time bar follows a longer clock: its whole is the clock=20 of the address", async () => {
  const page = await open('q=sample-mini.txt&mute=1&clock=20', SCREENS[0]);
  await page.evaluate(() => {
    const box = document.getElementById('text-view');
    box.checked = true;
    box.dispatchEvent(new Event('change'));
  });
  await untilScreen(page, 'Ｅnd Programe');
  await new Promise((r) => setTimeout(r, 100));
  await page.keyboard.press('Enter', { delay: 80 });
  await untilScreen(page, '残り');
  const bar = () =>
    page.$eval('#companion .time', (e) => [+e.getAttribute('aria-valuenow'), +e.getAttribute('aria-valuemax')]);
  await page.waitForFunction(() => +document.querySelector('#companion .time').getAttribute('aria-valuemax') > 0, {
    timeout: 5000,
  });
  assert.strictEqual((await bar())[1], 20);
  // Two seconds a block: 18 or 16 left some 3 s in, never the 10 s clock's 7.
  await new Promise((r) => setTimeout(r, 3000));
  const [now] = await bar();
  assert.ok(now % 2 === 0 && now >= 14 && now <= 18, 'seconds left ' + now);
  await page.evaluate(() => localStorage.clear());
  await done(page);
});

// The panel of a game on two devices, as each player sees it on a phone:
// the choice, player 1's invite and player 2's answer code, all within the
// width, every control a finger's size, no button broken over two lines.
test('on phones the panel of a game on two devices fits, in each of its views', async () => {
  const fits = async (page, label) => {
    await assertWithinWidth(page, '#net', label);
    assert.deepStrictEqual(await tooSmall(page, '#net'), [], label);
    await assertWhole(page, '#net', label);
  };
  for (const screen of SCREENS.filter((s) => s.hasTouch && s.width >= 360)) {
    const host = await open('mute=1', screen);
    await host.click('#net-open');
    await host.waitForFunction(() => document.getElementById('net-choose').checkVisibility());
    await host.$eval('#net details', (d) => {
      d.open = true;
    });
    await fits(host, screen.name + ': the choice');
    await host.click('#net-invite');
    await host.waitForFunction(() => !document.getElementById('net-qr').hidden, { timeout: 30000 });
    await fits(host, screen.name + ': the invite');
    const guest = await openPage(
      await browserAt(screen.deviceScaleFactor),
      await host.$eval('#net-link', (e) => e.value),
      (p) => p.setViewport(screen),
    );
    await guest.waitForFunction(() => !document.getElementById('net-reply-qr').hidden, { timeout: 30000 });
    await fits(guest, screen.name + ': the answer code');
    await done(guest);
    await done(host);
  }
});
