// The page's keys: the player's keyboard on its way to the machine (the
// settings' key.NAME lines first, then the key table by position:
// bindings.js), the keys of the page itself (as the window's: F1 or ? the
// keys, Pause, F8 F9 F10 the sound, Alt+Return full screen), and whose keys
// are whose when a control has the focus. The panels are keys-panel.js's,
// the pause pause.js's.

import { binding, codesFor, hostKey, padTargets } from './bindings.js';
import pads from './gamepad.js';
import zoqPage from './input.js';
import { BROWSER_KEYS, MODIFIERS } from './key-names.js';
import zoqKeyData from './keys-data.js';
import { capturedPad, captured, capturing, helpShown, remapShown, setPlugged, showHelp } from './keys-panel.js';
import { newRunPause, pausedBy, setPause } from './pause.js';
import zoqSettings from './settings.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);
const D = zoqKeyData;

// ---- what reaches the machine: each code held while any key or button
// holds it, let go when the last does.
const held = new Map(); // code → how many hold it
const sources = new Map(); // a key or a button → the codes it holds
let played = false; // a key reached this run: a new language asks first
function hold(source, codes) {
  if (sources.has(source) || !zoqPage.running()) return;
  sources.set(source, codes);
  for (const c of codes) {
    const n = held.get(c) || 0;
    held.set(c, n + 1);
    if (!n) zoqPage.queueKey(c, true);
  }
  played = played || codes.length > 0;
}
function letGo(source) {
  const codes = sources.get(source);
  if (!codes) return false;
  sources.delete(source);
  for (const c of codes) {
    const n = held.get(c);
    if (n > 1) {
      held.set(c, n - 1);
    } else {
      held.delete(c);
      if (zoqPage.running()) zoqPage.queueKey(c, false);
    }
  }
  return true;
}
// The machine let go of every key (focus lost).
function forget() {
  held.clear();
  sources.clear();
}

addEventListener('blur', () => {
  forget(); // the page has told the machine: every key is up
  if (zoqSettings.get('pause') !== false) setPause('blur', true);
});
// The touch buttons play too (touch.js sends theirs).
$('touch').addEventListener('pointerdown', () => {
  played = played || zoqPage.running();
});

// ---- the sound: the window's keys and steps, the slider's scale
function sound(what) {
  const v = $('volume'),
    m = $('mute');
  if (what === 'mute') {
    m.checked = !m.checked;
  } else {
    const step = (what === 'volume_up' ? 1 : -1) * D.volume.step;
    v.value = Math.max(0, Math.min(D.volume.max, Number(v.value) + step));
    v.dispatchEvent(new Event('input'));
  }
  (what === 'mute' ? m : v).dispatchEvent(new Event('change'));
}

// ---- whose key: a text field's, a control's reached from the keyboard,
// the browser's, the page's, else the game's.
const NOT_TEXT = ['checkbox', 'radio', 'range', 'button', 'submit', 'reset', 'file', 'color', 'image'];
let selectOpen = false;
document.addEventListener(
  'pointerdown',
  (e) => {
    selectOpen = e.target instanceof HTMLSelectElement;
  },
  true,
);
document.addEventListener(
  'change',
  () => {
    selectOpen = false;
  },
  true,
);
document.addEventListener(
  'focusout',
  () => {
    selectOpen = false;
  },
  true,
);
function textField(t) {
  return (
    (t instanceof HTMLInputElement && !NOT_TEXT.includes(t.type)) ||
    t instanceof HTMLTextAreaElement ||
    (t instanceof HTMLSelectElement && selectOpen) ||
    (t instanceof HTMLElement && t.isContentEditable)
  );
}
// A control the player reached with Tab keeps the keys that work it; one
// clicked or touched leaves them to the game.
let tabbing = false,
  tabbed = false;
document.addEventListener(
  'keydown',
  (e) => {
    tabbing = e.code === 'Tab';
  },
  true,
);
document.addEventListener(
  'pointerdown',
  () => {
    tabbing = false;
  },
  true,
);
document.addEventListener(
  'focusin',
  () => {
    tabbed = tabbing;
  },
  true,
);
function controlKey(t, e) {
  if (!tabbed || !(t instanceof HTMLElement) || t === document.body) return false;
  const steps = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown'];
  if (t instanceof HTMLSelectElement) return steps.includes(e.code) || e.code === 'Space' || e.code === 'Enter';
  if (t instanceof HTMLInputElement && t.type === 'range') return steps.includes(e.code);
  return e.code === 'Enter' || e.code === 'Space' || e.code === 'NumpadEnter';
}

addEventListener('keydown', (e) => {
  const t = e.target;
  if (capturing()) return captured(e);
  if (textField(t) || e.ctrlKey || e.metaKey || BROWSER_KEYS.includes(e.code)) return;
  if (controlKey(t, e)) return;
  // Any key takes the keys panel away, and does nothing else.
  if (helpShown()) {
    if (MODIFIERS.includes(e.code)) return;
    e.preventDefault();
    if (!e.repeat) showHelp(false);
    return;
  }
  const what = hostKey(e);
  if (what) {
    e.preventDefault();
    if (e.repeat) return;
    if (what === 'help') showHelp(true);
    else if (what === 'pause') setPause('button', !pausedBy('button'));
    else if (what === 'fullscreen') $('fullscreen').click();
    else if (what === 'mute' || what.startsWith('volume')) sound(what);
    return;
  }
  if (!zoqPage.running() || remapShown()) return;
  e.preventDefault();
  // A key without a binding goes as it is, for the key table to place.
  const b = binding(e.code, e);
  if (!e.repeat) hold('key ' + e.code, b ? codesFor(b) : [e.code]);
});
addEventListener('keyup', (e) => {
  if (letGo('key ' + e.code)) e.preventDefault();
});

// The pads (gamepad.js): a button held or let go, which pads are in.
pads.connect({
  pad(pad, source, button, down) {
    const id = 'pad ' + (pad + 1) + ' ' + source;
    if (down && capturing()) capturedPad(pad, button);
    else if (down) hold(id, codesFor(padTargets(pad, button)));
    else letGo(id);
  },
  plugged: setPlugged,
});

const underWay = () => zoqPage.running() && played;

// ---- a new language starts the program again: once a game is under
// way the player is asked, and a no leaves it running in its own.
let langNow = $('lang').value; // the running program's
document.addEventListener(
  'change',
  (e) => {
    if (e.target !== $('lang')) return;
    if (underWay() && !confirm(zoqWords.askLanguage)) {
      e.stopImmediatePropagation();
      $('lang').value = langNow;
      return;
    }
    langNow = $('lang').value;
  },
  true,
);

export default {
  underWay,
  // A run has started on a fresh machine: nothing held, not paused; a
  // resumed game is a game under way.
  newRun(resumed = false) {
    forget();
    langNow = $('lang').value;
    played = resumed;
    newRunPause();
  },
};
