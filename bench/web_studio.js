// node bench/web_studio.js SITE: the studio's figures. Keystroke to preview:
// a key typed into a record, then a pause, until the program's frame of the
// changed question is on the canvas (median and worst of 60; target 150 ms).
// First visit: the bytes studio.html transfers until its first preview and
// check, gzipped, against the player's until its menu (target: at most
// 100 KB more). Share links: the fragment of a 30-question file and of the
// bundled ones (target: 4 KB for 30 questions). Large texts, the most the
// editor takes (128 K characters of records, 10 000 lines): a key typed until
// the findings and links are of the new text, and the longest task the
// browser ran meanwhile (target: under 100 ms). A link that inflates to
// 300 MB: the JS heap's peak while it is refused.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve, launch, untilScreen, zerosLink, heapGrowth } = require('../tests/web/harness.js');

const SOURCE = path.resolve(__dirname, '..');
const KEYS = 60;

// Each first visit in a browser context of its own: the player page's
// service worker would otherwise have cached the site for the studio.
async function visit(browser, site, url, ready) {
  site.served.length = 0;
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(site.url + url);
  await ready(page);
  await context.close();
  let gz = 0;
  for (const file of [...new Set(site.served)]) gz += zlib.gzipSync(fs.readFileSync(file)).length;
  return gz;
}
const studioReady = (page) => page.waitForFunction(() => window.zoqStudio &&
  window.zoqStudio.previews > 0 && window.zoqStudio.links, { timeout: 60000 });

(async () => {
  const site = await serve(path.resolve(process.argv[2]));
  const browser = await launch();
  const player = await visit(browser, site, '?q=sample-ja.txt&mute=1', (p) => untilScreen(p, 'Ｅnd Programe'));
  const studio = await visit(browser, site, 'studio.html', studioReady);
  console.log('first visit, gzipped: player ' + player + ' bytes, studio ' + studio + ' bytes: ' +
    ((studio - player) / 1024).toFixed(1) + ' KB more (target <= 100 KB)');

  const page = await browser.newPage();
  await page.goto(site.url + 'studio.html');
  await studioReady(page);
  await page.evaluate(() => {
    const area = document.getElementById('text');
    area.value = 'Bench\nA:1,\n@:What is 2 + 2?,1,0,4,5,6;\n';
    area.setSelectionRange(area.value.indexOf('?'), area.value.indexOf('?'));
    area.focus();
    area.dispatchEvent(new Event('input'));
    window.zoqStudio.latency.length = 0;
  });
  await new Promise((r) => setTimeout(r, 500));
  await page.evaluate(() => { window.zoqStudio.latency.length = 0; });
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.type(String.fromCharCode(97 + (i % 26)));
    await page.waitForFunction((n) => window.zoqStudio.latency.length >= n, { timeout: 10000 }, i + 1);
    await new Promise((r) => setTimeout(r, 50));
  }
  const ms = (await page.evaluate(() => window.zoqStudio.latency)).sort((a, b) => a - b);
  console.log('keystroke to preview, ' + ms.length + ' keys: median ' + ms[ms.length >> 1].toFixed(1) +
    ' ms, worst ' + ms[ms.length - 1].toFixed(1) + ' ms (target 150 ms; a pause of 40 ms is in it)');

  for (const [name, big] of [['128 K characters, one line', 'Big\nA:1,\n' + '@:;'.repeat(43600)],
    ['10 000 lines', 'Big\nA:1,\n' + '@:,1,0,a,b;\n'.repeat(9990)]]) {
    await page.evaluate((t) => {
      const area = document.getElementById('text');
      area.value = t;
      area.setSelectionRange(12, 12);
      area.focus();
      area.dispatchEvent(new Event('input'));
      window.longest = 0;
      new PerformanceObserver((l) => {
        for (const e of l.getEntries()) window.longest = Math.max(window.longest, e.duration);
      }).observe({ type: 'longtask' });
    }, big);
    await page.waitForFunction(() => window.zoqStudio.checkedText === document.getElementById('text').value,
      { timeout: 60000 });
    if (await page.$eval('#text', (e) => e.readOnly)) throw new Error(name + ': more than the editor takes');
    await page.evaluate(() => { window.longest = 0; });
    const keys = [];
    for (let i = 0; i < 20; i++) {
      const t0 = Date.now();
      await page.keyboard.type('x');
      await page.waitForFunction(() => window.zoqStudio.checkedText === document.getElementById('text').value &&
        window.zoqStudio.linkedText === window.zoqStudio.checkedText, { timeout: 60000, polling: 5 });
      keys.push(Date.now() - t0);
    }
    keys.sort((a, b) => a - b);
    const longest = await page.evaluate(() => window.longest);
    console.log('large text, ' + name + ': key to findings and links, median ' + keys[keys.length >> 1] +
      ' ms, worst ' + keys[keys.length - 1] + ' ms (the 40 ms pause in it); longest task ' +
      (longest ? longest.toFixed(0) + ' ms' : 'none of 50 ms or more') + ' (target < 100 ms)');
  }

  {
    const hash = '#' + await zerosLink(300);
    let said = '';
    const t0 = Date.now();
    const grew = await heapGrowth(page, async () => {
      said = await page.evaluate((h) => zoqShare.fromHash(h).then(() => 'read', (e) => e.message), hash);
    });
    console.log('a link of ' + hash.length + ' characters inflating to 300 MB: "' + said + '" in ' +
      (Date.now() - t0) + ' ms, the JS heap ' + (grew / 1048576).toFixed(1) + ' MB over its start');
  }

  for (const file of ['tests/e2e/fixtures/thirty.txt', 'assets/sample-mini.txt', 'assets/sample-en.txt',
    'assets/sample-ja.txt']) {
    const bytes = fs.readFileSync(path.join(SOURCE, file));
    const fragment = await page.evaluate(async (b) => zoqShare.fragment(new Uint8Array(b)), Array.from(bytes));
    console.log('share link of ' + path.basename(file) + ' (' + bytes.length + ' bytes): fragment ' +
      fragment.length + ' characters' + (file.includes('thirty') ? ' (target <= 4096)' : ''));
  }
  await browser.close();
  site.server.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
