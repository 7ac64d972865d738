// A class's whole loop, as a teacher and five learners go through it: a
// Japanese sheet saved as Shift-JIS imported in the studio (and the same as
// LibreOffice's .xlsx, where zoq-import reads spreadsheets), a title typed,
// the play link's QR code read from the screen as a phone's camera reads
// it, five phones (a browser context each, at a phone's size) opening what
// it holds and playing to the results with answers of their own, each
// sending its result by the room code of a page served by serve.py
// --relay on 127.0.0.1; then the studio's results table, and the CSV it
// exports, held to what the native headless host shows when it plays each
// sent record: score, right answers, rate, rating, each question's outcome
// and the time used.
// ZOQ_SITE: the site folder; ZOQ_NATIVE, ZOQ_IMPORT: the native zoq and zoq-import.
// ZOQ_ARTIFACTS, when set: a folder for screenshots of the results view and
// of a phone that sent its result; ZOQ_KEEP: the work folder is kept (the
// native scripts, traces and snapshots, the CSV downloaded).
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { launch, untilScreen, openPage, done, scanQr } = require('./harness.js');

const SOURCE = path.resolve(__dirname, '../..');
const SITE = process.env.ZOQ_SITE;
const NATIVE = process.env.ZOQ_NATIVE;
const IMPORT = process.env.ZOQ_IMPORT;
const ARTIFACTS = process.env.ZOQ_ARTIFACTS;

// The sheets a teacher brings, each imported in turn in the studio, which
// must make of each what the native zoq-import makes, the same questions;
// the loop plays the last.
const SHEETS = [
  // Excel's Japanese CSV: Shift-JIS, CR LF, a header row, a full-width
  // digit in the answer column, a quoted comma.
  {
    file: path.join(SOURCE, 'tests/fixtures/sheets/class-sjis.csv'),
    notes: [/class-sjis\.csv: note: read as Shift-JIS/, /class-sjis\.csv:5: note: .*'２' read as 2/],
  },
  // The same sheet as LibreOffice saves it in .xlsx (soffice --headless
  // --convert-to xlsx of its UTF-8): rich-text runs in the shared strings,
  // numbers as numbers, the full-width digit a string.
  { file: path.join(SOURCE, 'tests/fixtures/sheets/class.xlsx'), notes: [/class\.xlsx:5: note: .*'２' read as 2/] },
];
const TITLE = '２年Ａ組 ふりかえり';
// The whole loop's bound (ctest's is 300 s): it takes some 25 s.
const LOOP_MS = 200000;

// Each phone's answers, in the order its game asks: at most two misses, so
// that every game reaches its results; a timed-out question lets the
// clock run out.
const PLANS = [
  ['right', 'right', 'right', 'right', 'right'],
  ['wrong', 'right', 'right', 'right', 'right'],
  ['right', 'timeout', 'right', 'wrong', 'right'],
  ['right', 'right', 'wrong', 'wrong', 'right'],
  ['timeout', 'right', 'right', 'right', 'wrong'],
];
// Names a CSV has to quote, ones that are no ASCII, and one a spreadsheet
// would run as a formula: a learner's link is no trusted source.
const NAMES = ['佐藤 あおい', '=1+1', 'Chen, Li', 'Dana "D"', 'えま'];
// A CSV cell as a spreadsheet takes it for text (OWASP's form: a leading ').
const asText = (v) => (/^[=+\-@\t\r]/.test(v) ? "'" + v : v);

// serve.py --relay on a free port of 127.0.0.1, once it has said where.
async function serveRelay() {
  const child = spawn('python3', [path.join(SOURCE, 'scripts/serve.py'), '--port', '0', '--relay', SITE], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  const port = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = /Ctrl-C/.test(out) && /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.on('exit', (code) => reject(new Error('serve.py exited with ' + code + ': ' + out)));
  });
  const stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      const again = setInterval(() => child.kill('SIGINT'), 2000);
      child.on('exit', () => {
        clearInterval(again);
        resolve();
      });
      child.kill('SIGINT');
    });
  return { url: 'http://127.0.0.1:' + port + '/', stop };
}

// The records of a question file: its question, right line and choices.
function questionsOf(text) {
  return [...text.matchAll(/@:([^,]*),(\d+),\d+,([^,]*),([^,]*),([^;]*);/g)].map((m) => ({
    text: m[1],
    right: Number(m[2]),
    choices: [m[3], m[4], m[5]],
  }));
}

const pad = (n) => String(n).padStart(3);
const rowsOf = (text) => text.split('\n');

