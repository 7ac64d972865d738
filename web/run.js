// One run of the program on a fresh machine, in steps: what it needs
// fetched, its command line, its host, then the instance; and the bundled
// files' runs.

import zoqCompanion from './companion.js';
import { attach, dropEvents, running } from './input.js';
import zoqKeys from './keys.js';
import zoqLayout from './layout.js';
import zoqLoad from './load.js';
import { pageHost } from './page-host.js';
import zoqRecord from './record.js';
import { problem, show } from './views.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);
const { BUNDLED, DATA, fetchBytes } = zoqLoad;
// The question file's folder, the programs' current one: a file of any
// name is a file there, never the data folder or the folder itself.
const FOLDER = '/questions';

export let lastRun = null;
export const snaps = {}; // a script's snap lines: the text and the frame at that moment
// The bundled files' bytes as fetched: a record of one of them names it.
const bundledBytes = {};

// Puts the file in FOLDER and makes that the current folder.
export function writeQuestions(M, name, bytes) {
  M.FS.mkdir(FOLDER);
  M.FS.chdir(FOLDER);
  if (name) M.FS.writeFile(name, bytes);
}

// The key script of script=, from this site only.
function fetchScript() {
  const given = params.get('script');
  if (!given) return null;
  const url = new URL(given, location.href);
  if (url.origin !== location.origin) throw new Error(zoqWords.trf('script=%s: not on this site', given));
  return fetchBytes(url.href, 'script=' + given);
}

// The run before this one stopped, the stage cleared for the new one.
export function stopRun() {
  const machine = running();
  if (machine) machine.stop();
  attach(null);
}
function begin(name, bytes) {
  stopRun();
  lastRun = { name, bytes };
  zoqLayout.loading(true);
  show(null);
  problem(null);
  delete document.body.dataset.exit;
  dropEvents();
}

// The compiled machine, its data files and the key script, or null when
// one cannot be had: the run ends with status 2, as a headless run with a
// script it cannot read.
async function gather() {
  try {
    const [module, files, script] = await Promise.all([zoqLoad.machine, zoqLoad.data, fetchScript()]);
    return { module, files, script };
  } catch (e) {
    problem(e.message);
    document.body.dataset.exit = '2';
    show('ended');
    return null;
  }
}

// The player's game is recorded (record.js); a resumed one replays its
// record first, in the language and on the clock it was played with.
function recordFor(name, bytes, script, resumed, declined) {
  if (script || !name) return null;
  return zoqRecord.run(bytes, resumed, (r) => start(name, bytes, r), {
    name,
    bundled: BUNDLED.includes(name) && bytes === bundledBytes[name],
    declined,
  });
}
function takeRecordedSettings(resumed) {
  const recorded = /^lang (\S+)$/m.exec(resumed);
  if (recorded && [...$('lang').options].some((o) => o.value === recorded[1])) $('lang').value = recorded[1];
  const clocked = /^clock (\S+)$/m.exec(resumed);
  $('clock').value = clocked ? clocked[1] : '10';
}

function commandLine(name, script, replaying, net) {
  const args = script ? ['--script', '/script.txt'] : [];
  if (replaying) args.push('--resume', '/resume.txt');
  if (net) args.push('--net', net.role, ...(net.delay ? ['--net-delay', String(net.delay)] : []));
  args.push('--words', zoqWords.lang);
  args.push('--font-start', '/data/font-start.zqf', '--font', '/data/font.zqf', '--data-dir', '/data');
  if (params.get('start')) args.push('--start-time', params.get('start'));
  args.push('--lang', $('lang').value, '--clock', $('clock').value);
  // The program's command line after "--": a file named --help is a file.
  if (name) args.push('--', name);
  return args;
}

function exited(stderr) {
  return (status) => {
    document.body.dataset.exit = String(status);
    // The program's own ends are 0 and 255; any other is the host's,
    // which has said why.
    if (status !== 0 && status !== 255) problem(stderr.join('\n'));
    show('ended');
  };
}

function instance(got, host, args, stderr, { name, bytes, resumed }) {
  return createZoqMachine({
    arguments: args,
    zoqHost: host,
    print: (s) => console.log(s),
    printErr: (s) => {
      stderr.push(s);
      console.warn(s);
    },
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(got.module, imports).then((inst) => receive(inst, got.module));
      return {};
    },
    preRun: [
      (M) => {
        host.fs = M.FS;
        M.FS.mkdir('/data');
        DATA.forEach((n, i) => M.FS.writeFile('/data/' + n, got.files[i]));
        if (got.script) M.FS.writeFile('/script.txt', got.script);
        if (resumed) M.FS.writeFile('/resume.txt', resumed);
        writeQuestions(M, name, bytes);
      },
    ],
  });
}

// declined: the player has said no to resuming this file's game. net: a
// network game's side (netplay.js: role, delay, channel).
export async function start(name, bytes, resumed, declined, net) {
  begin(name, bytes);
  const got = await gather();
  if (!got) return;
  const rec = recordFor(name, bytes, got.script, resumed, declined);
  const replaying = !!(rec && resumed);
  if (replaying) takeRecordedSettings(resumed);
  const args = commandLine(name, got.script, replaying, net);
  const stderr = [];
  const host = pageHost({ rec, bytes, snaps, exited: exited(stderr), channel: net && net.channel });
  attach(host);
  // Paused at once if the page is hidden.
  zoqKeys.newRun(replaying);
  await instance(got, host, args, stderr, { name, bytes, resumed: replaying ? resumed : null });
}

export async function startBundled(name, resumed, declined) {
  zoqLayout.loading(true);
  let bytes;
  try {
    bytes = await zoqLoad.bundled(name);
  } catch (e) {
    problem(e.message);
    show('start');
    return;
  }
  bundledBytes[name] = bytes;
  start(name, bytes, resumed, declined);
}

// The run under way ends, as when another link replaces its quiz.
export function endRun() {
  if (!running()) return;
  stopRun();
  zoqCompanion.ended();
}
