// node bench/web_idle_cpu.js SITE: CPU of all the browser's processes over
// 10 s with the menu waiting, against the same over a static page, in % of
// one core (from /proc's schedstat, every thread of every process); the
// menu also after a click, which lets sound start, muted and not (nothing
// sounds on the menu).
// Target: at most 2 % above the static page, with or without the click.
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch, untilScreen } = require('../tests/web/harness.js');

const SECONDS = 10;

function tree(root) {
  const kids = {};
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const ppid = fs.readFileSync('/proc/' + pid + '/stat', 'utf8').split(') ')[1].split(' ')[1];
      (kids[ppid] = kids[ppid] || []).push(pid);
    } catch (e) { /* gone */ }
  }
  const out = [], todo = [String(root)];
  while (todo.length) {
    const p = todo.pop();
    out.push(p);
    todo.push(...(kids[p] || []));
  }
  return out;
}

function cpuNs(root) {
  let ns = 0;
  for (const pid of tree(root)) {
    try {
      for (const t of fs.readdirSync('/proc/' + pid + '/task')) {
        ns += Number(fs.readFileSync('/proc/' + pid + '/task/' + t + '/schedstat', 'utf8').split(' ')[0]);
      }
    } catch (e) { /* gone */ }
  }
  return ns;
}

async function measure(url, ready) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(url);
  await ready(page);
  await new Promise((r) => setTimeout(r, 1000));
  const pid = browser.process().pid;
  const a = cpuNs(pid), t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, SECONDS * 1000));
  const b = cpuNs(pid), t1 = process.hrtime.bigint();
  await browser.close();
  return (b - a) / Number(t1 - t0) * 100;
}

(async () => {
  const root = path.resolve(process.argv[2]);
  const site = await serve(root, { '/static/': path.join(__dirname, 'web_static') });
  const still = await measure(site.url + 'static/index.html', async () => {});
  const menu = await measure(site.url + '?q=sample-ja.txt&mute=1',
    (page) => untilScreen(page, 'Ｅnd Programe'));
  const clicked = {};
  for (const [name, query] of [['muted', '&mute=1'], ['sound on', '']]) {
    clicked[name] = await measure(site.url + '?q=sample-ja.txt' + query, async (page) => {
      await untilScreen(page, 'Ｅnd Programe');
      await page.mouse.click(5, 5);
    });
  }
  site.server.close();
  console.log('browser CPU over ' + SECONDS + ' s: static page ' + still.toFixed(2) +
    ' %, menu waiting ' + menu.toFixed(2) + ' %; above the static page ' +
    (menu - still).toFixed(2) + ' % of a core (target <= 2)');
  for (const [name, cpu] of Object.entries(clicked)) {
    console.log('after a click, ' + name + ': ' + cpu.toFixed(2) + ' %; above the static page ' +
      (cpu - still).toFixed(2) + ' % of a core (target <= 2)');
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
