// The page in headless Chromium, served from 127.0.0.1, against the native
// build: the same pixels and text for the same start time and keys, a game
// played with real key events, zoq-check's findings for a bad file, a file
// of any name, a script= that fails, the beeper's pitches in the WebAudio
// output, a second link in the same tab, and no page that breaks the site's
// Content-Security-Policy.
// ZOQ_SITE: the site folder; ZOQ_NATIVE: the native zoq; ZOQ_CHECK: native zoq-check.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { setUp, press, untilScreen, openPage, done, choose, recordSound } = require('./harness.js');
const { readPng } = require('./png.js');

const SOURCE = path.resolve(__dirname, '../..');
const SITE = process.env.ZOQ_SITE;
const NATIVE = process.env.ZOQ_NATIVE;
const CHECK = process.env.ZOQ_CHECK;
const START = '1000000';
const MENU_UP = 'until Ｅnd Programe\nwait 100\n';
const QUESTIONS = path.join(SOURCE, 'assets/sample-mini.txt');
// The right choice of each question of sample-mini.txt.
const RIGHT = {
  '１たす１はいくつ？': '2',
  '日本の首都は？': '東京',
  '１週間は何日？': '7日',
  '虹の色として数えられないのは？': '黒',
  'ネコの鳴き声は？': 'ニャー',
};
// The first player's key for the line that shows the right choice (the game
// shuffles the choices).
function rightKey(screen) {
  const question = Object.keys(RIGHT).find((q) => screen.includes(q));
  assert.ok(question, 'no known question on the screen:\n' + screen);
  for (const row of screen.split('\n')) {
    const m = /ﾛ([１２３])ﾛ  (.*)$/.exec(row);
    if (m && m[2].trim() === RIGHT[question]) return ['Z', 'X', 'C']['１２３'.indexOf(m[1])];
  }
  assert.fail('no line shows ' + RIGHT[question] + ':\n' + screen);
}

const { site, browser, work } = setUp({ name: 'web', extra: (work) => ({ '/t/': work }) });

// The native headless run of a script: its snapshots and trace.
function native(name, script) {
  const dir = path.join(work, name + '-native');
  fs.writeFileSync(path.join(work, name + '.txt'), script);
  const r = spawnSync(
    NATIVE,
    [
      '--headless',
      '--script',
      path.join(work, name + '.txt'),
      '--snapshots',
      dir,
      '--trace',
      path.join(work, name + '-trace.txt'),
      '--start-time',
      START,
      '--data-dir',
      path.join(SOURCE, 'assets'),
      QUESTIONS,
    ],
    { encoding: 'utf8' },
  );
  assert.ok(r.status === 0 || r.status === 4, r.stderr);
  return dir;
}

function open(query) {
  return openPage(browser, site.url + '?' + query);
}

async function snapOf(page, name) {
  await page.waitForFunction((n) => window.zoqPage && window.zoqPage.snaps[n], { timeout: 60000 }, name);
  return page.evaluate((n) => {
    const s = window.zoqPage.snaps[n];
    return { text: s.text, canvas: Array.from(s.canvas) };
  }, name);
}

test('the canvas and the text mirror equal the native snapshots', async () => {
  const cases = {
    menu: MENU_UP + 'snap menu\nwait 1000\n',
    question: MENU_UP + 'press RETURN\nuntil 残り\nwait 300\nsnap question\nwait 1000\n',
  };
  for (const [name, script] of Object.entries(cases)) {
    const dir = native(name, script);
    const page = await open('q=sample-mini.txt&mute=1&start=' + START + '&script=t/' + name + '.txt');
    const got = await snapOf(page, name);
    const want = readPng(path.join(dir, name + '.png'));
    assert.strictEqual(got.text, fs.readFileSync(path.join(dir, name + '.txt'), 'utf8'), name);
    let differ = 0;
    for (let i = 0, o = 0; i < want.rgb.length; i += 3, o += 4) {
      if (
        got.canvas[o] !== want.rgb[i] ||
        got.canvas[o + 1] !== want.rgb[i + 1] ||
        got.canvas[o + 2] !== want.rgb[i + 2]
      )
        differ++;
    }
    assert.strictEqual(differ, 0, name + ': pixels differ from the native snapshot');
    if (name === 'menu') {
      // The menu stands still: the frame the canvas shows still holds it.
      const now = await page.evaluate(() =>
        Array.from(window.zoqLayout.frame.getContext('2d').getImageData(0, 0, 640, 400).data),
      );
      assert.deepStrictEqual(now, got.canvas);
    }
    await done(page);
  }
});

