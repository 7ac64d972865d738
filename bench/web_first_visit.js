// node bench/web_first_visit.js SITE: the bytes a first visit transfers,
// gzipped as a static web host sends them (zlib's default level): the page
// opened on a bundled question file until the menu shows, cache empty.
// Target: at most 300 KB.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve, launch, untilScreen } = require('../tests/web/harness.js');

(async () => {
  const site = await serve(path.resolve(process.argv[2]));
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(site.url + '?q=sample-ja.txt&mute=1');
  await untilScreen(page, 'Ｅnd Programe');
  await browser.close();
  site.server.close();
  let raw = 0, gz = 0;
  for (const file of [...new Set(site.served)]) {
    const body = fs.readFileSync(file);
    const z = zlib.gzipSync(body).length;
    raw += body.length;
    gz += z;
    console.log(path.basename(file).padEnd(20), String(body.length).padStart(8), String(z).padStart(8));
  }
  console.log('first visit: ' + raw + ' bytes, ' + gz + ' gzipped (' + (gz / 1024).toFixed(0) +
    ' KB; target <= 300 KB)');
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