// One phone's game: the link opened, each question answered as its plan
// says (the right line read off the screen), the result sent to the room;
// the result link as the phone shows it in a QR code.
async function playAndSend(context, link, quiz, plan, name, room, shot) {
  const phone = await openPage(context, link, (p) =>
    p.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }),
  );
  await phone.waitForFunction(() => !document.getElementById('check').hidden, { timeout: 30000 });
  assert.strictEqual(await phone.$eval('#check-title', (e) => e.textContent), TITLE, 'the landing names the quiz');
  await phone.click('#play-anyway');
  await untilScreen(phone, 'Ｅnd Programe');
  await phone.keyboard.press('Enter', { delay: 80 });
  for (const [n, outcome] of plan.entries()) {
    await untilScreen(phone, '／(' + pad(n + 1) + ')');
    await untilScreen(phone, '残り');
    const rows = rowsOf(await phone.$eval('#screen', (e) => e.textContent));
    const q = quiz.find((x) => x.text === rows[6].trim());
    assert.ok(q, 'a question of the quiz: ' + rows[6]);
    const right = [13, 15, 17].findIndex((r) => rows[r].trim().endsWith(q.choices[q.right - 1]));
    assert.ok(right >= 0, rows.join('\n'));
    if (outcome === 'timeout') {
      await untilScreen(phone, '時間切れだ！');
      continue;
    }
    const line = outcome === 'right' ? right : (right + 1 + (n % 2)) % 3;
    await phone.keyboard.press(['KeyZ', 'KeyX', 'KeyC'][line], { delay: 80 });
    await untilScreen(phone, outcome === 'right' ? '正解だす！' : '不正解だす！');
  }
  await untilScreen(phone, '～ 結果 ～');
  await phone.waitForSelector('#send-offer', { visible: true, timeout: 30000 });
  await phone.tap('#send-offer');
  await phone.type('#send-name', name);
  await phone.type('#send-room', room.toLowerCase());
  await phone.tap('#send-make');
  await phone.waitForFunction(() => /^Sent to room/.test(document.getElementById('send-link-note').textContent), {
    timeout: 30000,
  });
  const sent = await phone.$eval('#send-result', (e) => e.dataset.link);
  // Its QR code, for a teacher without the room, read off the phone's screen.
  await phone.waitForFunction(() => document.getElementById('send-result').dataset.qr, { timeout: 30000 });
  await phone.$eval('#send-qr', (e) => e.scrollIntoView({ block: 'center' }));
  assert.strictEqual(await scanQr(phone), sent, name + ': the QR code on the phone');
  if (shot) {
    await phone.$eval('#send-result', (e) => e.scrollIntoView({ block: 'end' }));
    await phone.screenshot({ path: shot });
  }
  await done(phone);
  return sent;
}

// Where a replay reads the screen: at the start of the first frame after a
// change (a frame is 440 lines of 1/24830 s, counted without drift).
const FRAME_NUM = 440n * 1000000000n,
  LINE_RATE = 24830n;
function frameAfter(ms) {
  const [whole, part = ''] = ms.split('.');
  const ns = BigInt(whole) * 1000000n + BigInt((part + '000000').slice(0, 6));
  return (((ns * LINE_RATE) / FRAME_NUM + 1n) * FRAME_NUM) / LINE_RATE;
}

