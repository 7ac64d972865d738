// The player's page and the studio for screen readers and search,
// measured: axe-core finds nothing on the first view, the menu running, a
// question with the text view, each panel, and a quiz from a link, nor on
// the studio with a file loaded, on a phone and a desktop; and Lighthouse
// scores both pages 100 in accessibility, best practices and SEO in its
// mobile and desktop modes. Both run with the page's own
// Content-Security-Policy on: axe is served from the page's origin.
// (Lighthouse's performance score is bench/web_lighthouse.mjs's.)
// ZOQ_SITE: the site folder.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { launch, setUp, untilScreen, openPage, done } = require('./harness.js');

const SOURCE = path.resolve(__dirname, '../..');
const AXE = path.dirname(require.resolve('axe-core'));

const SCREENS = [
  { name: 'phone', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: 'desktop', width: 1920, height: 1080, deviceScaleFactor: 1 },
];

const { site } = setUp({ name: 'a11y', browser: false, extra: () => ({ '/axe/': AXE }) });

// axe-core's violations on the page as it stands: "rule (selector; ...)".
async function violations(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ url: site.url + 'axe/axe.min.js' });
  const r = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return r.violations.map((v) => v.id + ' (' + v.nodes.map((n) => n.target.join(' ')).join('; ') + ')');
}

test("axe-core finds nothing on the first view, the game, its panels and a link's landing", async () => {
  for (const screen of SCREENS) {
    const browser = await launch(['--force-device-scale-factor=' + screen.deviceScaleFactor]);
    const page = await openPage(browser, site.url + '?mute=1', (p) => p.setViewport(screen));
    const states = [
      ['the first view', () => page.waitForFunction(() => document.getElementById('start').checkVisibility())],
      [
        'the menu running',
        async () => {
          await page.click('#bundled button[data-q="sample-mini.txt"]');
          await untilScreen(page, 'Ｅnd Programe');
        },
      ],
      [
        'a question',
        async () => {
          await new Promise((r) => setTimeout(r, 100));
          await page.keyboard.press('Enter', { delay: 80 });
          await untilScreen(page, '残り');
        },
      ],
      ['the keys panel', () => page.click('#help')],
      ['the change of keys', () => page.click('#keys-change')],
      [
        'the settings behind "more"',
        async () => {
          await page.click('#remap-done');
          if (screen.hasTouch) await page.click('#more');
        },
      ],
      [
        'the offer to resume',
        async () => {
          await page.reload();
          await page.waitForSelector('#resume:not([hidden])', { timeout: 30000 });
        },
      ],
      [
        'a quiz from a link',
        async () => {
          const bytes = fs.readFileSync(path.join(SOURCE, 'assets/sample-en.txt'));
          await page.goto(
            site.url + '?mute=1#quiz=' + zlib.deflateRawSync(bytes).toString('base64url') + '&title=Odds%20and%20ends',
          );
          await page.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
        },
      ],
      [
        'the panel of a game on two devices, its invite',
        async () => {
          await page.evaluate(() => localStorage.clear());
          await page.goto(site.url + '?mute=1');
          await page.waitForFunction(() => document.getElementById('start').checkVisibility());
          await page.click('#net-open');
          await page.$eval('#net details', (d) => {
            d.open = true;
          });
          await page.click('#net-invite');
          await page.waitForFunction(() => !document.getElementById('net-qr').hidden, { timeout: 30000 });
        },
      ],
      [
        "player 2's answer code",
        async () => {
          await page.goto(await page.$eval('#net-link', (e) => e.value));
          await page.waitForFunction(() => !document.getElementById('net-reply-qr').hidden, { timeout: 30000 });
        },
      ],
    ];
    for (const [what, reach] of states) {
      await reach();
      assert.deepStrictEqual(await violations(page), [], screen.name + ', ' + what);
    }
    await page.evaluate(() => localStorage.clear());
    await done(page);
    await browser.close();
  }
});

test("axe-core finds nothing on the studio with a file loaded, and with an import's messages", async () => {
  const bytes = fs.readFileSync(path.join(SOURCE, 'assets/sample-en.txt'));
  const link = '#quiz=' + zlib.deflateRawSync(bytes).toString('base64url');
  for (const screen of [SCREENS[0], { name: 'desktop', width: 1280, height: 800, deviceScaleFactor: 1 }]) {
    const browser = await launch(['--force-device-scale-factor=' + screen.deviceScaleFactor]);
    const page = await openPage(browser, site.url + 'studio.html' + link, (p) => p.setViewport(screen));
    await page.waitForFunction(
      () =>
        document.querySelectorAll('#rows tr').length === 35 &&
        window.zoqStudio &&
        window.zoqStudio.previews >= 1 &&
        document.getElementById('findings').children.length > 0,
      { timeout: 30000 },
    );
    assert.deepStrictEqual(await violations(page), [], screen.name + ', the studio');
    // With an import's messages over the editor and a workbook's sheets to choose from.
    await (await page.$('#open')).uploadFile(path.join(SOURCE, 'tests/fixtures/sheets/two-sheets.ods'));
    await page.waitForFunction(() => !document.getElementById('import-sheet-label').hidden, { timeout: 30000 });
    assert.deepStrictEqual(await violations(page), [], screen.name + ", the studio with an import's messages");
    await page.evaluate(() => localStorage.clear());
    await done(page);
    await browser.close();
  }
});

test('Lighthouse: accessibility, best practices and SEO 100, the page and the studio, on a phone and a desktop', async () => {
  const { default: lighthouse } = await import('lighthouse');
  const { default: desktop } = await import('lighthouse/core/config/desktop-config.js');
  for (const [at, mode] of ['', 'studio.html'].flatMap((f) => [
    [f, 'mobile'],
    [f, 'desktop'],
  ])) {
    const browser = await launch();
    const page = await browser.newPage();
    const r = await lighthouse(
      site.url + at,
      { logLevel: 'error', output: 'json', onlyCategories: ['accessibility', 'best-practices', 'seo'] },
      mode === 'desktop' ? desktop : undefined,
      page,
    );
    const failed = [];
    for (const [name, category] of Object.entries(r.lhr.categories)) {
      for (const ref of category.auditRefs) {
        const a = r.lhr.audits[ref.id];
        if (ref.weight > 0 && a.score !== null && a.score < 1) failed.push(name + ': ' + a.id);
      }
      assert.strictEqual(category.score, 1, (at || 'the page') + ', ' + mode + ', ' + name + ': ' + failed.join(', '));
    }
    await browser.close();
  }
});