test('real key events play both games to their results, and ESC ends the program', async () => {
  // The first player on Z X C, the second on the keypad; every answer right.
  const games = [
    { menu: ['Enter'], key: (line) => 'Key' + line, results: '正解／問題数 (  5)／(  5)' },
    {
      menu: ['ArrowDown', 'Enter'],
      key: (line) => 'Numpad' + ('ZXC'.indexOf(line) + 1),
      results: '２Ｐ 正解／問題数 (  5)／(  5)',
    },
  ];
  const page = await open('q=sample-mini.txt&mute=1');
  for (const game of games) {
    await untilScreen(page, 'Ｅnd Programe');
    for (const k of game.menu) await press(page, k);
    for (let n = 1; n <= 5; n++) {
      await untilScreen(page, '／(' + String(n).padStart(3) + ')');
      await untilScreen(page, '残り');
      await press(page, game.key(rightKey(await page.$eval('#screen', (e) => e.textContent))));
    }
    await untilScreen(page, game.results);
    await press(page, 'Enter');
  }
  await untilScreen(page, 'Ｅnd Programe');
  await press(page, 'Escape');
  await page.waitForFunction(() => document.body.dataset.exit === '0', { timeout: 30000 });
  assert.strictEqual(await page.$eval('#ended', (e) => e.hidden), false);
  await done(page);
});

test('started without a file, the page shows the usage message and its status', async () => {
  const want = spawnSync(NATIVE, ['--headless'], { encoding: 'utf8' });
  assert.strictEqual(want.status, 255);
  const page = await open('');
  await page.click('#nofile');
  await page.waitForFunction(() => document.body.dataset.exit === '255', { timeout: 30000 });
  const rows = await page.$eval('#screen', (e) => e.textContent);
  assert.strictEqual(
    rows
      .split('\n')
      .filter((r) => r)
      .join('\n') + '\n',
    want.stdout,
  );
  const lit = await page.evaluate(() =>
    window.zoqLayout.frame
      .getContext('2d')
      .getImageData(0, 0, 640, 32)
      .data.some((v, i) => i % 4 !== 3 && v > 0),
  );
  assert.ok(lit, 'the usage message is not on the canvas');
  await done(page);
});

test("a bad question file opened on the page shows zoq-check's findings with line numbers", async () => {
  for (const name of ['count-0.txt', 'invalid-sjis.txt', 'no-sjis-form.txt']) {
    const file = path.join(SOURCE, 'tests/fixtures/malformed', name);
    const copy = path.join(work, name);
    fs.copyFileSync(file, copy);
    const want = spawnSync(CHECK, [name], { cwd: work, encoding: 'utf8' });
    assert.strictEqual(want.status, 1);
    const page = await open('');
    const input = await page.$('#file');
    await input.uploadFile(copy);
    await page.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
    const shown = await page.$eval('#check-output', (e) => e.textContent);
    assert.strictEqual(shown, want.stdout);
    assert.match(shown, new RegExp(name.replace('.', '\\.') + ':\\d+: error: '));
    assert.strictEqual(await page.$eval('#canvas', () => document.body.dataset.exit), undefined);
    await done(page);
  }
});

