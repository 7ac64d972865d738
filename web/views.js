// Which of the page's views shows over the stage (the first view, a file's
// report, the end of a run, or none while the machine runs), and what went
// wrong, said with what to do.

import zoqLayout from './layout.js';

const $ = (id) => document.getElementById(id);

export function show(which) {
  for (const id of ['start', 'check', 'ended']) $(id).hidden = id !== which;
  if (which) zoqLayout.loading(null);
  zoqLayout.fit();
}

// Why a run did not start or ended early, as text (it quotes the script).
export function problem(text) {
  $('problem').textContent = zoqLayout.advise(text) || '';
  $('problem').hidden = !text;
}
