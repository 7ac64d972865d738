// The studio in headless Chromium against the native build: a question typed
// in shows the native snapshot's pixels in the preview (both editions);
// zoq-check's findings at their lines; a share link that gives the file back
// byte for byte and plays to the results; a sheet (CSV, .xlsx, .ods) or a
// GIFT quiz imported as zoq-import makes it, its messages over the editor
// with the first error focused, a file that is no text refused, another
// sheet chosen; the draft out as GIFT; the draft through a reload; links (at load or in a changed
// fragment) as new drafts beside the stored ones; 120 000 records built as
// a window; a link that inflates past 1 MiB refused with the heap bounded.
// ZOQ_SITE: the site folder; ZOQ_NATIVE, ZOQ_CHECK, ZOQ_IMPORT: the native zoq and tools.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { setUp, untilScreen, openPage, done, zerosLink, heapGrowth, scanQr } = require('./harness.js');
const { readPng } = require('./png.js');

const SOURCE = path.resolve(__dirname, '../..');
const NATIVE = process.env.ZOQ_NATIVE;
const CHECK = process.env.ZOQ_CHECK;
const IMPORT = process.env.ZOQ_IMPORT;
// The studio's preview: its start time and its script.
const START = '1000000';
const TO_QUESTION = {
  ja: 'until Ｅnd Programe\nwait 100\npress RETURN\nuntil 残り\nwait 300\nsnap q\n',
  en: 'until End Program\nwait 100\npress RETURN\nuntil Time\nwait 300\nsnap q\n',
};

const { site, browser, work } = setUp({ name: 'studio' });

function studio(hash = '') {
  return openPage(browser, site.url + 'studio.html' + hash);
}
// Until the studio has drawn its preview and checked what it holds now.
async function settled(page, previews = 1) {
  await page.waitForFunction(
    (n) =>
      window.zoqStudio &&
      window.zoqStudio.previews >= n &&
      window.zoqStudio.links &&
      document.getElementById('findings').children.length > 0,
    { timeout: 30000 },
    previews,
  );
}
// The editor's text set at once, as a paste would.
async function paste(page, text) {
  await page.evaluate((t) => {
    const area = document.getElementById('text');
    area.value = t;
    area.setSelectionRange(0, 0);
    area.dispatchEvent(new Event('input'));
  }, text);
  await page.waitForFunction(
    (t) => window.zoqStudio.checkedText === t && window.zoqStudio.linkedText === t,
    { timeout: 30000 },
    text,
  );
}
function fragment(bytes) {
  return 'quiz=' + zlib.deflateRawSync(bytes).toString('base64url');
}
function fileOf(href) {
  return zlib.inflateRawSync(Buffer.from(href.split('#quiz=')[1], 'base64url'));
}

test("a question typed in the studio shows the native snapshot's pixels, in both editions", async () => {
  const page = await studio();
  await settled(page);
  await page.evaluate(() => {
    const area = document.getElementById('text');
    area.value = '';
    area.dispatchEvent(new Event('input'));
  });
  const record = '@:How many legs has a spider?,3,0,six,ten,eight;';
  await page.click('#text');
  await page.keyboard.type('Legs\nA:1,\n' + record);
  const one = Buffer.from('A:1,\r\n' + record + '\r\n');
  fs.writeFileSync(path.join(work, 'one.txt'), one);
  for (const lang of ['ja', 'en']) {
    if (lang === 'en') await page.click('#english');
    await page.waitForFunction(
      (f, en) =>
        window.zoqStudio.file &&
        String(Array.from(window.zoqStudio.file)) === f &&
        document.getElementById('english').checked === en,
      { timeout: 30000 },
      String(Array.from(one)),
      lang === 'en',
    );
    fs.writeFileSync(path.join(work, 'to-question.txt'), TO_QUESTION[lang]);
    const dir = path.join(work, 'snap-' + lang);
    const r = spawnSync(
      NATIVE,
      [
        '--headless',
        '--script',
        path.join(work, 'to-question.txt'),
        '--snapshots',
        dir,
        '--start-time',
        START,
        '--data-dir',
        path.join(SOURCE, 'assets'),
        ...(lang === 'en' ? ['--lang', 'en'] : []),
        path.join(work, 'one.txt'),
      ],
      { encoding: 'utf8' },
    );
    assert.strictEqual(r.status, 4, r.stderr);
    const want = readPng(path.join(dir, 'q.png'));
    const got = await page.evaluate(() =>
      Array.from(document.getElementById('preview').getContext('2d').getImageData(0, 0, 640, 400).data),
    );
    let differ = 0;
    for (let i = 0, o = 0; i < want.rgb.length; i += 3, o += 4) {
      if (got[o] !== want.rgb[i] || got[o + 1] !== want.rgb[i + 1] || got[o + 2] !== want.rgb[i + 2]) differ++;
    }
    assert.strictEqual(differ, 0, lang + ': the preview differs from the native snapshot');
  }
  // The table holds the record typed.
  const row = await page.$$eval('#rows input', (l) => l.map((i) => i.value));
  assert.deepStrictEqual(row, ['How many legs has a spider?', 'six', 'ten', 'eight', '3']);
  await done(page);
});

