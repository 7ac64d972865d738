// The page's and the studio's own words in Japanese and in English, by the
// browser's language and by lang=: the first view, the keys panel, a
// dialog, a link's landing, buttons on a 360 px phone, the studio with a
// file and its findings (zoq-check's, as the native tool says them in that
// language). In a Japanese view no text node,
// label or title is an English string of the catalogue (words-data.js).
// ZOQ_SITE: the site folder; ZOQ_CHECK: the native zoq-check.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const zlib = require('zlib');
const { setUp, openPage, done } = require('./harness.js');

const SITE = process.env.ZOQ_SITE;
const CHECK = process.env.ZOQ_CHECK;
const SHOTS = process.env.ZOQ_SHOTS;

// The catalogue as the page has it.
const JA = (() => {
  const sandbox = { window: {} };
  vm.runInNewContext(fs.readFileSync(path.join(SITE, 'words-data.js'), 'utf8'), sandbox);
  return sandbox.window.zoqWords.ja;
})();
// The catalogue's English that its Japanese differs from, as tests on a
// text: a format's conversions stand for anything.
const ENGLISH = Object.entries(JA)
  .filter(([en, ja]) => en !== ja)
  .map(([en]) => {
    const escaped = en.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    if (/%/.test(en)) {
      const re = new RegExp('^' + escaped.replace(/%(\d+\\\$)?[sd]/g, '.*?').replace(/%%/g, '%') + '$', 's');
      return { en, is: (t) => re.test(t) };
    }
    // A sentence of the catalogue inside a longer text (a finding) counts too.
    const long = en.length >= 12 && / /.test(en);
    return { en, is: (t) => t === en || (long && t.includes(en)) };
  });
function englishIn(texts) {
  const left = [];
  for (const t of texts)
    for (const e of ENGLISH)
      if (t.split('\n').some((line) => e.is(line.trim())) || e.is(t)) left.push(t + '  (' + e.en + ')');
  return left;
}
// Every text node (shown or not), label and title of the page, whitespace
// folded, but what OTHER selects (the program's screen, the author's text).
function textsOf(page, other) {
  return page.evaluate((other) => {
    const out = [document.title];
    const skip = (n) => n.closest && n.closest(other + ', script, style, noscript');
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    for (let n = walker.currentNode; n; n = walker.nextNode()) {
      if (n.nodeType === Node.TEXT_NODE) {
        if (!skip(n.parentElement)) out.push(n.data);
      } else if (!skip(n)) {
        for (const a of ['aria-label', 'title', 'placeholder', 'alt'])
          if (n.hasAttribute(a)) out.push(n.getAttribute(a));
      }
    }
    return out.map((t) => t.replace(/[ \t\r\f]+/g, ' ').trim()).filter((t) => t);
  }, other);
}

const { site, browser, work } = setUp({ name: 'words' });

// The browser's languages as navigator has them, before the page loads.
function speaking(languages, viewport = { width: 1280, height: 800 }) {
  return async (page) => {
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument((list) => {
      Object.defineProperty(Navigator.prototype, 'languages', { get: () => list });
      Object.defineProperty(Navigator.prototype, 'language', { get: () => list[0] });
    }, languages);
  };
}
async function shot(page, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, name + '.png') });
}

const CASES = [
  { name: 'ja by the browser', languages: ['ja-JP', 'en-US'], query: '', words: 'ja' },
  { name: 'ja by lang=', languages: ['en-US'], query: '?lang=ja', words: 'ja' },
  { name: 'en by the browser', languages: ['en-GB', 'ja'], query: '', words: 'en' },
  { name: 'en by lang=', languages: ['ja-JP'], query: '?lang=en', words: 'en' },
];

