// node bench/web_picture_sizes.js SITE [OUT]: on each phone, tablet and
// desktop screen, the picture's size in CSS px, the height of one text row
// of it (16 of its 400 lines) and its device pixels per pixel, with a
// question of sample-en.txt on it; with OUT, a screenshot of each there.
// Goals: a row at least 9 CSS px in portrait on a phone, 14 in landscape.
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch, untilScreen } = require('../tests/web/harness.js');

const SCREENS = [
  { name: '390x844@3', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: '844x390@3', width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    isLandscape: true },
  { name: '820x1180@2', width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  { name: '360x640@2', width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  { name: '1920x1080@1', width: 1920, height: 1080, deviceScaleFactor: 1 },
];

async function main() {
  const [siteDir, out] = process.argv.slice(2);
  const site = await serve(siteDir);
  if (out) fs.mkdirSync(out, { recursive: true });
  console.log('screen        picture (CSS px)   row (CSS px)   device px a pixel   gap under it');
  for (const screen of SCREENS) {
    const browser = await launch(['--force-device-scale-factor=' + screen.deviceScaleFactor]);
    const page = await browser.newPage();
    await page.setViewport(screen);
    await page.goto(site.url + '?q=sample-en.txt&mute=1');
    await untilScreen(page, 'Ｅnd Programe');
    await new Promise((r) => setTimeout(r, 100));
    await page.keyboard.press('Enter');
    await untilScreen(page, '残り');
    await new Promise((r) => setTimeout(r, 300));
    const m = await page.evaluate(() => {
      const c = document.getElementById('canvas').getBoundingClientRect();
      const under = [...document.querySelectorAll('#controls, #touch, #companion')]
        .filter((e) => e.checkVisibility()).map((e) => e.getBoundingClientRect().top)
        .filter((t) => t >= c.bottom - 1);
      return { w: c.width, h: c.height, bottom: c.bottom, dpr: devicePixelRatio,
        next: under.length ? Math.min(...under) : innerHeight };
    });
    const row = m.h * 16 / 400;
    console.log(screen.name.padEnd(14) + (m.w.toFixed(1) + 'x' + m.h.toFixed(1)).padEnd(19) +
      row.toFixed(2).padEnd(15) + (m.w * m.dpr / 640).toFixed(3).padEnd(20) + (m.next - m.bottom).toFixed(0));
    if (out) await page.screenshot({ path: path.join(out, screen.name + '.png') });
    await browser.close();
  }
  site.server.close();
}
main().catch((e) => {
  console.error(e);
  process.exit(1);
});