test('the table and the text are kept in step', async () => {
  const page = await studio();
  await settled(page);
  await paste(page, 'Q\nA:2,\n@:One?,1,0,a,b,c;\n# a note\n@:Two?,2,0,d,e,f;\n');
  const inputs = await page.$$('#rows input');
  assert.strictEqual(inputs.length, 10);
  // The second record's second choice, typed in the table.
  await inputs[7].click({ clickCount: 3 });
  await page.keyboard.type('ee');
  await page.waitForFunction(() => document.getElementById('text').value.includes('d,ee,f'));
  assert.strictEqual(
    await page.$eval('#text', (e) => e.value),
    'Q\nA:2,\n@:One?,1,0,a,b,c;\n# a note\n@:Two?,2,0,d,ee,f;\n',
  );
  await done(page);
});

// The malformed files and the authors' pitfalls that are text an author can
// type: the findings and their lines as native zoq-check gives them for the
// same bytes.
test("zoq-check's findings show as it gives them, and a click goes to the line", async () => {
  const typed = ['tests/fixtures/malformed', 'tests/fixtures/pitfalls']
    .flatMap((folder) => {
      const dir = path.join(SOURCE, folder);
      return fs
        .readdirSync(dir)
        .filter((n) => n.endsWith('.txt'))
        .map((n) => path.join(dir, n));
    })
    .filter((file) => {
      const bytes = fs.readFileSync(file);
      const text = bytes.toString('utf8');
      return Buffer.from(text).equals(bytes) && !/[\0-\x08\x0b-\x1f\x7f\uFEFF]/.test(text) && text.length;
    });
  assert.ok(typed.filter((f) => f.includes('pitfalls')).length >= 7, typed.join(' '));
  const page = await studio();
  await settled(page);
  let clicked = 0;
  for (const name of typed) {
    const text = fs.readFileSync(name, 'utf8');
    fs.writeFileSync(path.join(work, 'quiz.txt'), text);
    const want = spawnSync(CHECK, ['quiz.txt'], { cwd: work, encoding: 'utf8' });
    await paste(page, text);
    const shown = await page.$$eval('#findings li', (l) => l.map((li) => li.textContent));
    assert.deepStrictEqual(
      shown,
      want.stdout.split('\n').filter((r) => r),
      name,
    );
    const at = /^quiz\.txt:(\d+): /m.exec(want.stdout);
    if (!at) continue;
    await page.click('#findings button');
    const line = await page.$eval('#text', (e) => e.value.slice(0, e.selectionStart).split('\n').length);
    assert.strictEqual(line, Number(at[1]), name);
    clicked++;
  }
  assert.ok(clicked >= 11);
  await done(page);
});

// A file from a link, in the studio and back out, and played from its link.
test('a share link gives the file back byte for byte, UTF-8 and Shift-JIS, and plays to the results', async () => {
  const files = {
    'sample-mini.txt': fs.readFileSync(path.join(SOURCE, 'assets/sample-mini.txt')),
    'koto-sjis.txt': fs.readFileSync(path.join(SOURCE, 'tests/e2e/fixtures/koto-sjis.txt')),
    'thirty.txt': fs.readFileSync(path.join(SOURCE, 'tests/e2e/fixtures/thirty.txt')),
  };
  for (const [name, bytes] of Object.entries(files)) {
    const page = await studio('#' + fragment(bytes));
    await settled(page);
    const links = await page.evaluate(() => window.zoqStudio.links);
    assert.ok(fileOf(links.play).equals(bytes), name + ': the play link');
    assert.ok(fileOf(links.edit).equals(bytes), name + ': the edit link');
    // The link the studio shows, as a person follows it.
    const href = await page.$eval('#play-link', (a) => a.href);
    await done(page);
    const player = await openPage(browser, href.replace('#', '?mute=1#'));
    await player.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
    // The quiz's first question, as nothing in the link names it.
    assert.notStrictEqual(await player.$eval('#check-title', (e) => e.textContent), '');
    assert.strictEqual(await player.$eval('#check-details', (e) => e.open), false, 'no error, the findings folded');
    if (name === 'thirty.txt') {
      await done(player);
      continue;
    }
    await player.click('#play-anyway');
    await untilScreen(player, 'Ｅnd Programe');
    await player.keyboard.press('Enter', { delay: 80 });
    // Any answer: a wrong one costs a heart, and the game ends on its
    // results or, with the hearts gone (the link starts at the real time, so
    // the order of the choices is any), on its game over.
    const ends = ['結果', 'Ｇａｍｅ！  Ｏｖｅｒ！'];
    for (let n = 1; ; n++) {
      const asked = '／(' + String(n).padStart(3) + ')';
      await player.waitForFunction(
        (a, e) => {
          const t = document.getElementById('screen').textContent;
          return e.some((end) => t.includes(end)) || (t.includes(a) && t.includes('残り'));
        },
        { timeout: 30000, polling: 20 },
        asked,
        ends,
      );
      const shown = await player.$eval('#screen', (e) => e.textContent);
      if (ends.some((end) => shown.includes(end))) break;
      await player.keyboard.press('KeyZ', { delay: 80 });
    }
    await done(player);
  }
});

test('a file opened in the studio leaves in its encoding; a broken link says so', async () => {
  const page = await studio();
  await settled(page);
  const sjis = path.join(SOURCE, 'tests/e2e/fixtures/koto-sjis.txt');
  const input = await page.$('#open');
  await input.uploadFile(sjis);
  await page.waitForFunction(() => document.getElementById('text').value.includes('箏'));
  assert.strictEqual(await page.$eval('#encoding', (e) => e.value), 'shift-jis');
  await page.waitForFunction(
    () =>
      window.zoqStudio.links.edit.length > 40 && document.getElementById('findings').textContent.includes('Shift-JIS'),
    { timeout: 30000 },
  );
  const links = await page.evaluate(() => window.zoqStudio.links);
  assert.ok(fileOf(links.edit).equals(fs.readFileSync(sjis)));
  await done(page);

  const broken = await openPage(browser, site.url + 'index.html#quiz=AAAA');
  await broken.waitForFunction(() => !document.getElementById('problem').hidden);
  assert.match(await broken.$eval('#problem', (e) => e.textContent), /no quiz that can be read/);
  assert.strictEqual(await broken.$eval('#start', (e) => e.hidden), false);
  await done(broken);
});

