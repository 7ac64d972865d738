// The record of the game in progress, kept in the browser's storage under
// the question file's bytes: each key at its machine time, in the headless
// script language (zoq --headless --script plays it as it stands). A page
// loaded again on a file with an unfinished game offers to resume it: the
// machine replays the record at its own speed and the player goes on from
// there. The fresh game runs meanwhile; its first key starts afresh.
import zoqWords from './words.js';

const PREFIX = 'zoq.record.';

// FNV-1a, 64 bits, as 16 hex digits: the same as the record's own line.
// In four 16-bit limbs, as a 16 MiB file would take seconds in BigInt.
function hash(bytes) {
  let h0 = 0x2325,
    h1 = 0x8422,
    h2 = 0x9ce4,
    h3 = 0xcbf2;
  for (let i = 0; i < bytes.length; i++) {
    h0 ^= bytes[i];
    // h * 0x100000001b3 = h * 0x1b3 + (h << 40), carried limb by limb
    const t0 = h0 * 0x1b3;
    const t1 = h1 * 0x1b3 + (t0 >>> 16);
    const t2 = h2 * 0x1b3 + ((h0 & 0xff) << 8) + (t1 >>> 16);
    const t3 = h3 * 0x1b3 + (h0 >>> 8) + ((h1 & 0xff) << 8) + (t2 >>> 16);
    h0 = t0 & 0xffff;
    h1 = t1 & 0xffff;
    h2 = t2 & 0xffff;
    h3 = t3 & 0xffff;
  }
  return [h3, h2, h1, h0].map((x) => x.toString(16).padStart(4, '0')).join('');
}

// Storage may be off or full: the game plays on without a record.
function load(key) {
  try {
    return localStorage.getItem(key);
  } catch (e) {
    return null;
  }
}
function save(key, text) {
  try {
    localStorage.setItem(key, text);
  } catch (e) {
    /* not kept */
  }
}
function drop(key) {
  try {
    localStorage.removeItem(key);
  } catch (e) {
    /* nothing kept */
  }
}
const hasKey = (text) => /^down /m.test(text || '');
// A record holds what the recorder writes: comments, start-time, lang,
// at, down and up lines. Anything else (a snap, an until) makes it no
// game to offer; the page host refuses it, too.
function fault(text) {
  const lines = text.split('\n');
  for (let i = 0; i < lines.length; i++) {
    const word = lines[i].replace(/^[ \t]+/, '').split(/[ \t\r]/)[0];
    if (word && word[0] !== '#' && !/^(at|down|up|start-time|lang|clock)$/.test(word)) {
      return { line: i + 1, word };
    }
  }
  return null;
}

let offer = null,
  note = null;
// A panel over the picture's lower left corner, and its line of text.
function corner(panel) {
  Object.assign(panel.style, {
    position: 'absolute',
    left: '8px',
    bottom: '8px',
    padding: '0.5em 0.8em',
    background: 'rgba(0, 0, 24, 0.94)',
  });
  const p = document.createElement('p');
  p.style.margin = '0 0 0.4em';
  return p;
}
function hideOffer() {
  if (offer) offer.hidden = true;
  if (note) note.hidden = true;
}
// Said where the offer would be, until the player's first key or OK.
function showNote(text) {
  if (!note) {
    note = document.createElement('section');
    note.id = 'record-refused';
    note.lang = 'en';
    note.setAttribute('role', 'status');
    const p = corner(note);
    const ok = document.createElement('button');
    ok.textContent = zoqWords.tr('OK');
    ok.onclick = () => {
      note.hidden = true;
    };
    note.append(p, ok);
    (document.getElementById('stage') || document.body).appendChild(note);
  }
  note.querySelector('p').textContent = text;
  note.hidden = false;
}
function showOffer(resume, afresh, says = zoqWords.tr('This quiz was left in the middle of a game.')) {
  if (!offer) {
    offer = document.createElement('section');
    offer.id = 'resume';
    offer.lang = zoqWords.lang;
    offer.setAttribute('role', 'dialog');
    offer.setAttribute('aria-label', zoqWords.tr('A game left unfinished'));
    const p = corner(offer);
    p.textContent = zoqWords.tr('This quiz was left in the middle of a game.');
    const yes = document.createElement('button');
    yes.id = 'resume-game';
    yes.textContent = zoqWords.tr('Resume the game');
    const no = document.createElement('button');
    no.id = 'resume-afresh';
    no.textContent = zoqWords.tr('Start afresh');
    offer.append(p, yes, ' ', no);
    (document.getElementById('stage') || document.body).appendChild(offer);
  }
  offer.querySelector('p').textContent = says;
  offer.querySelector('#resume-game').onclick = resume;
  offer.querySelector('#resume-afresh').onclick = afresh;
  offer.hidden = false;
}