test("a player's file is a question file whatever its name", async () => {
  const good = fs.readFileSync(QUESTIONS);
  const bad = fs.readFileSync(path.join(SOURCE, 'tests/fixtures/malformed/count-0.txt'));
  // Named like an option of zoq or zoq-check, like a folder, like the
  // page's data folder. "." and ".." name no file: the page names it.
  const cases = [
    { name: '--help', bytes: good },
    { name: '--trace', bytes: good },
    { name: '-', bytes: good },
    { name: '.', bytes: good },
    { name: '..', bytes: good },
    { name: 'data', bytes: good },
    { name: '--help', bytes: bad },
    { name: 'data', bytes: bad },
    { name: '..', bytes: bad, as: 'questions.txt' },
  ];
  for (const c of cases) {
    const page = await open('');
    await choose(page, c.name, c.bytes);
    if (c.bytes === good) {
      await untilScreen(page, 'Ｑ:(  5)/(  5)', 15000);
      // The game opens it again by its name.
      await press(page, 'Enter');
      await untilScreen(page, '残り', 15000);
      assert.strictEqual(await page.evaluate(() => document.body.dataset.exit), undefined, c.name);
    } else {
      const dir = fs.mkdtempSync(path.join(work, 'named-'));
      const as = c.as || c.name;
      fs.writeFileSync(path.join(dir, as), c.bytes);
      const want = spawnSync(CHECK, ['--', as], { cwd: dir, encoding: 'utf8' });
      assert.strictEqual(want.status, 1, want.stderr);
      await page.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 15000 });
      assert.strictEqual(await page.$eval('#check-output', (e) => e.textContent), want.stdout, c.name);
    }
    await done(page);
  }
});

test('a script= that cannot be fetched or read, or fails, says why on the page', async () => {
  const other = site.url.replace('127.0.0.1', 'localhost');
  fs.writeFileSync(path.join(work, 'bad-key.txt'), MENU_UP + 'press RETURN\npress <b>Q</b>\n');
  fs.writeFileSync(path.join(work, 'never.txt'), 'timeout 500\nuntil <i>never</i>\x1b[2J\n');
  const cases = [
    { script: 't/no-such-script.txt', exit: '2', says: ['script=t/no-such-script.txt', '404'] },
    { script: other + 't/bad-key.txt', exit: '2', says: ['script=' + other + 't/bad-key.txt', 'not on this site'] },
    { script: 't/bad-key.txt', exit: '2', says: ['script:4: ', "unknown key '<b>Q</b>'", '    press <b>Q</b>'] },
    { script: 't/never.txt', exit: '3', says: ['script:2: ', '    until <i>never</i>\\x1b[2J'] },
  ];
  for (const c of cases) {
    const page = await open('q=sample-mini.txt&mute=1&script=' + encodeURIComponent(c.script));
    await page.waitForFunction(() => document.body.dataset.exit, { timeout: 15000 });
    assert.strictEqual(await page.evaluate(() => document.body.dataset.exit), c.exit, c.script);
    const shown = await page.$eval('#problem', (e) => ({
      text: e.textContent,
      visible: !e.hidden && e.offsetHeight > 0,
      elements: e.childElementCount,
    }));
    assert.ok(shown.visible, c.script + ': the problem is not in view');
    for (const s of c.says) {
      assert.ok(shown.text.includes(s), c.script + ': ' + s + ' not in:\n' + shown.text);
    }
    assert.strictEqual(shown.elements, 0, 'the message is text, never markup');
    await done(page);
  }
  // A run that reads its script well shows no problem.
  fs.writeFileSync(path.join(work, 'good-key.txt'), MENU_UP + 'snap menu\n');
  const page = await open('q=sample-mini.txt&mute=1&script=t/good-key.txt');
  await snapOf(page, 'menu');
  assert.strictEqual(await page.$eval('#problem', (e) => e.hidden), true);
  await done(page);
});