test("a sheet imported in the studio gives zoq-import's bytes, and its messages", async () => {
  const sheets = {
    'sheet.csv':
      'question,choice 1,choice 2,choice 3,correct\n"Which, of these?",犬,"猫; or not",鳥,2\n日本の首都は？,東京,大阪,京都,1\n',
    'sheet.tsv': '富士山の高さは？\t3776 m\t3000 m\t4000 m\t1\n',
    // A Japanese sheet's answer column, full-width.
    'zenkaku.csv': '日本の首都は？,東京,大阪,京都,１\n富士山は？,山,川,海,３\n',
    // Spreadsheets as LibreOffice saves them, and a GIFT quiz.
    'quiz.xlsx': fs.readFileSync(path.join(SOURCE, 'tests/fixtures/sheets/quiz.xlsx')),
    'quiz.ods': fs.readFileSync(path.join(SOURCE, 'tests/fixtures/sheets/quiz.ods')),
    'moodle.gift': '// from a learning platform\n::Q1::2 + 2 = ? {~3 =4#yes ~5}\n\nGrass is green. {T}\n',
    'moodle.txt': '::Q1::2 + 2 = ? {~3 =4#yes ~5}\n',
  };
  const page = await studio();
  await settled(page);
  for (const [name, sheet] of Object.entries(sheets)) {
    const file = path.join(work, name);
    fs.writeFileSync(file, sheet);
    const args = name.endsWith('.txt') ? ['--gift'] : [];
    const want = spawnSync(IMPORT, [...args, '-o', path.join(work, 'imported.txt'), name], {
      cwd: work,
      encoding: 'utf8',
    });
    assert.strictEqual(want.status, 0, want.stderr);
    const bytes = fs.readFileSync(path.join(work, 'imported.txt'));
    await (await page.$('#open')).uploadFile(file);
    await page.waitForFunction(
      (t) => window.zoqStudio.checkedText === t && window.zoqStudio.linkedText === t,
      { timeout: 30000 },
      bytes.toString(),
    );
    assert.ok(fileOf(await page.evaluate(() => window.zoqStudio.links.edit)).equals(bytes), name);
    // Its changes are said, as the tool says them.
    assert.strictEqual(await page.evaluate(() => window.zoqStudio.imported), want.stderr + want.stdout, name);
  }
  await done(page);
});

// The studio at a laptop's size, the import's messages where the eye is.
function laptop() {
  return openPage(browser, site.url + 'studio.html', (p) => p.setViewport({ width: 1280, height: 800 }));
}
// The element with the focus: its class, its text and whether it is in
// the window without scrolling.
function focused(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    const r = e.getBoundingClientRect();
    return {
      className: e.className,
      text: e.textContent,
      scrolled: window.scrollY !== 0,
      inView: r.top >= 0 && r.bottom <= window.innerHeight && r.left >= 0 && r.right <= window.innerWidth,
      fits: document.documentElement.scrollWidth <= window.innerWidth,
    };
  });
}

test("an import's messages stand over the editor, the first error focused and in view at 1280x800, and on a phone", async () => {
  const page = await laptop();
  await settled(page);
  const draft = 'Kept\nA:1,\n@:Kept?,1,0,yes,no,maybe;\n';
  await paste(page, draft);
  const bad = path.join(work, 'bad answers.csv');
  fs.writeFileSync(bad, 'question,a,b,c,correct\nQ,a,b,c,1\nR,a,b,c,7\nS,a,b,1\n');
  await (await page.$('#open')).uploadFile(bad);
  await page.waitForFunction(
    () => !document.getElementById('import-report').hidden && document.activeElement.classList.contains('error'),
    { timeout: 30000 },
  );
  const f = await focused(page);
  assert.strictEqual(f.text, "bad answers.csv:3: error: correct choice '7': it must be 1, 2 or 3");
  assert.ok(f.inView && !f.scrolled && f.fits, JSON.stringify(f));
  assert.match(await page.$eval('#import-title', (e) => e.textContent), /bad answers\.csv/);
  // Nothing written: the draft stands.
  assert.strictEqual(await page.$eval('#text', (e) => e.value), draft);

  // A file that is no text, nor a spreadsheet, never reaches the draft,
  // nor makes one.
  const stored = () =>
    page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('zoq-studio-draft')).length);
  const before = await stored();
  await (await page.$('#open')).uploadFile(path.join(SOURCE, 'packaging/icons/zoq-32.png'));
  await page.waitForFunction(() => /neither text/.test(document.activeElement.textContent), { timeout: 30000 });
  assert.ok((await focused(page)).inView);
  assert.strictEqual(await page.$eval('#text', (e) => e.value), draft);
  assert.strictEqual(await stored(), before);
  await done(page);

  // On a phone the messages fit its width, the error brought into view.
  const phone = await openPage(browser, site.url + 'studio.html', (p) =>
    p.setViewport({ width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true }),
  );
  await settled(phone);
  await (await phone.$('#open')).uploadFile(bad);
  await phone.waitForFunction(() => document.activeElement.classList.contains('error'), { timeout: 30000 });
  const p = await focused(phone);
  assert.ok(p.inView && p.fits, JSON.stringify(p));
  await done(phone);
});

