// What each key and pad button presses: the settings' key.NAME and padN.
// lines first (settings.js), else the key table by position (keys-data.js,
// the window's own); and the page's own keys.

import { SDL_NAMES, typed } from './key-names.js';
import zoqKeyData from './keys-data.js';
import zoqSettings from './settings.js';

const D = zoqKeyData;
const S = zoqSettings;

// PC-98 keys by name, sent as the code whose key presses that one alone.
const codeOf = {};
for (const [code, keys] of Object.entries(D.table)) {
  if (keys.length === 1 && !(keys[0] in codeOf)) codeOf[keys[0]] = code;
}
// "Z", "KP1 Z" or "none", as the window's reader takes them; null if not.
export function keyList(text) {
  const names = text.trim().split(/\s+/).filter(Boolean);
  if (names.length === 1 && names[0] === 'none') return [];
  if (!names.length || names.length > 2 || !names.every((n) => D.keyNames.includes(n))) return null;
  return names;
}

// The settings' bindings: keys by their lower-case name, the two pads.
let bound = new Map(),
  pads = [];
function loadBindings() {
  bound = new Map();
  for (const [name, value] of S.lines('key.')) {
    const t = keyList(value);
    if (t && name.length > 4) bound.set(name.slice(4).toLowerCase(), t);
  }
  pads = D.pads.map((p) => Object.assign({}, p));
  for (const [name, value] of S.lines('pad')) {
    const m = /^pad([12])\.(\w+)$/.exec(name);
    const t = keyList(value);
    if (m && t && D.padButtons.includes(m[2])) pads[m[1] - 1][m[2]] = t;
  }
}
loadBindings();
S.addEventListener('change', (e) => {
  if (/^(key|pad)/.test(e.detail.name)) loadBindings();
});

// The PC-98 keys a key's binding presses; null for a key without one.
export function binding(code, e) {
  for (const n of [typed(code, e), SDL_NAMES[code]]) {
    if (n && bound.has(n.toLowerCase())) return bound.get(n.toLowerCase());
  }
  return null;
}
// And what it presses in all: its binding, else where it stands.
export const targets = (code) => binding(code) || D.table[code] || [];
export const padTargets = (pad, button) => pads[pad][button] || [];
export const codesFor = (keys) => keys.map((k) => codeOf[k]).filter(Boolean);

// The page's own key a key event is (help, pause, sound, full screen), or null.
export function hostKey(e) {
  for (const k of D.hostKeys) {
    if (k.code === e.code && (e.shiftKey || !k.shift) && (e.altKey || !k.alt)) return k.what;
  }
  return null;
}