// The pages of the site admit scripts, styles, pictures and connections
// from their own origin only, and WebAssembly: nothing inline, no eval, no
// other site. Every other test's done() wants no breach of it.
test('a link put into the address of the tab lands as a fresh load, asking first over a game under way', async () => {
  const link = (file, title) =>
    '#quiz=' +
    zlib.deflateRawSync(fs.readFileSync(path.join(SOURCE, 'assets', file))).toString('base64url') +
    '&title=' +
    title;
  const page = await openPage(browser, site.url + '?mute=1' + link('sample-en.txt', 'First'));
  const asked = [];
  let answer = false;
  page.on('dialog', (d) => {
    asked.push(d.type());
    if (answer) d.accept();
    else d.dismiss();
  });
  const state = () =>
    page.evaluate(() => ({
      landing: !document.getElementById('check').hidden,
      title: document.getElementById('check-title').textContent,
      running: window.zoqPage.running(),
      hash: location.hash,
    }));
  const paste = async (hash) => {
    await page.evaluate((h) => {
      location.hash = h;
    }, hash);
    await new Promise((r) => setTimeout(r, 300));
  };
  const lands = (title) =>
    page.waitForFunction(
      (t) => !document.getElementById('check').hidden && document.getElementById('check-title').textContent === t,
      { timeout: 30000 },
      title,
    );
  await lands('First');
  // Nothing running: at once.
  await paste(link('sample-mini.txt', 'Second'));
  await lands('Second');
  await page.click('#play-anyway');
  await untilScreen(page, 'Ｅnd Programe');
  await page.keyboard.press('Enter', { delay: 80 });
  await untilScreen(page, '残り');
  // A game under way: asked; a no keeps the game and its address.
  const game = link('sample-mini.txt', 'Second');
  await paste(link('sample-en.txt', 'Third'));
  assert.deepStrictEqual(asked, ['confirm']);
  assert.deepStrictEqual(await state(), { landing: false, title: 'Second', running: true, hash: game });
  await untilScreen(page, '残り');
  // A yes: the game ends, the new quiz lands, and plays.
  answer = true;
  await paste(link('sample-en.txt', 'Third'));
  await lands('Third');
  assert.deepStrictEqual(asked, ['confirm', 'confirm']);
  assert.strictEqual((await state()).running, false);
  await page.click('#play-anyway');
  await untilScreen(page, 'Ｑ:( 35)/( 35)');
  await done(page);
});

// The page's own code is modules, fetched with the head rather than one
// import after another; what it publishes is what the tests read.
test('the page loads its code as modules, each preloaded, and publishes only the hooks the tests read', async () => {
  const scripts = [];
  const page = await openPage(browser, site.url + '?q=sample-mini.txt&mute=1', async (p) => {
    await p.setBypassServiceWorker(true);
    p.on('request', (r) => {
      if (r.resourceType() === 'script') scripts.push(new URL(r.url()).pathname.slice(1));
    });
  });
  await untilScreen(page, 'Ｅnd Programe');
  const got = await page.evaluate(() => ({
    classic: [...document.scripts].filter((s) => s.type !== 'module').map((s) => s.getAttribute('src')),
    head: [...document.head.querySelectorAll('script[type=module]')].map((s) => s.getAttribute('src')),
    preloaded: [...document.querySelectorAll('link[rel=modulepreload]')].map((l) => l.getAttribute('href')),
    published: Object.keys(window)
      .filter((k) => k.startsWith('zoq'))
      .sort(),
  }));
  assert.deepStrictEqual(got.classic, ['boot.js', 'words-data.js', 'zoq-machine.js']);
  // What the head asks for itself (load.js) is on its way as early.
  const modules = [...new Set(scripts)].filter((s) => !got.classic.includes(s) && !got.head.includes(s));
  assert.ok(modules.includes('zoq.js') && modules.includes('keys-data.js'), modules.join(' '));
  for (const m of modules) assert.ok(got.preloaded.includes(m), m + ' is loaded but not preloaded');
  assert.deepStrictEqual(got.published, ['zoqAudio', 'zoqLayout', 'zoqPage', 'zoqRecord', 'zoqSettings', 'zoqWords']);
  await done(page);
});