test("a workbook's other sheet is chosen over its messages", async () => {
  const page = await laptop();
  await settled(page);
  const book = path.join(SOURCE, 'tests/fixtures/sheets/two-sheets.ods');
  await (await page.$('#open')).uploadFile(book);
  // Its first sheet holds no table: an error, and the chooser.
  await page.waitForFunction(
    () => !document.getElementById('import-sheet-label').hidden && document.activeElement.classList.contains('error'),
    { timeout: 30000 },
  );
  assert.deepStrictEqual(await page.$$eval('#import-sheet option', (l) => l.map((o) => o.textContent)), [
    'Notes',
    'クイズ',
  ]);
  await page.select('#import-sheet', '2');
  const want = spawnSync(IMPORT, ['--sheet', 'クイズ', book]);
  assert.strictEqual(want.status, 0);
  await page.waitForFunction((t) => window.zoqStudio.checkedText === t, { timeout: 30000 }, want.stdout.toString());
  await done(page);
});

test('the draft goes out as GIFT as zoq-import writes it', async () => {
  const page = await studio();
  await settled(page);
  const draft = 'Out\nA:2,\n@:What is {this}?,2,0,a = b,c ~ d,#e;\n@:羊羹の原料になる豆は？,2,0,大豆,小豆,黒豆;\n';
  await paste(page, draft);
  const file = path.join(work, 'out.txt');
  fs.writeFileSync(file, draft);
  const want = spawnSync(IMPORT, ['--to-gift', file]);
  assert.strictEqual(want.status, 0);
  const got = await page.evaluate(async () => Array.from(await zoqImport.toGift(zoqStudio.quiz().bytes)));
  assert.ok(Buffer.from(got).equals(want.stdout), Buffer.from(got).toString());
  assert.match(want.stdout.toString(), /What is \\\{this\\\}\? \{\n\t~a \\= b\n\t=c \\~ d\n\t~\\#e\n\}/);
  await done(page);
});

test('a reload keeps the draft', async () => {
  const page = await studio();
  await settled(page);
  const draft = 'Draft\nA:1,\n@:Kept?,1,0,yes,no,maybe;\n';
  await paste(page, draft);
  await page.reload();
  await settled(page);
  assert.strictEqual(await page.$eval('#text', (e) => e.value), draft);
  await done(page);
});

test("the player's first view links to the studio", async () => {
  const page = await openPage(browser, site.url);
  await page.waitForFunction(() => !document.getElementById('start').hidden);
  assert.strictEqual(await page.$eval('#to-studio', (a) => new URL(a.href).pathname), '/studio.html');
  await done(page);
});

// The drafts as the select lists them: [key, label].
function drafts(page) {
  return page.$$eval('#drafts option', (l) => l.map((o) => [o.value, o.textContent]));
}
async function untilText(page, text) {
  await page.waitForFunction(
    (t) => document.getElementById('text').value === t && window.zoqStudio.checkedText === t,
    { timeout: 30000 },
    text,
  );
}
const OLD = 'Old\nA:1,\n@:Kept?,1,0,yes,no,maybe;\n';
const LINKED = 'Linked\nA:1,\n@:From a link?,1,0,a,b,c;\n';

test('a link opens as a new draft beside the one stored; a draft goes only when the author says so', async () => {
  // A draft kept by the studio from before there were several.
  const first = await studio();
  await settled(first);
  await first.evaluate((t) => {
    localStorage.clear();
    localStorage.setItem('zoq-studio-draft', JSON.stringify({ text: t, encoding: 'utf-8' }));
  }, OLD);
  await done(first);

  const page = await studio('#' + fragment(Buffer.from(LINKED)));
  await untilText(page, LINKED);
  const stored = await page.evaluate(() =>
    Object.keys(localStorage).map((k) => {
      try {
        return JSON.parse(localStorage.getItem(k)).text;
      } catch (e) {
        return null;
      }
    }),
  );
  assert.ok(stored.includes(OLD) && stored.includes(LINKED), JSON.stringify(stored));
  assert.strictEqual(await page.evaluate(() => location.hash), '');
  assert.match(await page.$eval('#draft-note', (e) => e.textContent), /new draft/);
  let list = await drafts(page);
  assert.strictEqual(list.length, 2, JSON.stringify(list));
  const old = list.find(([, label]) => label.startsWith('Old'));
  assert.ok(old, JSON.stringify(list));
  await page.select('#drafts', old[0]);
  await untilText(page, OLD);
  await done(page);

  // The same link again opens the draft that holds it, not a third.
  const again = await studio('#' + fragment(Buffer.from(LINKED)));
  await untilText(again, LINKED);
  assert.strictEqual((await drafts(again)).length, 2);
  // Deleting asks; a no keeps it.
  const answers = [];
  again.on('dialog', (d) => {
    answers.push(d.message());
    return answers.length === 1 ? d.dismiss() : d.accept();
  });
  await again.click('#delete-draft');
  assert.strictEqual((await drafts(again)).length, 2);
  await again.click('#delete-draft');
  await untilText(again, OLD);
  list = await drafts(again);
  assert.deepStrictEqual(
    list.map(([key]) => key),
    ['zoq-studio-draft'],
  );
  assert.strictEqual(answers.length, 2);
  assert.match(answers[0], /Delete the draft "Linked"/);
  // A file opened comes in beside it too.
  const opened = path.join(work, 'opened.txt');
  fs.writeFileSync(opened, 'Opened\nA:1,\n@:From the disk?,1,0,a,b,c;\n');
  await (await again.$('#open')).uploadFile(opened);
  await untilText(again, fs.readFileSync(opened, 'utf8'));
  assert.strictEqual((await drafts(again)).length, 2);
  assert.match(await again.$eval('#draft-note', (e) => e.textContent), /opened\.txt is open as a new draft/);
  await done(again);
});

test('a draft the browser cannot keep says so', async () => {
  const page = await studio();
  await settled(page);
  // The storage filled to its quota.
  await page.evaluate(() => {
    for (let i = 0, size = 1 << 20; size > 1000; i++) {
      try {
        localStorage.setItem('filler-' + i, 'x'.repeat(size));
      } catch (e) {
        size >>= 1;
      }
    }
  });
  try {
    await paste(page, 'Full\nA:1,\n@:' + 'Too much to keep?'.repeat(1000) + ',1,0,a,b,c;\n');
    assert.match(await page.$eval('#unsaved', (e) => e.textContent), /could not be kept.*download it/);
  } finally {
    await page.evaluate(() =>
      Object.keys(localStorage)
        .filter((k) => k.startsWith('filler-'))
        .forEach((k) => localStorage.removeItem(k)),
    );
  }
  await paste(page, 'Room again\nA:1,\n@:Kept?,1,0,a,b,c;\n');
  assert.strictEqual(await page.$eval('#unsaved', (e) => e.textContent), '');
  await done(page);
});

test('a link put into the address of an open studio opens as a new draft', async () => {
  const page = await studio();
  await settled(page);
  const before = (await drafts(page)).filter(([key]) => key);
  const t = 'Later\nA:1,\n@:Came by hashchange?,1,0,a,b,c;\n';
  await page.evaluate(
    (h) => {
      location.hash = h;
    },
    fragment(Buffer.from(t)),
  );
  await untilText(page, t);
  assert.strictEqual(await page.evaluate(() => location.hash), '');
  const after = (await drafts(page)).filter(([key]) => key);
  assert.strictEqual(after.length, before.length + 1);
  for (const [key] of before)
    assert.ok(
      after.some(([k]) => k === key),
      key,
    );
  // A broken one says so and keeps what is open.
  await page.evaluate(() => {
    location.hash = '#quiz=AAAA';
  });
  await page.waitForFunction(() => !document.getElementById('problem').hidden);
  assert.match(await page.$eval('#problem', (e) => e.textContent), /no quiz that can be read/);
  assert.strictEqual(await page.$eval('#text', (e) => e.value), t);
  await done(page);
});

// `@:;` over and over: a link of some 500 characters holds 120 000 records.
test('a file of 120 000 records builds a window of rows, capped findings and bounded work a keystroke', async () => {
  const t = 'Many\nA:1,\n' + '@:;'.repeat(120000);
  const link = fragment(Buffer.from(t));
  assert.ok(link.length < 600, String(link.length));
  const page = await studio('#' + link);
  await untilText(page, t);
  const built = () =>
    page.evaluate(() => ({
      rows: document.querySelectorAll('#rows tr').length,
      findings: document.querySelectorAll('#findings li').length,
      lines: document.getElementById('gutter').textContent.split('\n').length,
      readOnly: document.getElementById('text').readOnly,
      note: (document.getElementById('rows-note') || {}).textContent,
      work: { ...window.zoqStudio.work },
    }));
  let b = await built();
  assert.strictEqual(b.rows, 200);
  assert.ok(b.findings <= 100, String(b.findings));
  assert.ok(b.lines <= 100, String(b.lines));
  assert.match(b.note, /of 120000/);
  // Too long to edit at a keystroke's cost: shown, and its first part offered.
  assert.strictEqual(b.readOnly, true);
  assert.strictEqual(await page.$eval('#big', (e) => e.hidden), false);
  await page.click('#trim');
  await page.waitForFunction(
    () =>
      !document.getElementById('text').readOnly &&
      window.zoqStudio.checkedText === document.getElementById('text').value,
    { timeout: 30000 },
  );
  const part = await page.$eval('#text', (e) => e.value);
  assert.ok(t.startsWith(part) && part.endsWith(';') && part.length <= 1 << 17, String(part.length));
  assert.strictEqual((await drafts(page)).filter(([, label]) => label.startsWith('Many')).length, 2);

  // A key typed into it: a window's rows and line numbers, no more.
  const start = (await built()).work;
  await page.click('#text');
  await page.evaluate(() => document.getElementById('text').setSelectionRange(12, 12));
  await page.keyboard.type('x');
  await page.waitForFunction(
    () =>
      window.zoqStudio.checkedText === document.getElementById('text').value &&
      window.zoqStudio.checkedText.includes('@:x;'),
    { timeout: 30000 },
  );
  b = await built();
  assert.ok(b.work.rows - start.rows <= 200, JSON.stringify([start, b.work]));
  assert.ok(b.work.fields - start.fields <= 200, JSON.stringify([start, b.work]));
  assert.ok(b.work.lines - start.lines <= 200, JSON.stringify([start, b.work]));
  assert.strictEqual(b.rows, 200);
  // Line numbers for the lines in view.
  const lines = 'Lines\nA:1,\n' + '@:Line,1,0,a,b,c;\n'.repeat(9000);
  await paste(page, lines);
  const gutter = await page.evaluate(() => {
    const area = document.getElementById('text');
    const height = parseFloat(getComputedStyle(area).lineHeight);
    area.scrollTop = 5000 * height;
    area.dispatchEvent(new Event('scroll'));
    const g = document.getElementById('gutter');
    return { first: Math.round(area.scrollTop / height) + 1, numbers: g.textContent.trim().split('\n').map(Number) };
  });
  assert.strictEqual(gutter.numbers[0], gutter.first);
  assert.ok(gutter.numbers.length < 100, String(gutter.numbers.length));
  await paste(page, part);
  // The cursor at the last record: the window follows it.
  const records = part.split('@:').length - 1;
  await page.evaluate(() => {
    const area = document.getElementById('text');
    area.setSelectionRange(area.value.length, area.value.length);
    area.dispatchEvent(new Event('keyup'));
  });
  await page.waitForFunction(
    (n) =>
      document.querySelector('#rows tr.current') &&
      document.querySelector('#rows tr.current').dataset.record === String(n - 1),
    { timeout: 30000 },
    records,
  );
  assert.strictEqual(await page.$$eval('#rows tr', (l) => l.length), 200);
  // The next visit: the same window.
  await page.reload();
  await settled(page);
  b = await built();
  assert.strictEqual(b.rows, 200);
  assert.ok(b.work.rows <= 400 && b.work.fields <= 400, JSON.stringify(b.work));
  await done(page);
});

// A link of 400 KB that holds 300 MB.
test('a link that inflates past 1 MiB is refused with the JS heap bounded; so is one too long', async () => {
  const bomb = await zerosLink(300);
  const page = await studio();
  await settled(page);
  const long = 'quiz=' + 'A'.repeat((await page.evaluate(() => zoqShare.MAX_LINK)) + 1);
  for (const [hash, said] of [
    [bomb, /holds more than 1048576 bytes/],
    [long, /characters long/],
  ]) {
    await page.evaluate(() => {
      document.getElementById('problem').hidden = true;
    });
    const grew = await heapGrowth(page, async () => {
      await page.evaluate((h) => {
        location.hash = h;
      }, hash);
      await page.waitForFunction(() => !document.getElementById('problem').hidden, { timeout: 60000 });
    });
    assert.match(await page.$eval('#problem', (e) => e.textContent), said);
    assert.ok(grew < 32 << 20, hash.length + ': the heap grew by ' + grew + ' bytes');
  }
  await done(page);
});

test("on a phone the drafts' controls and a large file's notes fit the width and can be tapped", async () => {
  const t = 'Many\nA:1,\n' + '@:;'.repeat(50000);
  const page = await openPage(browser, site.url + 'studio.html#' + fragment(Buffer.from(t)), (p) =>
    p.setViewport({ width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true }),
  );
  await untilText(page, t);
  const boxes = await page.$$eval(
    'header button, header select, header .button, #big button, #rows-window button',
    (l) =>
      l.map((e) => {
        const r = e.getBoundingClientRect();
        return { id: e.id || e.textContent, left: r.left, right: r.right, height: r.height };
      }),
  );
  assert.ok(boxes.length >= 8, JSON.stringify(boxes));
  for (const b of boxes) {
    assert.ok(b.left >= 0 && b.right <= 320, JSON.stringify(b));
    assert.ok(b.height >= 24, JSON.stringify(b));
  }
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 320));
  await done(page);
});

