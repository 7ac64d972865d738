// The page: the player's settings first, then its controls (the sound, the
// program's language and clock), the first view's ways to a run (a bundled
// file, the player's own, none, a link's quiz, a game left unfinished), and
// what the address asks for. The canvas's size, full screen and the 4:3
// toggle are layout.js's; the keys keys.js's.

// First: the settings file's values go into the controls before the
// address's (below) override them.
import zoqSettings from './settings.js';
import audio from './audio.js';
import { openFile } from './check-file.js';
import zoqKeyData from './keys-data.js';
import zoqPage from './input.js';
import zoqLayout from './layout.js';
import { openLink } from './link.js';
import zoqLoad from './load.js';
import './netplay.js';
import './offline.js';
import zoqRecord from './record.js';
import { lastRun, snaps, start, startBundled } from './run.js';
import './touch.js';
import { show } from './views.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);

// ---- sound: audio.js, started by the player's first key or touch
addEventListener('keydown', audio.start);
addEventListener('pointerdown', audio.start);
function setVolume() {
  // The window's scale (keys-data.js): 50 a fifth of full scale, 100 full.
  audio.volume($('mute').checked ? 0 : zoqKeyData.volume.level[$('volume').value]);
}
$('mute').addEventListener('change', setVolume);
$('volume').addEventListener('input', setVolume);
if (params.get('mute') === '1') $('mute').checked = true;
setVolume();

// The program's language: from lang=, kept in the address; a running
// program starts again in the new one.
if ([...$('lang').options].some((o) => o.value === params.get('lang'))) $('lang').value = params.get('lang');
$('lang').addEventListener('change', () => {
  params.set('lang', $('lang').value);
  history.replaceState(null, '', '?' + params.toString());
  if (zoqPage.running() && lastRun) start(lastRun.name, lastRun.bytes);
});
// The one-player clock, the same way: clock= (a teacher's link sets it).
if ([...$('clock').options].some((o) => o.value === params.get('clock'))) $('clock').value = params.get('clock');
$('clock').addEventListener('change', () => {
  params.set('clock', $('clock').value);
  history.replaceState(null, '', '?' + params.toString() + location.hash);
  if (zoqPage.running() && lastRun) start(lastRun.name, lastRun.bytes);
});

// ---- the first view
for (const b of document.querySelectorAll('#bundled button')) {
  b.addEventListener('click', () => startBundled(b.dataset.q));
}
$('file').addEventListener('change', (e) => {
  if (e.target.files[0]) openFile(e.target.files[0]);
});
const drop = $('start');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  $('drop').classList.add('over');
});
drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  $('drop').classList.remove('over');
  if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]);
});
$('nofile').addEventListener('click', () => start(null, null));
$('again').addEventListener('click', () => start(lastRun.name, lastRun.bytes));
for (const b of document.querySelectorAll('.back')) {
  b.addEventListener('click', () => show('start'));
}

// The first view offers the game left unfinished at once, on the file it
// was played on.
function offerLast() {
  const last = zoqRecord.last();
  if (!last) return;
  const run = (resumed, declined) =>
    last.bundled ? startBundled(last.name, resumed, declined) : start(last.name, last.bytes, resumed, declined);
  zoqRecord.offer(
    () => run(last.record),
    () => run(null, true),
    zoqWords.leftUnfinished(last.name),
  );
}

const q = params.get('q');
openLink().then((linked) => {
  if (linked) return;
  if (q && zoqLoad.BUNDLED.includes(q)) startBundled(q);
  else {
    show('start');
    offerLast();
  }
});

// What the page's tests and benchmarks read and drive.
Object.assign(zoqPage, { audio, snaps, start, openFile });
Object.assign(window, { zoqPage, zoqAudio: audio, zoqLayout, zoqRecord, zoqSettings, zoqWords });
