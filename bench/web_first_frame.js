// node bench/web_first_frame.js SITE: page load (navigation start) to the
// first frame on the canvas, on 127.0.0.1 with nothing cached, median of 5
// fresh browsers. Target: at most 150 ms.
'use strict';
const path = require('path');
const { serve, launch } = require('../tests/web/harness.js');

(async () => {
  const site = await serve(path.resolve(process.argv[2]));
  const times = [];
  for (let i = 0; i < 5; i++) {
    const browser = await launch();
    const page = await browser.newPage();
    await page.goto(site.url + '?q=sample-ja.txt&mute=1');
    await page.waitForFunction(() => performance.getEntriesByName('zoq-first-frame').length,
      { timeout: 30000 });
    times.push(await page.evaluate(() => performance.getEntriesByName('zoq-first-frame')[0].startTime));
    await browser.close();
  }
  site.server.close();
  times.sort((a, b) => a - b);
  console.log('load to first frame (ms): ' + times.map((t) => t.toFixed(1)).join(' ') +
    '; median ' + times[2].toFixed(1) + ' (target <= 150)');
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