// A sent record played by the native headless host, with a look at the
// screen where each question comes up and where it is judged: untils and
// snapshots after the key before (the menu's, or the answer before, the
// game acting on a key's release), each question's as soon as the one
// before is judged, so that each matches where its text first shows. What
// the run showed, as the studio's table has it.
function nativeReplay(dir, tag, record, plan, quiz) {
  const script = [],
    looks = [];
  const look = (text, what) => {
    script.push('until ' + text, 'snap ' + tag + '-' + looks.length);
    looks.push(what);
  };
  // From question i on, until one that a key answers.
  let asking = -1;
  const comeUp = (i) => {
    for (asking = i; asking < plan.length; asking++) {
      look('／(' + pad(asking + 1) + ')', { shown: asking });
      if (plan[asking] !== 'timeout') return;
      look('時間切れだ！', { judged: asking });
    }
  };
  for (const line of record.replace(/\n$/, '').split('\n')) {
    script.push(line);
    if (asking < 0 && line === 'up RETURN') {
      comeUp(0);
    } else if (/^up [ZXC]$/.test(line) && asking >= 0 && asking < plan.length) {
      look('だす！', { judged: asking });
      comeUp(asking + 1);
    }
  }
  script.push('until ～ 結果 ～', 'settle', 'snap ' + tag + '-results');
  fs.writeFileSync(path.join(dir, tag + '.txt'), script.join('\n') + '\n');
  const r = spawnSync(
    NATIVE,
    [
      '--headless',
      '--script',
      tag + '.txt',
      '--trace',
      tag + '-trace.txt',
      '--snapshots',
      'snaps',
      '--data-dir',
      path.join(SOURCE, 'assets'),
      'quiz.txt',
    ],
    { cwd: dir, encoding: 'utf8' },
  );
  assert.strictEqual(r.status, 4, tag + ': ' + r.stderr);
  const times = fs
    .readFileSync(path.join(dir, tag + '-trace.txt'), 'utf8')
    .split('\n')
    .map((l) => /^(\d+\.\d+) until /.exec(l))
    .filter(Boolean)
    .map((m) => m[1]);
  assert.strictEqual(times.length, looks.length + 1, tag + ': each until of the script in the trace');
  const snap = (name) => rowsOf(fs.readFileSync(path.join(dir, 'snaps', tag + '-' + name + '.txt'), 'utf8'));
  const per = quiz.map(() => '');
  const shownAt = [];
  let ns = 0n;
  looks.forEach((what, k) => {
    if ('shown' in what) {
      shownAt[what.shown] = frameAfter(times[k]);
      return;
    }
    const rows = snap(k);
    const q = quiz.findIndex((x) => x.text === rows[6].trim());
    assert.ok(q >= 0, tag + ': ' + rows[6]);
    const message = rows[21];
    per[q] = message.includes('時間切れだ！') ? 'timeout' : message.includes('不正解だす！') ? 'wrong' : 'right';
    assert.strictEqual(per[q], plan[what.judged], tag + ': question ' + (what.judged + 1) + ' as the phone played it');
    ns += ((frameAfter(times[k]) - shownAt[what.judged]) / 1000000n) * 1000000n;
  });
  const results = snap('results');
  const n = (row) => [...results[row].matchAll(/\(\s*(\d+)\)/g)].map((m) => m[1]);
  return {
    score: n(16)[0],
    correct: n(14)[0],
    rate: n(18)[0],
    rating: results[6].trim().replace(/^総評\s*:\s*/, ''),
    per,
    seconds: (Number(ns / 1000000n) / 1000).toFixed(1),
  };
}

// RFC 4180: quoted fields, doubled quotes, CR LF.
function parseCsv(text) {
  const rows = [];
  let row = [],
    field = '',
    quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        i++;
      } else if (c === '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      row.push(field);
      field = '';
    } else if (c === '\r' && text[i + 1] === '\n') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      i++;
    } else {
      field += c;
    }
  }
  assert.ok(!quoted && field === '' && row.length === 0, 'the CSV ends with a whole line');
  return rows;
}

