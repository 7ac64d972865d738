// The keys panel, each row's keys as the window's F1 page has them, and the
// panel that changes them: a row, then the key or pad button for it,
// written as the window's settings file has it (key.NAME = PC-98 key).

import { hostKey, keyList, padTargets, targets } from './bindings.js';
import pads from './gamepad.js';
import { MODIFIERS, keyName, label } from './key-names.js';
import zoqKeyData from './keys-data.js';
import { setPause } from './pause.js';
import zoqSettings from './settings.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);
const D = zoqKeyData;
const S = zoqSettings;

let plugged = [false, false];
let capture = null; // the remap panel's row waiting for its key

function kbd(text, data) {
  const k = document.createElement('kbd');
  k.textContent = text;
  Object.assign(k.dataset, data);
  return k;
}
function presses(keys, row) {
  return keys.some((k) => row.keys.includes(k));
}
function fillRows(table, withChange) {
  table.replaceChildren();
  D.rows.forEach((row, i) => {
    const tr = table.insertRow();
    const th = document.createElement('th');
    th.textContent = zoqWords.tr(row.what);
    tr.appendChild(th);
    const td = tr.insertCell();
    const keys = [];
    for (const code of Object.keys(D.table)) {
      if (presses(targets(code), row)) keys.push(kbd(label(code), { code }));
    }
    for (let p = 0; p < 2; p++) {
      if (!plugged[p]) continue;
      for (const b of D.padButtons) {
        if (presses(padTargets(p, b), row)) keys.push(kbd('pad ' + (p + 1) + ' ' + b, { pad: p + 1, button: b }));
      }
    }
    if (!keys.length) td.textContent = zoqWords.tr('(none)');
    keys.forEach((k, j) => td.append(j ? ', ' : '', k));
    if (withChange) {
      const b = document.createElement('button');
      b.textContent = zoqWords.tr('change');
      b.dataset.row = i;
      b.addEventListener('click', () => startCapture(i, b));
      tr.insertCell().appendChild(b);
    }
  });
}
// The page's own keys, as the window's are listed (the browser keeps F11
// and F12).
function fillPageKeys(table) {
  table.replaceChildren();
  const seen = new Map();
  for (const k of D.hostKeys) {
    if (k.code === 'F11' || k.code === 'F12') continue;
    if (!seen.has(k.label)) seen.set(k.label, []);
    const held = (k.shift ? 'Shift+' : '') + (k.alt ? 'Alt+' : '');
    seen.get(k.label).push(kbd(held + (k.shift && k.code === 'Slash' ? '?' : label(k.code)), { code: k.code }));
  }
  for (const [what, keys] of seen) {
    const tr = table.insertRow();
    const th = document.createElement('th');
    th.textContent = zoqWords.trf('page: %s', zoqWords.tr(what));
    tr.appendChild(th);
    const td = tr.insertCell();
    keys.forEach((k, j) => td.append(j ? ', ' : '', k));
  }
}
export function showHelp(on) {
  if (on) {
    // The panel lists the pads plugged in: look for them from now on.
    pads.listen();
    $('keys-title').textContent = zoqWords.tr(D.title);
    fillRows($('keys-rows'), false);
    fillPageKeys($('keys-page'));
  }
  $('keys').hidden = !on;
  setPause('help', on);
}
export const helpShown = () => !$('keys').hidden;
export const remapShown = () => !$('remap').hidden;
// Which pads are in (gamepad.js): the open panel lists theirs.
export function setPlugged(which) {
  plugged = which;
  if (!$('keys').hidden) fillRows($('keys-rows'), false);
}

$('help').addEventListener('click', () => showHelp($('keys').hidden));
$('keys-close').addEventListener('click', () => showHelp(false));
// A tap outside the keys panel takes it away and does nothing else: not
// the button under it, nor the click that follows.
let swallow = null;
document.addEventListener(
  'pointerdown',
  (e) => {
    if ($('keys').hidden || $('keys').contains(e.target) || $('help').contains(e.target)) return;
    e.preventDefault();
    e.stopPropagation();
    swallow = e.target;
    showHelp(false);
  },
  true,
);
document.addEventListener(
  'click',
  (e) => {
    if (!swallow) return;
    if (swallow.contains(e.target) || e.target.contains(swallow)) {
      e.preventDefault();
      e.stopPropagation();
    }
    swallow = null;
  },
  true,
);

// ---- changing keys
function showRemap(on) {
  $('keys').hidden = true;
  $('remap').hidden = !on;
  setPause('help', on);
  if (on) refreshRemap();
  capture = null;
}
function refreshRemap() {
  fillRows($('remap-rows'), true);
  const lines = S.lines('key.').concat(S.lines('pad'));
  $('remap-conf').value = lines.map(([n, v]) => n + ' = ' + v).join('\n');
}
function startCapture(row, button) {
  capture = { row, button };
  button.textContent = zoqWords.tr('press a key…');
  $('remap-note').textContent = zoqWords.trf(
    'Press the key or pad button for "%s" (Esc leaves it as it is).',
    zoqWords.tr(D.rows[row].what),
  );
}
// A row waits for its key: every key goes to it (keys.js asks first).
export const capturing = () => !!capture;
export function captured(e) {
  if (['F11', 'F12', 'Tab'].includes(e.code)) return;
  e.preventDefault();
  if (e.repeat || MODIFIERS.includes(e.code)) return;
  const row = D.rows[capture.row];
  if (e.code === 'Escape') {
    $('remap-note').textContent = '';
  } else if (hostKey(e)) {
    $('remap-note').textContent = zoqWords.trf('%s belongs to the page.', label(e.code));
  } else {
    S.set('key.' + keyName(e.code, e), row.keys[0]);
    $('remap-note').textContent = zoqWords.trf('%s now stands for "%s".', label(e.code), zoqWords.tr(row.what));
  }
  capture = null;
  refreshRemap();
}
// A pad button for the line waiting (the stick follows the d-pad's).
export function capturedPad(pad, button) {
  const row = D.rows[capture.row];
  S.set('pad' + (pad + 1) + '.' + button, row.keys[0]);
  $('remap-note').textContent = zoqWords.trf(
    '%s now stands for "%s".',
    'pad ' + (pad + 1) + ' ' + button,
    zoqWords.tr(row.what),
  );
  capture = null;
  refreshRemap();
}
// The lines as typed: every key. and pad line of the settings replaced.
function applyText() {
  const wanted = [];
  for (const l of $('remap-conf').value.split('\n')) {
    const m = /^\s*((?:key\.|pad[12]\.)\S+)\s*=\s*([^#]*)/.exec(l);
    if (m && keyList(m[2])) wanted.push([m[1], m[2].trim()]);
  }
  for (const [n] of S.lines('key.').concat(S.lines('pad'))) S.set(n, null);
  for (const [n, v] of wanted) S.set(n, v);
  refreshRemap();
}
$('keys-change').addEventListener('click', () => showRemap(true));
$('remap-done').addEventListener('click', () => showRemap(false));
$('remap-apply').addEventListener('click', applyText);
$('remap-reset').addEventListener('click', () => {
  $('remap-conf').value = '';
  applyText();
});
