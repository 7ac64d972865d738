// node bench/web_first_view.js SITE: on a slow link (1.6 Mbit/s down, 40 ms
// round trip, cache empty), page load to what the player first sees: the
// first view, and on a link to a game (q=) the loading bar or the first
// frame, whichever shows first; and the first frame itself. Median of 3.
'use strict';
const path = require('path');
const { serve, launch } = require('../tests/web/harness.js');

// When each thing first showed, in ms since navigation, kept by the page.
function watch() {
  window.seen = {};
  const look = () => {
    const shown = (id) => document.getElementById(id) && document.getElementById(id).checkVisibility();
    const now = performance.now();
    if (shown('start')) window.seen.start ??= now;
    if (shown('loading')) window.seen.loading ??= now;
    const frame = performance.getEntriesByName('zoq-first-frame')[0];
    if (frame) window.seen.frame ??= frame.startTime;
    if (!window.seen.frame) requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function run(url, until) {
  const browser = await launch();
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40,
    downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 });
  await page.evaluateOnNewDocument(watch);
  await page.goto(url, { waitUntil: 'domcontentloaded', timeout: 60000 });
  await page.waitForFunction(until, { timeout: 60000, polling: 50 });
  const seen = await page.evaluate(() => window.seen);
  await browser.close();
  return seen;
}

(async () => {
  const site = await serve(path.resolve(process.argv[2]));
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const show = (xs) => (xs.some((x) => x === undefined) ? 'never' : median(xs).toFixed(0) + ' ms');
  const view = [], feedback = [], frame = [];
  for (let i = 0; i < 3; i++) {
    view.push((await run(site.url, () => window.seen.start)).start);
    const game = await run(site.url + '?q=sample-ja.txt&mute=1', () => window.seen.frame);
    feedback.push(Math.min(game.loading ?? Infinity, game.frame));
    frame.push(game.frame);
  }
  site.server.close();
  console.log('first view: ' + show(view) + '; q= link, loading bar or frame: ' + show(feedback) +
    '; first frame: ' + show(frame) + ' (1.6 Mbit/s, 40 ms)');
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