for (const c of CASES) {
  test("the page's first view, keys panel and a dialog: " + c.name, async () => {
    const page = await openPage(browser, site.url + 'index.html' + c.query, speaking(c.languages));
    await page.waitForFunction(() => window.zoqWords && window.zoqWords.applied);
    assert.strictEqual(await page.evaluate(() => zoqWords.lang), c.words);
    const say = (en) => (c.words === 'ja' ? JA[en] : en);
    assert.strictEqual(await page.$eval('#nofile', (b) => b.textContent), say('Start without a file'));
    assert.strictEqual(await page.$eval('#help', (b) => b.getAttribute('aria-label')), say('keys'));
    assert.strictEqual(await page.$eval('#start > p[lang]', (p) => p.lang), c.words);
    // The keys panel.
    await page.click('#help');
    await page.waitForFunction(() => !document.getElementById('keys').hidden);
    const rows = await page.$$eval('#keys-rows tr', (trs) => trs.map((tr) => tr.textContent));
    assert.ok(
      rows.some((r) => r.includes(say('choose, go on'))),
      rows.join('\n'),
    );
    if (c.words === 'ja') await shot(page, 'page-keys-1280x800');
    await page.click('#keys-close');
    if (c.words === 'ja') assert.deepStrictEqual(englishIn(await textsOf(page, '#screen')), []);
    else assert.ok((await textsOf(page, '#screen')).includes('Start without a file'));
    // A dialog: the question a new language asks once a game is under way.
    await page.goto(site.url + 'index.html' + (c.query ? c.query + '&' : '?') + 'q=sample-mini.txt&mute=1');
    const onScreen = (...t) =>
      page.waitForFunction(
        (t) => t.some((x) => document.getElementById('screen').textContent.includes(x)),
        { timeout: 30000, polling: 20 },
        t,
      );
    await onScreen('nd Program');
    await page.keyboard.press('Enter');
    await onScreen('残り', 'Time');
    const asked = new Promise((resolve) =>
      page.once('dialog', async (d) => {
        resolve(d.message());
        await d.dismiss();
      }),
    );
    const program = await page.$eval('#lang', (s) => s.value);
    await page.select('#lang', program === 'ja' ? 'en' : 'ja');
    const message = await asked;
    assert.strictEqual(message, say('Start the program again in the new language? The game so far ends.'));
    // The game on the screen too: the page's texts all the same.
    if (c.words === 'ja') assert.deepStrictEqual(englishIn(await textsOf(page, '#screen')), []);
    // A game left unfinished would be offered to the next test.
    await page.evaluate(() => localStorage.clear());
    await done(page);
  });
}

test("the page's keys panel in Japanese on a phone", async () => {
  const page = await openPage(browser, site.url + 'index.html?touch=1', speaking(['ja'], { width: 390, height: 844 }));
  await page.waitForFunction(() => window.zoqWords && window.zoqWords.applied);
  await page.click('#help');
  await page.waitForFunction(() => !document.getElementById('keys').hidden);
  assert.deepStrictEqual(englishIn(await textsOf(page, '#screen')), []);
  await shot(page, 'page-keys-390x844');
  await done(page);
});

test('the panel of a game on two devices in Japanese on a phone, its invite and what it says', async () => {
  const page = await openPage(browser, site.url + 'index.html?touch=1', speaking(['ja'], { width: 390, height: 844 }));
  await page.waitForFunction(() => window.zoqWords && window.zoqWords.applied);
  await page.click('#net-open');
  await page.click('#net-invite');
  await page.waitForFunction(() => document.getElementById('net-link').value, { timeout: 30000 });
  assert.strictEqual(await page.$eval('#net-status', (e) => e.textContent), JA['waiting for player 2']);
  assert.deepStrictEqual(englishIn(await textsOf(page, '#screen')), []);
  await shot(page, 'page-net-390x844');
  await done(page);
});

test("the page's and the studio's buttons on a 360 px phone keep their words on one line", async () => {
  for (const at of ['index.html?touch=1', 'studio.html']) {
    const page = await openPage(browser, site.url + at, speaking(['ja'], { width: 360, height: 740 }));
    await page.waitForFunction(() => window.zoqWords && window.zoqWords.applied);
    await wrapsNone(page);
    if (at.startsWith('index')) {
      // The keys panel's buttons, then those of changing keys.
      await page.click('#help');
      await wrapsNone(page);
      await page.click('#keys-change');
      await wrapsNone(page);
    }
    await done(page);
  }
});
async function wrapsNone(page) {
  const wrapped = await page.$$eval('button', (bs) =>
    bs
      .filter((b) => b.offsetParent)
      .filter((b) => {
        const r = document.createRange();
        r.selectNodeContents(b);
        const lines = new Set([...r.getClientRects()].map((x) => Math.round(x.top)));
        return lines.size > 1;
      })
      .map((b) => b.textContent),
  );
  assert.deepStrictEqual(wrapped, []);
}

