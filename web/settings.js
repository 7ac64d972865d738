// What the page keeps in the browser's storage: the settings file of the
// window (zoq.conf), in its own words — volume, mute, aspect, lang, clock, key.NAME
// and padN.BUTTON lines — so the text can go into that file as it is. The
// controls below the screen start from it and write to it; the address's
// mute= and lang= win over it for the one visit, as options win over the
// file.
//   zoqSettings.get(name)          volume: a number; mute, aspect: yes or no
//                                  as true/false; others: the text, or undefined
//   zoqSettings.set(name, value)   value null takes the line away
//   zoqSettings.lines(prefix)      [[name, value], ...] of the names so starting
//   zoqSettings.text()             the whole file
//   zoqSettings.addEventListener('change', (e) => e.detail.name ...)
import zoqKeyData from './keys-data.js';
import zoqWords from './words.js';

const STORE = 'zoq.conf';
const D = zoqKeyData;
const FLAGS = ['mute', 'aspect', 'fullscreen', 'pause'];
const YES = ['yes', 'true', 'on', '1'],
  NO = ['no', 'false', 'off', '0'];

let text = '';
try {
  text = localStorage.getItem(STORE) || '';
} catch (e) {
  // Storage refused (a private window may): the settings last the visit.
}

// The lines as [name, value], comments and blank lines left out. The
// name of the key that types '=' is key.= , as in the window's reader.
function parse(t) {
  const out = [];
  for (let l of t.split('\n')) {
    l = l.trim();
    if (!l || l[0] === '#') continue;
    const eq = l.indexOf('=', l.startsWith('key.') ? 5 : 1);
    if (eq < 0) continue;
    const value = l
      .slice(eq + 1)
      .split('#')[0]
      .trim();
    if (value) out.push([l.slice(0, eq).trim(), value]);
  }
  return out;
}
function raw(name) {
  let v;
  for (const [n, value] of parse(text)) if (n === name) v = value;
  return v;
}

const events = new EventTarget();
const api = {
  get(name) {
    const v = raw(name);
    if (FLAGS.includes(name)) return YES.includes(v) ? true : NO.includes(v) ? false : undefined;
    if (name === 'volume') {
      const n = /^\d+$/.test(v || '') ? Number(v) : NaN;
      return n <= D.volume.max ? n : undefined;
    }
    return v;
  },
  // The line for name rewritten in place (its last one, others of the
  // same name dropped), or added at the end.
  set(name, value) {
    if (typeof value === 'boolean') value = value ? 'yes' : 'no';
    if (value !== null) value = String(value);
    if (value === (raw(name) === undefined ? null : raw(name))) return;
    const lines = text ? text.replace(/\n$/, '').split('\n') : [];
    const named = (l) => (parse(l)[0] || [])[0] === name;
    const last = lines.map(named).lastIndexOf(true);
    const keep = [];
    lines.forEach((l, i) => {
      if (i === last && value !== null) keep.push(name + ' = ' + value);
      else if (!named(l)) keep.push(l);
    });
    if (last < 0 && value !== null) keep.push(name + ' = ' + value);
    text = keep.length ? keep.join('\n') + '\n' : '';
    try {
      localStorage.setItem(STORE, text);
    } catch (e) {
      // kept for the visit only
    }
    events.dispatchEvent(new CustomEvent('change', { detail: { name, value } }));
  },
  lines(prefix) {
    const seen = new Map();
    for (const [n, v] of parse(text)) if (n.startsWith(prefix)) seen.set(n, v);
    return [...seen];
  },
  text: () => text,
  addEventListener: events.addEventListener.bind(events),
  removeEventListener: events.removeEventListener.bind(events),
};
export default api;

// The controls from the settings, before the page reads them.
const $ = (id) => document.getElementById(id);
const volume = $('volume');
volume.max = D.volume.max;
volume.step = D.volume.step;
volume.value = api.get('volume') ?? D.volume.initial;
if (api.get('mute') !== undefined) $('mute').checked = api.get('mute');
if (api.get('aspect') !== undefined) $('aspect').checked = api.get('aspect');
for (const name of ['lang', 'clock']) {
  const v = api.get(name);
  if (v && [...$(name).options].some((o) => o.value === v)) $(name).value = v;
}
// The page's words: in the language lang= or the settings give, else the
// browser's (words.js).
zoqWords.choose(new URLSearchParams(location.search).get('lang') || api.get('lang'));

// And back as the player changes them (a language the player declines
// to change to never gets here: the page stops that change first).
$('mute').addEventListener('change', () => api.set('mute', $('mute').checked));
$('aspect').addEventListener('change', () => api.set('aspect', $('aspect').checked));
volume.addEventListener('change', () => api.set('volume', volume.value));
$('lang').addEventListener('change', () => {
  api.set('lang', $('lang').value);
  zoqWords.choose($('lang').value);
});
$('clock').addEventListener('change', () => api.set('clock', $('clock').value));
