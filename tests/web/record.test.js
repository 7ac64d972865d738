// The record of a game on the page: kept in the browser's storage as the
// game goes, offered after a reload and replayed at machine speed to the
// same question and clock, and played by the native headless host as it
// stands into the same screen. ZOQ_SITE: the site folder; ZOQ_NATIVE: the
// native zoq.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { setUp, press, untilScreen, openPage, done } = require('./harness.js');

const SOURCE = path.resolve(__dirname, '../..');
const NATIVE = process.env.ZOQ_NATIVE;
const QUESTIONS = path.join(SOURCE, 'assets/sample-mini.txt');

const { site, browser, work } = setUp({ name: 'record' });

const screen = (page) => page.$eval('#screen', (e) => e.textContent);
const records = (page) =>
  page.evaluate(() =>
    Object.keys(localStorage)
      .filter((k) => k.startsWith('zoq.record.'))
      .map((k) => [k, localStorage.getItem(k)]),
  );
// The page as a hidden tab: the machine stands still.
async function hide(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await new Promise((r) => setTimeout(r, 300));
}

test('a reload mid-question resumes on the same question with the same clock', async () => {
  const page = await openPage(browser, site.url + '?q=sample-mini.txt&mute=1');
  await untilScreen(page, 'Ｅnd Programe');
  await press(page, 'Enter');
  await untilScreen(page, '残り');
  await new Promise((r) => setTimeout(r, 1300));
  await press(page, 'ArrowDown'); // a key the question does not take
  await hide(page);
  const left = await screen(page);
  const kept = await records(page);
  assert.strictEqual(kept.length, 1);
  const [key, record] = kept[0];
  // Kept under the file's bytes, the same as the record's own line says.
  assert.ok(record.includes('(' + key.slice('zoq.record.'.length) + ')'), record);
  assert.match(record, /^down RETURN$/m);
  assert.match(record, /^up DOWN$/m);

  await page.reload();
  await page.waitForSelector('#resume:not([hidden])', { timeout: 30000 });
  await untilScreen(page, 'Ｅnd Programe'); // the fresh game runs behind the offer
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  });
  await page.click('#resume-game');
  await untilScreen(page, '残り');
  await new Promise((r) => setTimeout(r, 300));
  assert.strictEqual(await screen(page), left);
  assert.strictEqual(await page.$eval('#resume', (e) => e.hidden), true);

  // The native headless host plays the page's record into the same screen.
  const file = path.join(work, 'page-record.txt');
  fs.writeFileSync(file, (await records(page))[0][1] + 'snap end\n');
  const r = spawnSync(
    NATIVE,
    ['--headless', '--script', file, '--snapshots', work, '--data-dir', path.join(SOURCE, 'assets'), QUESTIONS],
    { encoding: 'utf8' },
  );
  assert.strictEqual(r.status, 4, r.stderr);
  assert.strictEqual(fs.readFileSync(path.join(work, 'end.txt'), 'utf8'), left);
  await done(page);
});

test("a resumed game plays in its record's language, and the language menu says so", async () => {
  const page = await openPage(browser, site.url + '?q=sample-mini.txt&mute=1&lang=en');
  await untilScreen(page, 'End Program');
  await press(page, 'Enter');
  await page.waitForFunction(() =>
    Object.keys(localStorage).some(
      (k) =>
        k.startsWith('zoq.record.') &&
        /^lang en$/m.test(localStorage.getItem(k)) &&
        /^down RETURN$/m.test(localStorage.getItem(k)),
    ),
  );
  await hide(page);
  await page.goto(site.url + '?q=sample-mini.txt&mute=1&lang=ja');
  await page.waitForSelector('#resume:not([hidden])', { timeout: 30000 });
  await page.click('#resume-game');
  await page.waitForFunction(() => document.getElementById('resume').hidden);
  assert.strictEqual(await page.$eval('#lang', (e) => e.value), 'en');
  await done(page);
});

test("a game played to its end leaves no record; a fresh game's first key replaces one", async () => {
  const page = await openPage(browser, site.url + '?q=sample-mini.txt&mute=1');
  await untilScreen(page, 'Ｅnd Programe');
  await press(page, 'Enter');
  await untilScreen(page, '残り');
  await page.reload();
  await page.waitForSelector('#resume:not([hidden])', { timeout: 30000 });
  await untilScreen(page, 'Ｅnd Programe');
  const before = (await records(page))[0][1];
  // A key in the fresh game starts afresh: the offer goes, the old record with it.
  await press(page, 'ArrowDown');
  await page.waitForSelector('#resume', { hidden: true });
  const now = (await records(page))[0][1];
  assert.notStrictEqual(now, before);
  assert.match(now, /^down DOWN$/m);
  assert.doesNotMatch(now, /^down RETURN$/m);
  await press(page, 'ArrowUp');
  await press(page, 'Escape');
  await page.waitForFunction(() => document.body.dataset.exit === '0', { timeout: 30000 });
  assert.deepStrictEqual(await records(page), []);
  await page.reload();
  await untilScreen(page, 'Ｅnd Programe');
  assert.strictEqual(await page.$('#resume:not([hidden])'), null);
  await done(page);
});

