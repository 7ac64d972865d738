// The text view beside the picture: the question and its three choices as
// the page's own text, each choice a button that presses its line (both
// players' rows in the two-player game), the time left as a bar. It reads
// the text mirror through the game's table of screen positions, which the
// page host sends (screen_table.h); and it gives screen readers the mirror
// without the frames the screen draws with characters.
import zoqLayout from './layout.js';
import zoqPage from './input.js';

const $ = (id) => document.getElementById(id);
const STORE = 'zoq.text-view';
let table = null,
  rows = [],
  secondsLeft = -1,
  full = 0;

// ASCII and half-width katakana take one cell, the rest two.
const cells = (ch) => {
  const c = ch.codePointAt(0);
  return c < 0x100 || (c >= 0xff61 && c <= 0xff9f) ? 1 : 2;
};
// The text from `column` of `row` on, with the rows it runs on into
// when it reaches the last column: the mirror's rows end at their last
// character, so a row that goes on is told by the next, which the game
// writes at column 1 only when text wraps there.
function read(row, column) {
  let out = '';
  for (let r = row, from = column; r <= rows.length; r++, from = 1) {
    let at = 1,
      line = '';
    for (const ch of rows[r - 1] || '') {
      if (at >= from) line += ch;
      at += cells(ch);
    }
    out += line.padEnd(line.length + Math.max(0, table.columns + 1 - at), ' ');
    if (!/^\S/.test(rows[r] || '')) break;
  }
  return out.trim();
}

// The frames of the choices' labels and the players' panels, drawn with
// ﾛ beside a space or a digit; a ﾛ inside a word is the word's.
const FRAME = /(^|(?<=[\s１-９]))ﾛ(?=[\s１-９]|$)|[\u2500-\u259f]/gm;
const spoken = (t) => t.replace(FRAME, ' ');

function on() {
  return $('text-view').checked;
}
function render() {
  // Only while the program runs: the first view keeps its place.
  const view = $('companion'),
    shown = on() && !!table;
  if (view.hidden === shown) {
    view.hidden = !shown;
    document.body.classList.toggle('text-view', shown);
    zoqLayout.fit();
  }
  if (!shown) return;
  const asking = secondsLeft >= 0;
  view.classList.toggle('asking', asking);
  $('companion-question').textContent = asking ? read(table.question.row, table.question.column) : '';
  table.choices.forEach((c, i) => {
    const b = view.querySelectorAll('.choices button')[i];
    b.querySelector('.says').textContent = asking ? read(c.row, c.column) : '';
    b.disabled = !asking;
  });
  const p2 = table.panels[1];
  const two = asking && read(p2.row, p2.column) !== '';
  view.querySelector('.p2').hidden = !two;
  if (asking) full = Math.max(full, secondsLeft);
  const bar = view.querySelector('.time span');
  bar.style.width = asking && full ? (100 * secondsLeft) / full + '%' : '0';
  view.querySelector('.time').setAttribute('aria-valuenow', asking ? secondsLeft : 0);
  view.querySelector('.time').setAttribute('aria-valuemax', full || 0);
}

// The view's buttons press what the on-screen keys of player 1 and 2 press.
function build() {
  const keys = (pad) => [...document.querySelectorAll('#touch .' + pad + ' button')].map((b) => b.dataset.code);
  const p1 = keys('p1'),
    p2 = keys('p2');
  $('companion')
    .querySelectorAll('.choices button')
    .forEach((b, i) => {
      b.dataset.code = p1[i];
    });
  $('companion')
    .querySelectorAll('.p2 button')
    .forEach((b, i) => {
      b.dataset.code = p2[i];
    });
}

// Before zoq.js, which gives them the touch keys' handling.
build();
// A press from the keyboard or a screen reader, which sends no pointer.
for (const b of $('companion').querySelectorAll('button')) {
  b.addEventListener('click', (e) => {
    if (e.detail !== 0) return;
    zoqPage.queueKey(b.dataset.code, true);
    setTimeout(() => zoqPage.queueKey(b.dataset.code, false), 100);
  });
}
document.addEventListener('DOMContentLoaded', () => {
  let stored = null;
  try {
    stored = localStorage.getItem(STORE);
  } catch (e) {
    // the default
  }
  // On at first in portrait on a touch screen.
  $('text-view').checked = stored
    ? stored === 'yes'
    : matchMedia('(pointer: coarse) and (orientation: portrait)').matches;
  $('text-view').addEventListener('change', () => {
    try {
      localStorage.setItem(STORE, on() ? 'yes' : 'no');
    } catch (e) {
      // kept for the visit only
    }
    render();
  });
  render();
});

export default {
  table(t) {
    table = t;
    render();
  },
  text(t) {
    rows = t.split('\n');
    $('screen-said').textContent = spoken(t);
    render();
  },
  // The run has ended: no text view until the next.
  ended() {
    table = null;
    secondsLeft = -1;
    render();
  },
  timeLeft(s) {
    if (s < 0) full = 0;
    secondsLeft = s;
    render();
  },
  read: (row, column) => read(row, column),
};
