// The page's first screens come with the font less its kanji, the whole
// font after the first frame. Held back on the wire, the whole font keeps
// no screen from coming up; a question with rare kanji opened at once waits
// for it and then shows exactly as the native build draws it; a whole font
// that cannot be fetched ends the run and says so, nothing drawn without it.
// ZOQ_SITE: the site folder; ZOQ_NATIVE: the native zoq.
'use strict';
const assert = require('node:assert');
const { test, before } = require('node:test');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setUp, untilScreen, openPage, done, choose } = require('./harness.js');
const { readPng } = require('./png.js');

const SOURCE = path.resolve(__dirname, '../..');
const START = '1000000';
// Kanji of the second JIS level, in the question and a choice.
const QUESTION = '「躑躅」は何と読む？';
// The title, on the menu, has none.
const RARE = 'zoq なんどく\nA:1,\n@:' + QUESTION + ',1,0,つつじ,龠,薔薇;\n';
const SCRIPT = 'until Ｅnd Programe\nwait 100\npress RETURN\nuntil 躑躅\nwait 300\nsnap rare\nwait 1000\n';

const { site, browser, work } = setUp({ name: 'font', extra: (work) => ({ '/t/': work }) });
before(() => {
  fs.writeFileSync(path.join(work, 'rare.txt'), RARE);
  fs.writeFileSync(path.join(work, 'script.txt'), SCRIPT);
});

// The page with the whole font's requests held until release(), or
// answered with fail when given; the player opens rare.txt at once.
async function openHeld(fail) {
  const held = [];
  const page = await openPage(browser, site.url + '?mute=1&start=' + START + '&script=t/script.txt', async (p) => {
    // The page's own requests, not the offline cache's.
    await p.setBypassServiceWorker(true);
    await p.setRequestInterception(true);
    p.on('request', (r) => {
      if (!r.url().endsWith('/data/font.zqf')) r.continue();
      else if (fail) r.respond({ status: fail });
      else held.push(r);
    });
  });
  page.release = () => held.splice(0).forEach((r) => r.continue());
  await choose(page, 'rare.txt', Buffer.from(RARE, 'utf8'));
  return page;
}

async function untilKanji(page) {
  await page.waitForFunction(() => /[\u4E00-\u9FFF]/.test(document.getElementById('screen').textContent), {
    timeout: 15000,
    polling: 20,
  });
}

test('a question with rare kanji waits for the whole font and shows as the native build draws it', async () => {
  const want = path.join(work, 'native');
  const r = spawnSync(
    process.env.ZOQ_NATIVE,
    [
      '--headless',
      '--script',
      path.join(work, 'script.txt'),
      '--snapshots',
      want,
      '--start-time',
      START,
      '--data-dir',
      path.join(SOURCE, 'assets'),
      path.join(work, 'rare.txt'),
    ],
    { encoding: 'utf8' },
  );
  assert.ok(r.status === 0 || r.status === 4, r.stderr);

  const page = await openHeld(null);
  await untilScreen(page, 'Ｅnd Programe', 15000);
  // The text mirror is a frame ahead of the canvas: the first frame with a
  // kanji waits there.
  await untilKanji(page);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.strictEqual(
    await page.evaluate(() => window.zoqPage.snaps.rare),
    undefined,
    'the question was drawn before its glyphs came',
  );
  page.release();
  await page.waitForFunction(() => window.zoqPage.snaps.rare, { timeout: 15000 });
  const got = await page.evaluate(() => {
    const s = window.zoqPage.snaps.rare;
    return { text: s.text, canvas: Array.from(s.canvas) };
  });
  assert.strictEqual(got.text, fs.readFileSync(path.join(want, 'rare.txt'), 'utf8'));
  const png = readPng(path.join(want, 'rare.png'));
  let differ = 0;
  for (let i = 0, o = 0; i < png.rgb.length; i += 3, o += 4) {
    if (got.canvas[o] !== png.rgb[i] || got.canvas[o + 1] !== png.rgb[i + 1] || got.canvas[o + 2] !== png.rgb[i + 2])
      differ++;
  }
  assert.strictEqual(differ, 0, 'pixels differ from the native snapshot');
  await done(page);
});

test('a whole font that cannot be fetched ends the run when a screen needs it, and says why', async () => {
  const page = await openHeld(404);
  await untilScreen(page, 'Ｅnd Programe', 15000);
  await untilKanji(page);
  await page.waitForFunction(() => document.body.dataset.exit, { timeout: 15000 });
  assert.strictEqual(await page.evaluate(() => document.body.dataset.exit), '1');
  assert.match(await page.$eval('#problem', (e) => e.textContent), /cannot fetch font \/data\/font\.zqf/);
  assert.strictEqual(await page.evaluate(() => window.zoqPage.snaps.rare), undefined);
  await done(page);
});
