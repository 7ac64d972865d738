// node bench/web_results.js SITE ZOQ [ZOQ_JS]: the results view's figures.
// A game of 60 questions played right to its results by the native headless
// host (each question's right line read from a run to its screen), sent as a
// result link: the link's length. Thirty such links checked by the studio,
// each played again in the WebAssembly headless host: the time per result.
// The same record replayed by whole headless processes, the native ZOQ and
// the WebAssembly build under Node (ZOQ_JS, by default SITE/../src/zoq.js):
// the time per replay, start and exit included.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const { serve, launch } = require('../tests/web/harness.js');

const SOURCE = path.resolve(__dirname, '..');
const QUESTIONS = 60;
const LINKS = 30;
const REPLAYS = 20;

function hash(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, '0');
}

(async () => {
  const [site, zoq] = [path.resolve(process.argv[2]), path.resolve(process.argv[3])];
  const zoqJs = path.resolve(process.argv[4] || path.join(site, '../src/zoq.js'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zoq-bench-results-'));
  let file = 'Sixty questions\r\nA:' + QUESTIONS + ',\r\n';
  for (let q = 1; q <= QUESTIONS; q++) file += '@:Question ' + q + ' of the bench,1,0,RIGHT,wrong,also wrong;\r\n';
  const quiz = Buffer.from(file);
  fs.writeFileSync(path.join(dir, 'sixty.txt'), quiz);
  const run = (script, extra = []) => {
    fs.writeFileSync(path.join(dir, 's.txt'), script);
    return spawnSync(zoq, ['--headless', '--start-time', '1000000', '--script', 's.txt', '--snapshots', 'snaps',
      ...extra, '--data-dir', path.join(SOURCE, 'assets'), 'sixty.txt'], { cwd: dir, encoding: 'utf8' });
  };
  let script = 'until Ｅnd Programe\nsettle\npress RETURN\n';
  for (let n = 1; n <= QUESTIONS; n++) {
    script += 'until ／(' + String(n).padStart(3) + ')\nuntil 残り\nwait 1200\n';
    run(script + 'snap q\n');
    const rows = fs.readFileSync(path.join(dir, 'snaps/q.txt'), 'utf8').split('\n');
    const line = [1, 2, 3].find((l) => rows[11 + 2 * l].includes('RIGHT'));
    script += 'press ' + ['Z', 'X', 'C'][line - 1] + '\nuntil 正解だす\n';
  }
  const r = run(script + 'until ～ 結果 ～\nsettle\nsnap results\n', ['--record', 'record.txt']);
  const results = fs.readFileSync(path.join(dir, 'snaps/results.txt'), 'utf8');
  const record = fs.readFileSync(path.join(dir, 'record.txt'), 'utf8');
  const score = /得点\s*\(\s*(\d+)\)/.exec(results)[1];
  const sent = { v: 1, quiz: hash(quiz), name: 'A learner with a long name', claim: { score }, record };
  const packed = zlib.deflateRawSync(Buffer.from(JSON.stringify(sent))).toString('base64url');
  const server = await serve(site);
  const link = server.url + 'studio.html#result=' + packed;
  console.log('a 60-question game (status ' + r.status + ', score ' + score + '): record ' + record.length +
    ' bytes, result link ' + link.length + ' characters (' + packed.length + ' after #result=)');
  // The page's recorder also marks the clock once a second of the game.
  let last = 0;
  const marked = record.split('\n').flatMap((l) => {
    const at = /^at (\d+\.\d+)$/.exec(l);
    if (!at) return [l];
    const marks = [];
    for (let t = last + 1010; t < Number(at[1]); t += 1010) marks.push('at ' + t.toFixed(6));
    last = Number(at[1]);
    return [...marks, l];
  }).join('\n');
  const pageLink = server.url + 'studio.html#result=' +
    zlib.deflateRawSync(Buffer.from(JSON.stringify({ ...sent, record: marked }))).toString('base64url');
  console.log('the same game with the page\'s clock marks: record ' + marked.length + ' bytes, result link ' +
    pageLink.length + ' characters');

  // The record replayed as `zoq --headless --script RECORD FILE` plays it.
  for (const [what, command, pre] of [['native headless host', zoq, []], ['WebAssembly headless host under Node', process.execPath, [zoqJs]]]) {
    const times = [];
    let status = null;
    for (let i = 0; i < REPLAYS; i++) {
      const t0 = process.hrtime.bigint();
      const replay = spawnSync(command, [...pre, '--headless', '--script', 'record.txt', '--data-dir',
        path.join(SOURCE, 'assets'), 'sixty.txt'], { cwd: dir, encoding: 'utf8' });
      times.push(Number(process.hrtime.bigint() - t0) / 1e6);
      status = replay.status;
      if (!/～ 結果 ～/.test(replay.stdout)) throw new Error(what + ': the replay ends off the results');
    }
    times.sort((a, b) => a - b);
    console.log('replayed by the ' + what + ' (status ' + status + '), ' + REPLAYS + ' processes: median ' +
      times[REPLAYS >> 1].toFixed(1) + ' ms, fastest ' + times[0].toFixed(1) + ' ms a result');
  }

  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(server.url + 'studio.html#quiz=' + zlib.deflateRawSync(quiz).toString('base64url'));
  await page.waitForFunction(() => window.zoqStudio && window.zoqStudio.links && window.zoqStudio.previews > 0, { timeout: 60000 });
  await page.evaluate((t) => { document.getElementById('results-paste').value = t; }, Array(LINKS).fill(link).join('\n'));
  const t0 = Date.now();
  await page.click('#results-check');
  await page.waitForFunction((n) => document.getElementById('results').dataset.checked === String(n), { timeout: 300000 }, LINKS);
  const ms = Date.now() - t0;
  const rows = await page.evaluate(() => window.zoqResults.rows());
  console.log('checked ' + LINKS + ' results (' + rows.filter((x) => x.counted).length + ' counted): ' +
    (ms / LINKS).toFixed(0) + ' ms a result, its replay in the WebAssembly headless host included');
  await browser.close();
  server.server.close();
  fs.rmSync(dir, { recursive: true, force: true });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