test('the clock the author chooses travels in the play link; played on it, the results say so', async () => {
  const bytes = fs.readFileSync(path.join(SOURCE, 'tests/fixtures/games/five.txt'));
  const page = await studio('#' + fragment(bytes));
  await settled(page);
  await page.select('#clock', 'off');
  await page.waitForFunction(() => window.zoqStudio.links.play.includes('clock=off'), { timeout: 30000 });
  const href = await page.$eval('#play-link', (a) => a.href);
  assert.match(href, /\/index\.html\?clock=off#quiz=/);
  await done(page);
  // At 1000000 the right lines are 1, 2, 3, 1, 3.
  const player = await openPage(browser, href.replace('#', '&mute=1&start=1000000#'));
  await player.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
  assert.strictEqual(await player.$eval('#clock', (e) => e.value), 'off');
  await player.click('#play-anyway');
  await untilScreen(player, 'Ｅnd Programe');
  await player.keyboard.press('Enter', { delay: 80 });
  for (const [n, key] of ['KeyZ', 'KeyX', 'KeyC', 'KeyZ', 'KeyC'].entries()) {
    await untilScreen(player, '／(' + String(n + 1).padStart(3) + ')');
    await untilScreen(player, 'ﾛ３ﾛ');
    // Well past the game's own ten seconds: no bar, no time-out.
    if (n === 0) await new Promise((r) => setTimeout(r, 11000));
    const shown = await player.$eval('#screen', (e) => e.textContent);
    assert.ok(!shown.includes('残り') && !shown.includes('時間切れ'), shown);
    await player.keyboard.press(key, { delay: 80 });
    await untilScreen(player, '正解だす！');
  }
  await untilScreen(player, '結果');
  await untilScreen(player, '持ち時間  なし');
  assert.match(await player.$eval('#screen', (e) => e.textContent), /得点 \(  50\)/);
  await done(player);
});

// FNV-1a, 64 bits: a question file's identity, as a record names it.
function quizHash(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, '0');
}
function resultLink(sent) {
  return (
    site.url + 'studio.html#result=' + zlib.deflateRawSync(Buffer.from(JSON.stringify(sent))).toString('base64url')
  );
}