// The file of the last game recorded, for the first view's offer: its
// name, whether it is one of the page's own, else its bytes when they are
// few enough to keep beside the record.
const LAST = 'zoq.last';
const KEEP_BYTES = 256 * 1024;
function keepLast(key, bytes, about) {
  if (!about || !about.name) return;
  const last = { key, name: about.name, bundled: !!about.bundled };
  if (!last.bundled) {
    if (bytes.length > KEEP_BYTES) return drop(LAST);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    last.bytes = btoa(text);
  }
  save(LAST, JSON.stringify(last));
}
function dropLast(key) {
  try {
    if (JSON.parse(load(LAST)).key === key) drop(LAST);
  } catch (e) {
    // none kept
  }
}
// The last game, if its record is still kept: { name, bundled, bytes, record }.
function last() {
  let l;
  try {
    l = JSON.parse(load(LAST));
  } catch (e) {
    return null;
  }
  if (!l || typeof l.key !== 'string' || typeof l.name !== 'string') return null;
  const record = load(l.key);
  if (!hasKey(record)) return null;
  let bytes = null;
  if (!l.bundled) {
    try {
      bytes = Uint8Array.from(atob(l.bytes), (c) => c.charCodeAt(0));
    } catch (e) {
      return null;
    }
    if (PREFIX + hash(bytes) !== l.key) return null;
  }
  return { name: l.name, bundled: l.bundled, bytes, record };
}

// The run that records; one at a time.
let current = null;

// A run of the program starts on this file. With `resumed` (a record) it
// replays it; else an unfinished game's record is offered, and `restart`
// starts the run again with it. Returns what the run records into.
function run(bytes, resumed, restart, about) {
  if (current) current.stopped();
  const key = PREFIX + hash(bytes);
  const rec = {
    key,
    text: resumed || '',
    stored: !!resumed, // a fresh game replaces the old record at its first key
    clock: -1,
    append(t) {
      if (current !== rec) return;
      rec.text += t;
      if (!rec.stored && hasKey(t)) {
        rec.stored = true;
        keepLast(key, bytes, about);
        hideOffer();
      }
      if (rec.stored) save(key, rec.text);
    },
    setClock(ms) {
      rec.clock = ms;
    },
    // The page goes: the record ends at the frame it was left at.
    left() {
      if (current !== rec || !rec.stored || rec.clock < 0) return;
      if (rec.text && !rec.text.endsWith('\n')) rec.text += '\n';
      rec.text += 'at ' + rec.clock + '\n';
      save(key, rec.text);
    },
    // The program ended by itself (0 or 255): the game is over; a record
    // the page could not replay (2) is no game to offer again.
    ended(status) {
      if (current !== rec) return;
      if (status === 0 || status === 255 || (resumed && status === 2)) {
        drop(key);
        dropLast(key);
      }
      hideOffer();
      current = null;
    },
    // Another run takes the page (a new language, another file): this game is given up.
    stopped() {
      if (current !== rec) return;
      if (rec.stored) {
        drop(key);
        dropLast(key);
      }
      hideOffer();
      current = null;
    },
  };
  current = rec;
  if (resumed) keepLast(key, bytes, about);
  hideOffer();
  const saved = resumed ? null : load(key);
  const bad = hasKey(saved) && fault(saved);
  if (bad) {
    // Never offered again: the game starts afresh.
    drop(key);
    showNote(
      zoqWords.trf(
        "The game left on this quiz was no record of a game (line %s: '%s' is no part " +
          'of one), so it was removed; this game starts afresh.',
        bad.line,
        bad.word,
      ),
    );
    console.warn('zoq: the record removed:\n' + saved);
  } else if (hasKey(saved) && !(about && about.declined)) {
    showOffer(
      () => restart(saved),
      () => {
        rec.stored = true;
        save(key, rec.text);
        hideOffer();
      },
    );
  }
  return rec;
}

addEventListener('pagehide', () => {
  if (current) current.left();
});

export default { hash, run, last, offer: showOffer };
