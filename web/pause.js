// The pause: the page hidden, the window without the focus, the pause
// button or key, the keys panel. One pause event to the machine each way.

import zoqPage, { pauseEvent } from './input.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);
const reasons = new Set(document.hidden ? ['hidden'] : []);
let paused = false;

export function setPause(reason, on) {
  if (on) reasons.add(reason);
  else reasons.delete(reason);
  updatePause();
}
export const pausedBy = (reason) => reasons.has(reason);

function updatePause() {
  const want = reasons.size > 0 && zoqPage.running();
  if (want !== paused) {
    // The keys stay as they are: the machine compares them with what is
    // held when it goes on.
    paused = want;
    pauseEvent();
  }
  $('pause').setAttribute('aria-pressed', String(reasons.has('button')));
  $('pause').textContent = reasons.has('button') ? zoqWords.tr('go on') : zoqWords.tr('pause');
  document.title = paused ? zoqWords.tr('zoq (paused)') : 'zoq';
  if (paused) document.body.dataset.paused = [...reasons].join(' ');
  else delete document.body.dataset.paused;
}

// A run has started on a fresh machine: not paused, unless it should be.
export function newRunPause() {
  paused = false;
  updatePause();
}

document.addEventListener('visibilitychange', () => setPause('hidden', document.hidden));
addEventListener('focus', () => setPause('blur', false));
$('pause').addEventListener('click', () => setPause('button', !reasons.has('button')));
updatePause();
