// node bench/web_beep_delay.js SITE: the delay from a beep's request (the
// page host's call, at the page's time of the edge) to its sound leaving
// the output, with the sound's context running and after it has been
// suspended for quiet; min/median/max over 15 beeps each, in ms. The gate's
// opening, in the context's time, is taken from the scheduled edge itself
// and set on the page's clock by the context's output timestamp.
// Target: after a suspend, at most 5 ms more than running.
'use strict';
const path = require('path');
const { serve, launch } = require('../tests/web/harness.js');

const BEEPS = 15;

async function oneBeep(page, afterQuiet) {
  return page.evaluate(async (quiet) => {
    const a = window.zoqAudio;
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    if (quiet) {
      while (a.ctx.state !== 'suspended') await sleep(20);
    } else {
      a.beep(performance.now(), 0, 0); // an edge that keeps it running
      while (a.ctx.state !== 'running') await sleep(5);
      await sleep(200);
    }
    window.opened = null;
    const asked = performance.now();
    a.beep(asked, 1, 1000);
    while (window.opened === null) await sleep(5);
    await sleep(150);
    const ts = a.ctx.getOutputTimestamp();
    a.beep(performance.now(), 0, 0);
    return ts.performanceTime + (window.opened - ts.contextTime) * 1000 - asked;
  }, afterQuiet);
}

(async () => {
  const site = await serve(path.resolve(process.argv[2]));
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(site.url);
  await page.mouse.click(5, 5); // the gesture that lets sound start
  await page.waitForFunction(() => window.zoqAudio.ctx);
  await page.evaluate(() => {
    // The time the gate opens, as scheduled.
    const gain = window.zoqAudio.gate.gain;
    const set = gain.setValueAtTime.bind(gain);
    gain.setValueAtTime = (v, t) => {
      if (v === 1) window.opened = t;
      return set(v, t);
    };
  });
  const stats = (xs) => {
    return xs[0].toFixed(1) + ' / ' + xs[xs.length >> 1].toFixed(1) + ' / ' + xs[xs.length - 1].toFixed(1);
  };
  const running = [], resumed = [];
  for (let i = 0; i < BEEPS; i++) running.push(await oneBeep(page, false));
  for (let i = 0; i < BEEPS; i++) resumed.push(await oneBeep(page, true));
  await browser.close();
  site.server.close();
  running.sort((x, y) => x - y);
  resumed.sort((x, y) => x - y);
  const extra = resumed[BEEPS >> 1] - running[BEEPS >> 1];
  console.log('request to sound, min / median / max (ms): running ' + stats(running) +
    '; after a suspend ' + stats(resumed) + '; the median ' + extra.toFixed(1) +
    ' ms more after a suspend (target <= 5)');
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