test('the page carries a Content-Security-Policy of its own origin', async () => {
  const pages = fs.readdirSync(SITE).filter((f) => f.endsWith('.html'));
  assert.ok(pages.includes('index.html'));
  for (const f of pages) {
    const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(
      fs.readFileSync(path.join(SITE, f), 'utf8'),
    );
    assert.ok(meta, f + ' has no policy');
    const policy = Object.fromEntries(
      meta[1]
        .split(';')
        .map((d) => d.trim().split(/\s+/))
        .filter((d) => d[0])
        .map(([name, ...values]) => [name, values.sort().join(' ')]),
    );
    assert.strictEqual(policy['default-src'], "'self'", f);
    assert.strictEqual(policy['script-src'], "'self' 'wasm-unsafe-eval'", f);
    for (const [name, values] of Object.entries(policy)) {
      assert.ok(/^('self'|'none'|'wasm-unsafe-eval'| )*$/.test(values), f + ': ' + name + ' ' + values);
    }
  }
  // What the policy refuses, tried on the page.
  const page = await open('');
  const other = site.url.replace('127.0.0.1', 'localhost');
  const got = await page.evaluate(async (url) => {
    const s = document.createElement('script');
    s.textContent = 'window.inlineRan = true';
    document.head.appendChild(s);
    setTimeout('window.stringRan = true', 0);
    let fetched = true;
    await fetch(url + 'index.html', { mode: 'no-cors' }).catch(() => {
      fetched = false;
    });
    const styled = document.createElement('p');
    styled.setAttribute('style', 'color: rgb(1, 2, 3)');
    document.body.appendChild(styled);
    await new Promise((r) => setTimeout(r, 100));
    return {
      inline: !!window.inlineRan,
      string: !!window.stringRan,
      fetched,
      styled: getComputedStyle(styled).color === 'rgb(1, 2, 3)',
      violations: window.violations.map((v) => v.split(' ')[0]).sort(),
    };
  }, other);
  assert.deepStrictEqual(got, {
    inline: false,
    string: false,
    fetched: false,
    styled: false,
    violations: ['connect-src', 'script-src', 'script-src-elem', 'style-src-attr'],
  });
  await page.close();
});

// Pitches from the recorded samples: rising zero crossings in 10 ms windows
// that sound.
function pitches(samples, rate) {
  const n = Math.round(rate / 100),
    out = [];
  for (let at = 0; at + n <= samples.length; at += n) {
    let loud = 0,
      up = 0;
    for (let i = at; i < at + n; i++) {
      loud = Math.max(loud, Math.abs(samples[i]));
      if (i > at && samples[i - 1] <= 0 && samples[i] > 0) up++;
    }
    if (loud > 0.01) out.push(up * 100);
  }
  return out;
}

test("the WebAudio output of a right answer holds the jingle's pitches", async () => {
  // Both runs take the same first question; peek at it to answer it right.
  const peek = path.join(work, 'peek.txt');
  fs.writeFileSync(peek, MENU_UP + 'press RETURN\nuntil 残り\nwait 100\n');
  const shown = spawnSync(
    NATIVE,
    ['--headless', '--script', peek, '--start-time', START, '--data-dir', path.join(SOURCE, 'assets'), QUESTIONS],
    { encoding: 'utf8' },
  ).stdout;
  const key = rightKey(shown);
  native(
    'right',
    MENU_UP +
      'press RETURN\nuntil 残り\nwait 300\npress ' +
      key +
      '\nuntil 正解だす！んがぁ！\nwait 1500\nsnap right\n',
  );

  // The jingle: the notes sounded from the key's release to the snapshot.
  const trace = fs.readFileSync(path.join(work, 'right-trace.txt'), 'utf8').split('\n');
  const from = trace.findIndex((l) => l.endsWith('key up ' + key));
  const want = [];
  for (const l of trace.slice(from)) {
    const m = / beep on (\d+)$/.exec(l);
    if (!m) continue;
    const hz = 2457600 / Number(m[1]);
    if (!want.length || Math.abs(want[want.length - 1] - hz) > 1) want.push(hz);
  }
  assert.ok(want.length >= 2, 'a jingle of several notes: ' + want);

  const page = await open('q=sample-mini.txt&start=' + START + '&script=t/right.txt');
  await page.mouse.click(5, 5); // the gesture that lets sound start
  await recordSound(page);
  await snapOf(page, 'right');
  await new Promise((r) => setTimeout(r, 300)); // the latency of the output
  const { samples, rate } = await page.evaluate(() => ({
    samples: [].concat(...window.recorded),
    rate: window.zoqPage.audio.ctx.sampleRate,
  }));
  await done(page);
  const heard = pitches(samples, rate);
  let next = 0;
  for (const hz of heard) {
    if (next < want.length && Math.abs(hz - want[next]) <= Math.max(0.03 * want[next], 100)) next++;
  }
  assert.strictEqual(next, want.length, 'wanted ' + want.map(Math.round) + ', heard ' + heard);
});
