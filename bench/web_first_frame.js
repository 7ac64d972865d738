// node bench/web_first_frame.js SITE [SITE...]: page load (navigation start)
// to the first frame on the canvas, and to the first that is not all black
// (the program's first picture), on 127.0.0.1 with nothing cached; 5 fresh
// browsers a site, the sites taken in turn (A/B against another build).
// Target: the first picture in at most 150 ms, median.
'use strict';
const path = require('path');
const { serve, launch } = require('../tests/web/harness.js');

const RUNS = 5;

// Marks the first frame the page puts on its canvas that is not all black.
function markFirstPicture() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    put.call(this, image, ...rest);
    if (!window.zoqLayout || this.canvas !== window.zoqLayout.frame || performance.getEntriesByName('zoq-first-picture').length) return;
    const d = image.data;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] | d[i + 1] | d[i + 2]) {
        performance.mark('zoq-first-picture');
        return;
      }
    }
  };
}

async function once(url) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(markFirstPicture);
  await page.goto(url + '?q=sample-ja.txt&mute=1');
  await page.waitForFunction(() => performance.getEntriesByName('zoq-first-picture').length,
    { timeout: 30000 });
  const t = await page.evaluate(() => ['zoq-first-frame', 'zoq-first-picture']
    .map((n) => performance.getEntriesByName(n)[0].startTime));
  await browser.close();
  return t;
}

function figures(values) {
  const v = values.slice().sort((a, b) => a - b);
  return v[0].toFixed(1) + ' / ' + v[v.length >> 1].toFixed(1) + ' / ' + v[v.length - 1].toFixed(1);
}

(async () => {
  const sites = [];
  for (const dir of process.argv.slice(2)) {
    sites.push({ dir, ...(await serve(path.resolve(dir))), frame: [], picture: [] });
  }
  for (let i = 0; i < RUNS; i++) {
    for (const s of sites) {
      const [frame, picture] = await once(s.url);
      s.frame.push(frame);
      s.picture.push(picture);
    }
  }
  console.log('load to first frame, to first picture (ms, min / median / max of ' + RUNS + ')');
  for (const s of sites) {
    s.server.close();
    console.log(s.dir + ': first frame ' + figures(s.frame) + '; first picture ' +
      figures(s.picture) + ' (target <= 150)');
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