// A file with a finding: the draft as a link gives it to the studio.
const FILE = 'My quiz\nA:1,\n@:What is 1 + 1?,1,0,2,3,4;\n@:Two,1,0,a,b,c;\n';
const LINK = '#quiz=' + zlib.deflateRawSync(Buffer.from(FILE)).toString('base64url');
function nativeFindings(lang) {
  fs.writeFileSync(path.join(work, 'quiz.txt'), FILE);
  const r = spawnSync(CHECK, ['--lang', lang, '--', 'quiz.txt'], { cwd: work, encoding: 'utf8' });
  return (r.stdout + r.stderr).split('\n').filter((l) => l);
}
async function findings(page) {
  await page.waitForFunction(
    () =>
      window.zoqStudio &&
      window.zoqStudio.previews >= 1 &&
      window.zoqStudio.links &&
      document.getElementById('findings').children.length > 0,
    { timeout: 30000 },
  );
  return page.$$eval('#findings li', (lis) => lis.map((li) => li.textContent));
}

for (const c of CASES.filter((x) => !x.query)) {
  test('the studio with a file and its findings: ' + c.name, async () => {
    const page = await openPage(browser, site.url + 'studio.html' + LINK, speaking(c.languages));
    const shown = await findings(page);
    assert.deepStrictEqual(shown, nativeFindings(c.words));
    assert.strictEqual(await page.$eval('#words-lang', (s) => s.value), c.words);
    const studioTexts = await textsOf(page, '#text, #gutter, #drafts, #play-link, #edit-link');
    if (c.words === 'ja') {
      assert.deepStrictEqual(englishIn(studioTexts), []);
      await shot(page, 'studio-1280x800');
    } else {
      assert.ok(studioTexts.includes('Play the whole file'));
    }
    // The other language from the studio's own menu, kept over a reload.
    const other = c.words === 'ja' ? 'en' : 'ja';
    await page.select('#words-lang', other);
    await page.waitForFunction(
      (n) => [...document.querySelectorAll('#findings li')].map((li) => li.textContent).join('\n') === n,
      { timeout: 30000 },
      nativeFindings(other).join('\n'),
    );
    assert.strictEqual(
      await page.$eval('#play', (b) => b.textContent),
      other === 'ja' ? JA['Play the whole file'] : 'Play the whole file',
    );
    await page.reload();
    assert.deepStrictEqual(await findings(page), nativeFindings(other));
    await page.evaluate(() => localStorage.clear());
    await done(page);
  });
}

test('a quiz from a link lands in Japanese: its count and Play', async () => {
  const page = await openPage(browser, site.url + 'index.html' + LINK, speaking(['ja']));
  await page.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
  assert.strictEqual(await page.$eval('#play-anyway', (b) => b.textContent), JA['Play']);
  // Read back from zoq-check's Japanese summary (A:1 asks one).
  assert.strictEqual(await page.$eval('#check-about', (p) => p.textContent), JA['1 question']);
  assert.deepStrictEqual(englishIn(await textsOf(page, '#screen')), []);
  await done(page);
});

test('the studio in Japanese on a phone', async () => {
  const page = await openPage(browser, site.url + 'studio.html' + LINK, speaking(['ja'], { width: 390, height: 844 }));
  await findings(page);
  assert.deepStrictEqual(englishIn(await textsOf(page, '#text, #gutter, #drafts, #play-link, #edit-link')), []);
  await shot(page, 'studio-390x844');
  // The play link's QR code, and what it says under it.
  await page.click('#qr-show');
  const n = await page.$eval('#qr-code', (c) => c.dataset.link.length);
  assert.strictEqual(
    await page.$eval('#qr-note', (p) => p.textContent),
    String(JA['Scan to play (%s characters).']).replace('%s', n),
  );
  await page.click('#qr-close');
  await page.evaluate(() => localStorage.clear());
  await done(page);
});
