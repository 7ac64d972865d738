// The player's own file, and a quiz from a link: zoq-check's own code reads
// it first (zoq-check.js, loaded when first needed), the game after.

import zoqLayout from './layout.js';
import { start, writeQuestions } from './run.js';
import { show } from './views.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);

let checker = null;
function loadChecker() {
  if (!checker) {
    checker = new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = 'zoq-check.js';
      s.onload = resolve;
      s.onerror = reject;
      document.head.appendChild(s);
    });
  }
  return checker;
}

export async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  // DOS file names: keep it plain, whatever the player's system called it
  // ("." and ".." are no file's).
  let name = file.name.replace(/[^A-Za-z0-9._-]/g, '_').slice(-64);
  if (/^\.{0,2}$/.test(name)) name = 'questions.txt';
  await checkFile(name, bytes, false);
}

// The first question of a file, as text: the first record's question,
// in the reading zoq-check took.
function firstQuestion(bytes, report) {
  const sjis = !report.includes(': ' + zoqWords.tr('note') + ': ' + zoqWords.trf('read as %s', 'UTF-8'));
  let text;
  try {
    text = new TextDecoder(sjis ? 'shift_jis' : 'utf-8').decode(bytes);
  } catch (e) {
    return '';
  }
  const m = /@:([^,;]*)/.exec(text);
  return m ? m[1].trim().slice(0, 200) : '';
}

// zoq-check's report; a clean file plays at once unless the player is to
// choose (a quiz from a link plays only when asked: its title, else its
// first question, and how many, with the findings folded away).
export async function checkFile(name, bytes, offer, title) {
  zoqLayout.loading(zoqWords.tr('Checking the file…'));
  await loadChecker();
  let out = '';
  const M = await createZoqCheck({
    print: (s) => {
      out += s + '\n';
    },
    printErr: (s) => {
      out += s + '\n';
    },
  });
  writeQuestions(M, name, bytes);
  const status = M.callMain(['--lang', zoqWords.lang, '--', name]);
  if (status === 0 && !offer) {
    start(name, bytes);
    return;
  }
  const W = zoqWords;
  const count = W.match('%s question(s), %s error(s), %s warning(s)', out);
  const first = status === 0 ? firstQuestion(bytes, out) : '';
  $('check-title').textContent =
    status === 0
      ? title || first || name
      : offer
        ? status === 1
          ? W.linkErrors
          : W.linkUnreadable
        : status === 1
          ? W.fileErrors
          : W.fileUnreadable;
  const about = [];
  if (status === 0 && count) about.push(W.questions(Number(count[0])));
  if (status === 0 && title && first) about.push(W.firstQuestion(first));
  $('check-about').textContent = about.join(' · ');
  $('check-about').hidden = !about.length;
  $('check-output').textContent = out;
  $('check-details').open = status !== 0;
  $('play-anyway').textContent = status === 0 ? W.play : W.playAnyway;
  $('play-anyway').classList.toggle('big', status === 0);
  $('play-anyway').onclick = () => start(name, bytes);
  show('check');
  if (status === 0) $('play-anyway').focus();
}