// The key a file's record is kept under: FNV-1a, 64 bits, of its bytes.
function recordKey(file) {
  let h = 0xcbf29ce484222325n;
  for (const b of fs.readFileSync(file)) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return 'zoq.record.' + h.toString(16).padStart(16, '0');
}

test('a record holding what no recorder writes is removed with a note and never offered', async () => {
  const key = recordKey(QUESTIONS);
  const record =
    '# A game of zoq\nstart-time 1000000.000000000\nat 1500.000000\ndown RETURN\n' + 'at 1600.000000\nup RETURN\n';
  for (const [line, word] of [
    ['until 残り', 'until'],
    ['snap shot', 'snap'],
  ]) {
    const planted = (p) => p.evaluateOnNewDocument((k, t) => localStorage.setItem(k, t), key, record + line + '\n');
    const page = await openPage(browser, site.url + '?q=sample-mini.txt&mute=1', planted);
    await page.waitForSelector('#record-refused:not([hidden])', { timeout: 30000 });
    await untilScreen(page, 'Ｅnd Programe');
    assert.strictEqual(await page.$('#resume:not([hidden])'), null);
    assert.match(
      await page.$eval('#record-refused p', (e) => e.textContent),
      new RegExp("line 7: '" + word + "' is no part of one\\), so it was removed"),
    );
    assert.strictEqual(await page.evaluate((k) => localStorage.getItem(k), key), null);
    // The fresh game's first key, and the note goes.
    await press(page, 'ArrowDown');
    await page.waitForSelector('#record-refused', { hidden: true });
    await done(page);
  }
});

test("the first view offers the game left unfinished at once, on a bundled file and on one of the player's", async () => {
  const { choose } = require('./harness.js');
  const own = fs.readFileSync(QUESTIONS);
  for (const how of ['bundled', 'own']) {
    const page = await openPage(browser, site.url + '?mute=1');
    await page.evaluate(() => localStorage.clear());
    await page.waitForFunction(() => document.getElementById('start').checkVisibility());
    if (how === 'bundled') await page.click('#bundled button[data-q="sample-mini.txt"]');
    else await choose(page, 'my-quiz.txt', own);
    await untilScreen(page, 'Ｅnd Programe');
    await press(page, 'Enter');
    await untilScreen(page, '残り');
    await new Promise((r) => setTimeout(r, 1300));
    await hide(page);
    const left = await screen(page);
    // The first view again, with nothing in the address: the offer is there.
    await page.reload();
    await page.waitForSelector('#resume:not([hidden])', { timeout: 30000 });
    assert.strictEqual(await page.$eval('#start', (e) => e.checkVisibility()), true, how);
    assert.match(
      await page.$eval('#resume', (e) => e.textContent),
      how === 'bundled' ? /sample-mini\.txt/ : /my-quiz\.txt/,
    );
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    });
    await page.click('#resume-game');
    await untilScreen(page, '残り');
    await new Promise((r) => setTimeout(r, 300));
    assert.strictEqual(await screen(page), left, how);
    await done(page);
  }
  // "Start afresh" plays the file without asking again.
  const page = await openPage(browser, site.url + '?mute=1');
  await page.waitForSelector('#resume:not([hidden])', { timeout: 30000 });
  await page.click('#resume-afresh');
  await untilScreen(page, 'Ｅnd Programe');
  assert.strictEqual(await page.$('#resume:not([hidden])'), null);
  await page.evaluate(() => localStorage.clear());
  await done(page);
});

test('after a resume, another language asks first; a no keeps the game', async () => {
  const page = await openPage(browser, site.url + '?q=sample-mini.txt&mute=1&lang=en');
  await untilScreen(page, 'End Program');
  await press(page, 'Enter');
  await untilScreen(page, ' Time ');
  await hide(page);
  await page.reload();
  await page.waitForSelector('#resume:not([hidden])', { timeout: 30000 });
  await page.click('#resume-game');
  await untilScreen(page, ' Time ');
  const asked = [];
  page.on('dialog', (d) => {
    asked.push(d.message());
    d.dismiss();
  });
  await page.select('#lang', 'ja');
  await new Promise((r) => setTimeout(r, 300));
  assert.strictEqual(asked.length, 1, 'not asked');
  assert.strictEqual(await page.$eval('#lang', (e) => e.value), 'en');
  assert.ok((await screen(page)).includes(' Time '), 'the game was thrown away');
  await page.evaluate(() => localStorage.clear());
  await done(page);
});