test('thirty result links from scripted games give the table the headless host gives; changed ones are marked', async () => {
  const quiz = fs.readFileSync(path.join(SOURCE, 'tests/fixtures/games/five.txt'));
  const hash = quizHash(quiz);
  const dir = fs.mkdtempSync(path.join(work, 'results-'));
  fs.writeFileSync(path.join(dir, 'five.txt'), quiz);
  // At 1000000 the right lines are 1, 2, 3, 1, 3 and questions come in order.
  const RIGHT = ['Z', 'X', 'C', 'Z', 'C'];
  const WRONG = ['X', 'C', 'Z', 'C', 'Z'];
  const games = [];
  for (let g = 0; g < 24; g++) {
    // At most three misses, so that every game reaches its results.
    const plan = [0, 1, 2, 3, 4].map((q) => ((g >> q) & 1 && q < 3 ? ((q + g) % 2 ? 'wrong' : 'timeout') : 'right'));
    let script = 'until Ｅnd Programe\nsettle\npress RETURN\n';
    plan.forEach((o, q) => {
      script +=
        'until ／(' +
        String(q + 1).padStart(3) +
        ')\nuntil 残り\nsnap q' +
        q +
        '\nwait ' +
        (300 + ((700 * g) % 2000)) +
        '\n';
      if (o === 'right') script += 'press ' + RIGHT[q] + '\nuntil 正解だす\n';
      else if (o === 'wrong') script += 'press ' + WRONG[q] + '\nuntil 不正解だす\n';
      else script += 'until 時間切れだ\n';
    });
    script += 'until ～ 結果 ～\nsettle\nsnap results\n';
    fs.writeFileSync(path.join(dir, 'game' + g + '.txt'), script);
    const r = spawnSync(
      NATIVE,
      [
        '--headless',
        '--start-time',
        '1000000',
        '--script',
        'game' + g + '.txt',
        '--snapshots',
        'snaps' + g,
        '--record',
        'record' + g + '.txt',
        '--data-dir',
        path.join(SOURCE, 'assets'),
        'five.txt',
      ],
      { cwd: dir, encoding: 'utf8' },
    );
    assert.strictEqual(r.status, 4, r.stderr);
    const shown = fs.readFileSync(path.join(dir, 'snaps' + g, 'results.txt'), 'utf8').split('\n');
    const n = (row) => [...shown[row].matchAll(/\(\s*(\d+)\)/g)].map((m) => m[1]);
    // The file's questions as the draw asked them.
    const per = ['', '', '', '', ''];
    plan.forEach((o, q) => {
      const text = fs.readFileSync(path.join(dir, 'snaps' + g, 'q' + q + '.txt'), 'utf8').split('\n')[6];
      per[Number(/Question number (\d)/.exec(text)[1]) - 1] = o;
    });
    games.push({
      name: 'learner ' + g,
      plan: per,
      score: n(16)[0],
      correct: n(14)[0],
      rate: n(18)[0],
      record: fs.readFileSync(path.join(dir, 'record' + g + '.txt'), 'utf8'),
    });
  }
  const sent = games.map((g) => ({
    v: 1,
    quiz: hash,
    name: g.name,
    claim: { score: g.score, correct: g.correct, rate: g.rate },
    record: g.record,
  }));
  const changed = [
    ['claims another score', { ...sent[0], name: 'x1', claim: { ...sent[0].claim, score: '99' } }, /claims score 99/],
    [
      'keys cut before the results',
      { ...sent[1], name: 'x2', record: sent[1].record.split('\n').slice(0, 20).join('\n') + '\n' },
      /does not reach/,
    ],
    ['another quiz', { ...sent[2], name: 'x3', quiz: '0123456789abcdef' }, /another quiz/],
    [
      'a line no recorder writes',
      { ...sent[3], name: 'x4', record: sent[3].record + 'snap x\n' },
      /no record of a game/,
    ],
    [
      'its record names another file',
      { ...sent[4], name: 'x5', record: sent[4].record.replace(hash, 'fedcba9876543210') },
      /names another quiz/,
    ],
    [
      'an answer key changed',
      {
        ...sent[5],
        name: 'x6',
        record: sent[5].record.replace(/down ([ZXC])/, (m, k) => 'down ' + (k === 'Z' ? 'X' : 'Z')),
      },
      /claims|does not reach/,
    ],
  ];
  const links = sent.map(resultLink).concat(changed.map((c) => resultLink(c[1])));
  assert.strictEqual(links.length, 30);

  const page = await studio('#' + fragment(quiz));
  await settled(page);
  await page.evaluate((t) => {
    document.getElementById('results-paste').value = t;
  }, links.join('\n'));
  const started = Date.now();
  await page.click('#results-check');
  await page.waitForFunction(() => document.getElementById('results').dataset.checked === '30', { timeout: 120000 });
  console.log('replay per result: ' + ((Date.now() - started) / 30).toFixed(1) + ' ms');
  const rows = await page.evaluate(() => window.zoqResults.rows());
  for (const [i, g] of games.entries()) {
    const row = rows[i];
    assert.strictEqual(row.name, g.name);
    assert.ok(row.counted, g.name + ': ' + row.note);
    assert.deepStrictEqual([row.score, row.correct, row.rate], [g.score, g.correct, g.rate], g.name);
    assert.deepStrictEqual(row.per, g.plan, g.name);
  }
  for (const [i, [what, , says]] of changed.entries()) {
    const row = rows[games.length + i];
    assert.ok(!row.counted, what);
    assert.match(row.note, says, what);
  }
  // Missed most: the foot counts the counted rows' wrong and timed-out answers.
  const foot = await page.$$eval('#results-table tfoot td', (tds) => tds.slice(1).map((t) => t.textContent));
  assert.deepStrictEqual(
    foot,
    [0, 1, 2, 3, 4].map((q) => String(games.filter((g) => g.plan[q] !== 'right').length)),
  );
  const csv = await page.evaluate(() => window.zoqResults.csv());
  assert.ok(csv.startsWith('\uFEFFname,score,'));
  assert.strictEqual(csv.split('\r\n').length, 32);
  await page.setViewport({ width: 1280, height: 900 });
  await page.$eval('#results', (e) => e.scrollIntoView());
  if (process.env.ZOQ_ARTIFACTS) fs.mkdirSync(process.env.ZOQ_ARTIFACTS, { recursive: true });
  await page.screenshot({
    path: process.env.ZOQ_ARTIFACTS
      ? path.join(process.env.ZOQ_ARTIFACTS, 'results-view.png')
      : path.join(dir, 'results-view.png'),
  });
  await done(page);
});