test(
  "a class's loop: a Shift-JIS sheet and its .xlsx, a QR code, five phones by room code, the table and CSV of their replays",
  { timeout: LOOP_MS + 40000 },
  async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zoq-loop-'));
    const server = await serveRelay();
    const browser = await launch(['--lang=en-US']);
    // Past this the browser and the server are closed whatever still waits.
    let timer;
    const deadline = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error('the loop took more than ' + LOOP_MS / 1000 + ' s')), LOOP_MS);
    });
    try {
      await Promise.race([
        deadline,
        (async () => {
          const studio = await openPage(browser, server.url + 'studio.html', (p) =>
            p.setViewport({ width: 1280, height: 800 }),
          );
          await studio.waitForFunction(() => window.zoqStudio && window.zoqStudio.links, { timeout: 30000 });

          // The sheets, each as native zoq-import makes it, its notes said.
          let imported = null;
          for (const sheet of SHEETS) {
            const name = path.basename(sheet.file);
            const want = spawnSync(IMPORT, ['-o', path.join(work, name + '.txt'), name], {
              cwd: path.dirname(sheet.file),
              encoding: 'utf8',
            });
            assert.strictEqual(want.status, 0, want.stderr);
            const made = fs.readFileSync(path.join(work, name + '.txt'), 'utf8');
            if (imported)
              assert.deepStrictEqual(questionsOf(made), questionsOf(imported), name + ': the same questions');
            imported = made;
            await (await studio.$('#open')).uploadFile(sheet.file);
            await studio.waitForFunction(
              (text) => window.zoqStudio.checkedText === text && window.zoqStudio.linkedText === text,
              { timeout: 30000 },
              imported,
            );
            const said = await studio.evaluate(() => window.zoqStudio.imported);
            for (const note of sheet.notes) assert.match(said, note, name);
          }
          const quiz = questionsOf(imported);
          assert.strictEqual(quiz.length, 5);

          // The title beside the file, then the QR code as a camera sees it.
          await studio.type('#share-title', TITLE);
          await studio.waitForFunction(() => window.zoqStudio.links.play.includes('&title='), { timeout: 30000 });
          const play = await studio.evaluate(() => new URL(window.zoqStudio.links.play, location.href).href);
          await studio.click('#qr-show');
          await studio.waitForSelector('#qr-code', { visible: true });
          // What the screen shows, the code over the page, as a camera takes it.
          const scanned = await scanQr(studio);
          assert.strictEqual(scanned, play, 'the QR code on the screen');
          await studio.click('#qr-close');
          const bytes = zlib.inflateRawSync(Buffer.from(/#quiz=([A-Za-z0-9_-]+)/.exec(scanned)[1], 'base64url'));
          assert.strictEqual(bytes.toString(), imported, 'the link holds the file imported');
          fs.writeFileSync(path.join(work, 'quiz.txt'), bytes);

          await studio.click('#results-room');
          await studio.waitForFunction(() => document.getElementById('results').dataset.room, { timeout: 30000 });
          const room = await studio.$eval('#results', (e) => e.dataset.room);

          const contexts = [];
          const links = await Promise.all(
            PLANS.map(async (plan, p) => {
              const context = await (browser.createBrowserContext
                ? browser.createBrowserContext()
                : browser.createIncognitoBrowserContext());
              contexts.push(context);
              const shot = ARTIFACTS && p === 2 ? path.join(ARTIFACTS, 'send-my-result-390x844.png') : null;
              return playAndSend(context, scanned, quiz, plan, NAMES[p], room, shot);
            }),
          );
          await studio.waitForFunction(() => document.getElementById('results').dataset.checked === '5', {
            timeout: 60000,
          });

          // Each link's record, played by the native host.
          const expected = links.map((link, p) => {
            const sent = JSON.parse(
              zlib.inflateRawSync(Buffer.from(link.split('#result=')[1], 'base64url')).toString(),
            );
            assert.strictEqual(sent.name, NAMES[p]);
            return { name: NAMES[p], ...nativeReplay(work, 'phone' + p, sent.record, PLANS[p], quiz) };
          });
          const rows = await studio.evaluate(() => window.zoqResults.rows());
          const columns = await studio.$$eval('#results-table thead th', (l) => l.map((th) => th.textContent));
          const shown = await studio.$$eval('#results-table tbody tr', (l) =>
            l.map((tr) => ({
              cells: [...tr.cells].map((td) => td.textContent),
              outcomes: [...tr.cells].slice(8).map((td) => td.dataset.outcome),
            })),
          );
          assert.strictEqual(shown.length, 5);
          assert.deepStrictEqual(columns.slice(0, 8), [
            'name',
            'score',
            'right',
            'rate %',
            'rating',
            'clock',
            'time used (s)',
            'check',
          ]);
          for (const e of expected) {
            const row = rows.find((r) => r.name === e.name);
            assert.ok(row && row.counted, e.name + ': ' + (row && row.note));
            const line = shown.find((s) => s.cells[0] === e.name);
            assert.deepStrictEqual(
              line.cells.slice(1, 7),
              [e.score, e.correct, e.rate, e.rating, '10 s', e.seconds],
              e.name,
            );
            assert.deepStrictEqual(line.outcomes, e.per, e.name);
          }
          // Missed most: each question's wrong and timed-out answers.
          const foot = await studio.$$eval('#results-table tfoot td', (l) => l.slice(1).map((td) => td.textContent));
          assert.deepStrictEqual(
            foot,
            quiz.map((q, i) => String(expected.filter((e) => e.per[i] !== 'right').length)),
          );

          // The CSV as the button downloads it.
          const cdp = await studio.target().createCDPSession();
          await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: work });
          await studio.click('#results-csv');
          const file = path.join(work, 'results.csv');
          for (let i = 0; i < 100 && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
          const csv = fs.readFileSync(file);
          assert.ok(csv.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf])), 'a byte-order mark for Excel');
          const table = parseCsv(new TextDecoder('utf-8', { fatal: true }).decode(csv.subarray(3)));
          assert.deepStrictEqual(
            table[0],
            columns.slice(0, 8).concat(quiz.map((q, i) => 'Q' + (i + 1) + ' ' + q.text)),
          );
          const WORD = { right: 'right', wrong: 'wrong', timeout: 'timed out' };
          assert.deepStrictEqual(
            table.slice(1).sort(),
            expected
              .map((e) => [
                asText(e.name),
                e.score,
                e.correct,
                e.rate,
                e.rating,
                '10 s',
                e.seconds,
                'verified by replay',
                ...e.per.map((o) => WORD[o]),
              ])
              .sort(),
          );

          if (ARTIFACTS) {
            await studio.$eval('#results', (e) => e.scrollIntoView());
            await studio.screenshot({ path: path.join(ARTIFACTS, 'studio-results-room.png') });
          }
          await done(studio);
          for (const c of contexts) await c.close();
        })(),
      ]);
    } finally {
      clearTimeout(timer);
      await browser.close();
      await server.stop();
      if (!process.env.ZOQ_KEEP) fs.rmSync(work, { recursive: true, force: true });
      else console.log('kept ' + work);
    }
  },
);
