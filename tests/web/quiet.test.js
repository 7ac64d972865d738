// What the page does while nothing happens: the text mirror written only
// when the screen's text changes, the answer clock said in words a few
// times a question, and the sound's context stopped while it has nothing to
// play, started again by the next beep. ZOQ_SITE: the site folder.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { setUp, press, untilScreen, openPage, done, recordSound } = require('./harness.js');

const MENU = { ja: 'Ｅnd Programe', en: 'End Program' };

const { site, browser } = setUp({ name: 'quiet' });

// From now on, every text written into #screen and #time-left, in order:
// each write's own text, not the element's when the observer runs, which
// may be a later write's when two come within one task (a machine running
// behind catches up several frames at once).
function watch(page) {
  return page.evaluate(() => {
    window.writes = { screen: [], 'time-left': [] };
    for (const id of Object.keys(window.writes)) {
      const el = document.getElementById(id);
      if (!el) continue;
      new MutationObserver((changes) => {
        for (const c of changes) {
          if (c.type === 'characterData') window.writes[id].push(c.target.data);
          else if (c.addedNodes.length) window.writes[id].push([...c.addedNodes].map((n) => n.textContent).join(''));
          else if (c.removedNodes.length) window.writes[id].push('');
        }
      }).observe(el, { childList: true, characterData: true, subtree: true });
    }
  });
}

test('a question that times out: the mirror written on changes only, the time left said at 10, 5 and 3 seconds', async () => {
  const cases = [
    { lang: 'ja', said: ['残り10秒', '残り5秒', '残り3秒'], timedOut: '時間切れだ！' },
    { lang: 'en', said: ['10 seconds left', '5 seconds left', '3 seconds left'], timedOut: "Time's up!" },
  ];
  for (const c of cases) {
    const page = await openPage(browser, site.url + '?q=sample-mini.txt&mute=1&lang=' + c.lang);
    await untilScreen(page, MENU[c.lang]);
    await watch(page);
    await press(page, 'Enter');
    await untilScreen(page, c.timedOut, 30000);
    const writes = await page.evaluate(() => window.writes);
    const same = writes.screen.filter((t, i) => i > 0 && t === writes.screen[i - 1]);
    assert.strictEqual(
      same.length,
      0,
      c.lang + ': ' + same.length + ' of ' + writes.screen.length + ' writes of #screen repeat the text before them',
    );
    // The bar's text itself stays as the game shows it.
    assert.ok(
      writes.screen.some((t) => t.includes('■■■■■■■■■■')),
      c.lang,
    );
    assert.deepStrictEqual(
      writes['time-left'].filter((t) => t),
      c.said,
      c.lang,
    );
    await done(page);
  }
});

// The loudest sample of the sound recorded since the last call.
async function heard(page) {
  return page.evaluate(() => {
    const loud = Math.max(0, ...window.recorded.map((b) => Math.max(...b.map(Math.abs))));
    window.recorded = [];
    return loud;
  });
}
const contextIs = (page, state) =>
  page.waitForFunction(
    (s) => window.zoqAudio.ctx && window.zoqAudio.ctx.state === s,
    { timeout: 15000, polling: 50 },
    state,
  );

test('the sound runs only while it may sound: quiet, muted or hidden it stops, a beep starts it', async () => {
  const page = await openPage(browser, site.url + '?q=sample-mini.txt');
  await untilScreen(page, MENU.ja);
  await page.mouse.click(5, 5); // the gesture that lets sound start
  await contextIs(page, 'running');
  await recordSound(page);
  // Nothing to play on the menu and the question's first seconds.
  await contextIs(page, 'suspended');
  await press(page, 'Enter');
  await untilScreen(page, '残り');
  assert.strictEqual(await page.evaluate(() => window.zoqAudio.ctx.state), 'suspended');
  // An answer's sound starts it again, and sounds.
  await heard(page);
  await press(page, 'KeyZ');
  await contextIs(page, 'running');
  await page.waitForFunction(() => window.recorded.some((b) => b.some((v) => Math.abs(v) > 0.01)), {
    timeout: 5000,
    polling: 50,
  });
  await contextIs(page, 'suspended');

  // Muted, the next answer's sound leaves it stopped.
  await page.click('#mute');
  await heard(page);
  await page.waitForFunction(
    () => {
      const t = document.getElementById('screen').textContent;
      return t.includes('残り') && !t.includes('正解だす！');
    },
    { timeout: 15000, polling: 50 },
  );
  await press(page, 'KeyZ');
  await untilScreen(page, '正解だす！'); // right or wrong, and its notes
  await new Promise((r) => setTimeout(r, 1000));
  assert.strictEqual(await page.evaluate(() => window.zoqAudio.ctx.state), 'suspended');
  assert.ok((await heard(page)) < 0.01, 'a muted page sounded');

  // A note that goes on: the page hidden stops it, shown again it sounds.
  await page.click('#mute');
  await page.evaluate(() => window.zoqAudio.beep(performance.now(), 1, 880));
  await contextIs(page, 'running');
  const other = await browser.newPage();
  await other.bringToFront();
  await contextIs(page, 'suspended');
  await page.bringToFront();
  await contextIs(page, 'running');
  await heard(page);
  await page.waitForFunction(() => window.recorded.some((b) => b.some((v) => Math.abs(v) > 0.01)), {
    timeout: 5000,
    polling: 50,
  });
  await other.close();
  await done(page);
});