test('a phone sends its result from the results screen; the studio counts it as its replay shows', async () => {
  const quiz = fs.readFileSync(path.join(SOURCE, 'tests/fixtures/games/five.txt'));
  const phone = await openPage(browser, site.url + 'index.html?mute=1&start=1000000&touch=1#' + fragment(quiz), (p) =>
    p.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }),
  );
  await phone.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
  await phone.click('#play-anyway');
  await untilScreen(phone, 'Ｅnd Programe');
  await phone.keyboard.press('Enter', { delay: 80 });
  // At 1000000 the right lines are 1, 2, 3, 1, 3: the third is missed.
  for (const [n, key] of ['KeyZ', 'KeyX', 'KeyZ', 'KeyZ', 'KeyC'].entries()) {
    await untilScreen(phone, '／(' + String(n + 1).padStart(3) + ')');
    await untilScreen(phone, '残り');
    await phone.keyboard.press(key, { delay: 80 });
    await untilScreen(phone, 'だす！');
  }
  await untilScreen(phone, '～ 結果 ～');
  await phone.waitForSelector('#send-offer', { visible: true, timeout: 30000 });
  await phone.tap('#send-offer');
  await phone.type('#send-name', 'Hanako Z X');
  // The letters went into the name, not to the game.
  assert.ok((await phone.$eval('#screen', (e) => e.textContent)).includes('～ 結果 ～'));
  await phone.tap('#send-make');
  await phone.waitForFunction(() => document.getElementById('send-result').dataset.link, { timeout: 30000 });
  const link = await phone.$eval('#send-result', (e) => e.dataset.link);
  assert.match(link, /\/studio\.html#result=[A-Za-z0-9_-]+$/);
  const box = await phone.$eval('#send-result', (e) => e.getBoundingClientRect().toJSON());
  assert.ok(box.left >= 0 && box.right <= 390, JSON.stringify(box));
  if (process.env.ZOQ_ARTIFACTS) {
    await phone.$eval('#send-result', (e) => e.scrollIntoView());
    await phone.screenshot({ path: path.join(process.env.ZOQ_ARTIFACTS, 'phone-send-my-result.png') });
  }
  await done(phone);

  const page = await studio('#' + fragment(quiz));
  await settled(page);
  await page.evaluate((t) => {
    document.getElementById('results-paste').value = t;
  }, link);
  await page.click('#results-check');
  await page.waitForFunction(() => document.getElementById('results').dataset.checked === '1', { timeout: 30000 });
  const [row] = await page.evaluate(() => window.zoqResults.rows());
  assert.ok(row.counted, row.note);
  assert.strictEqual(row.name, 'Hanako Z X');
  assert.deepStrictEqual([row.correct, row.rate], ['4', '80']);
  assert.strictEqual(row.per.filter((o) => o === 'wrong').length, 1);
  await done(page);
});

