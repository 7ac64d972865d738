// A quiz in the link (share.js): checked, then offered; nothing in it runs
// but the game, and only when the player says so. The fragment: quiz=DATA,
// and beside it the quiz's title.

import { checkFile } from './check-file.js';
import { running } from './input.js';
import zoqKeys from './keys.js';
import { endRun } from './run.js';
import zoqShare from './share.js';
import { problem, show } from './views.js';
import zoqWords from './words.js';

// True when the address holds a quiz, whether or not it could be read.
export async function openLink() {
  const fragment = new URLSearchParams(location.hash.slice(1));
  if (!fragment.has('quiz')) return false;
  let bytes;
  try {
    bytes = await zoqShare.fromHash('#quiz=' + fragment.get('quiz'));
  } catch (e) {
    problem(zoqWords.trf('This link holds no quiz that can be read: %s', e.message));
    show('start');
    return true;
  }
  if (!bytes) return false;
  const title = zoqShare.title(location.hash);
  await checkFile('quiz.txt', bytes, true, title);
  return true;
}

// Another link put into the address of this tab lands as a fresh load
// does; over a game under way only when the player says so, else the
// address goes back to the game's.
let linkHref = location.href;
addEventListener('hashchange', () => {
  if (!new URLSearchParams(location.hash.slice(1)).has('quiz')) return;
  if (running() && zoqKeys.underWay() && !confirm(zoqWords.askNewQuiz)) {
    history.replaceState(history.state, '', linkHref);
    return;
  }
  linkHref = location.href;
  endRun();
  problem(null);
  openLink();
});