test('the play link as a QR code, with the title the author typed beside the file, scans back to the link', async () => {
  const bytes = fs.readFileSync(path.join(SOURCE, 'tests/e2e/fixtures/thirty.txt'));
  const page = await studio('#' + fragment(bytes));
  await page.setViewport({ width: 1280, height: 800 });
  await settled(page);
  await page.type('#share-title', 'Class 3B: rivers & lakes');
  await page.waitForFunction(() => window.zoqStudio.links.play.includes('&title='), { timeout: 30000 });
  const links = await page.evaluate(() => window.zoqStudio.links);
  assert.ok(fileOf(links.play.split('&title=')[0]).equals(bytes), 'the file is the file, the title beside it');
  assert.strictEqual(new URLSearchParams(links.play.split('#')[1]).get('title'), 'Class 3B: rivers & lakes');
  await page.click('#qr-show');
  await page.waitForSelector('#qr-code', { visible: true });
  const box = await page.$eval('#qr-code', (c) => c.getBoundingClientRect().toJSON());
  assert.ok(box.width >= 500, 'big enough for a projector: ' + box.width);
  // Decoded from what the screen shows, as a phone's camera would.
  const found = await scanQr(page, box);
  assert.strictEqual(found, new URL(links.play, site.url + 'studio.html').href);
  await done(page);
  // The link opens the same file in the player.
  const player = await openPage(browser, found.replace('#', '?mute=1#'));
  await player.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
  await done(player);
});
