// The page's keys: the player's keyboard on its way to the machine (the
// settings' key.NAME lines first, then the key table by position), the keys
// of the page itself (as the window's: F1 or ? the keys, Pause, F8 F9 F10
// the sound, Alt+Return full screen), whose keys are whose when a control
// has the focus, the pause, the keys panel and the panel that changes them.
// The tables come from the window's own code (keys-data.js).
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const D = window.zoqKeyData;
  const S = window.zoqSettings;
  const page = () => window.zoqPage;

  // Keys the browser keeps: its full screen, its tools, and Tab, which
  // moves the focus.
  const BROWSER_KEYS = ['F11', 'F12', 'Tab'];
  const MODIFIERS = ['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
    'MetaLeft', 'MetaRight'];

  // SDL's names for the keys that type no character, which the settings
  // file's key.NAME uses (the window reads them with SDL).
  const SDL_NAMES = {
    Enter: 'Return', Escape: 'Escape', Backspace: 'Backspace', Tab: 'Tab', Space: 'Space',
    CapsLock: 'CapsLock', PrintScreen: 'PrintScreen', ScrollLock: 'ScrollLock', Insert: 'Insert',
    Home: 'Home', PageUp: 'PageUp', Delete: 'Delete', End: 'End', PageDown: 'PageDown',
    ArrowRight: 'Right', ArrowLeft: 'Left', ArrowDown: 'Down', ArrowUp: 'Up',
    NumpadDivide: 'Keypad /', NumpadMultiply: 'Keypad *', NumpadSubtract: 'Keypad -',
    NumpadAdd: 'Keypad +', NumpadEnter: 'Keypad Enter', NumpadDecimal: 'Keypad .',
    NumpadEqual: 'Keypad =', NumpadComma: 'Keypad ,', ControlLeft: 'Left Ctrl',
    ShiftLeft: 'Left Shift', AltLeft: 'Left Alt', ControlRight: 'Right Ctrl',
    ShiftRight: 'Right Shift', AltRight: 'Right Alt', Pause: 'Pause',
  };
  for (let i = 0; i <= 9; i++) SDL_NAMES['Numpad' + i] = 'Keypad ' + i;
  for (let i = 1; i <= 15; i++) SDL_NAMES['F' + i] = 'F' + i;
  // What the other keys type on a US board, when the browser does not say.
  const US = {
    Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Backslash: '\\', Semicolon: ';',
    Quote: '\'', Backquote: '`', Comma: ',', Period: '.', Slash: '/',
  };

  // What a key types on this keyboard (lower case), if it types a character.
  let layout = null;
  if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
    navigator.keyboard.getLayoutMap().then((m) => { layout = m; }, () => {});
  }
  function typed(code, e) {
    const l = layout && layout.get(code);
    if (l) return l.toLowerCase();
    if (e && e.key.length === 1 && e.key !== ' ' && (!e.shiftKey || /\p{L}/u.test(e.key))) {
      return e.key.toLowerCase();
    }
    if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
    if (/^Digit\d$/.test(code)) return code.slice(5);
    return US[code] || null;
  }
  // The settings file's name of a key, and how the page labels it.
  const keyName = (code, e) => SDL_NAMES[code] || typed(code, e) || code;
  const label = (code) => SDL_NAMES[code] || (typed(code) || code).toUpperCase();

  // PC-98 keys by name, sent as the code whose key presses that one alone.
  const codeOf = {};
  for (const [code, keys] of Object.entries(D.table)) {
    if (keys.length === 1 && !(keys[0] in codeOf)) codeOf[keys[0]] = code;
  }
  // "Z", "KP1 Z" or "none", as the window's reader takes them; null if not.
  function keyList(text) {
    const names = text.trim().split(/\s+/).filter(Boolean);
    if (names.length === 1 && names[0] === 'none') return [];
    if (!names.length || names.length > 2 || !names.every((n) => D.keyNames.includes(n))) return null;
    return names;
  }

  // The settings' bindings: keys by their lower-case name, the two pads.
  let bound = new Map(), pads = [];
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
  function binding(code, e) {
    for (const n of [typed(code, e), SDL_NAMES[code]]) {
      if (n && bound.has(n.toLowerCase())) return bound.get(n.toLowerCase());
    }
    return null;
  }
  // And what it presses in all: its binding, else where it stands.
  const targets = (code) => binding(code) || D.table[code] || [];
  const padTargets = (pad, button) => pads[pad][button] || [];
  const codesFor = (keys) => keys.map((k) => codeOf[k]).filter(Boolean);

  // ---- what reaches the machine: each code held while any key or button
  // holds it, let go when the last does.
  const held = new Map(); // code → how many hold it
  const sources = new Map(); // a key or a button → the codes it holds
  let played = false; // a key reached this run: a new language asks first
  function hold(source, codes) {
    if (sources.has(source) || !page() || !page().running()) return;
    sources.set(source, codes);
    for (const c of codes) {
      const n = held.get(c) || 0;
      held.set(c, n + 1);
      if (!n) page().queueKey(c, true);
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
        if (page().running()) page().queueKey(c, false);
      }
    }
    return true;
  }
  // The machine let go of every key (focus lost).
  function forget() {
    held.clear();
    sources.clear();
  }

  // ---- the pause: the page hidden, the window without the focus, the
  // pause button or key, the keys panel. One pause event each way.
  const reasons = new Set(document.hidden ? ['hidden'] : []);
  let paused = false;
  function setPause(reason, on) {
    if (on) reasons.add(reason);
    else reasons.delete(reason);
    updatePause();
  }
  function updatePause() {
    const want = reasons.size > 0 && !!page() && page().running();
    if (want !== paused) {
      // The keys stay as they are: the machine compares them with what is
      // held when it goes on.
      paused = want;
      page().queue({ kind: 3 });
    }
    $('pause').setAttribute('aria-pressed', String(reasons.has('button')));
    $('pause').textContent = reasons.has('button') ? zoqWords.tr('go on') : zoqWords.tr('pause');
    document.title = paused ? zoqWords.tr('zoq (paused)') : 'zoq';
    if (paused) document.body.dataset.paused = [...reasons].join(' ');
    else delete document.body.dataset.paused;
  }
  document.addEventListener('visibilitychange', () => setPause('hidden', document.hidden));
  addEventListener('blur', () => {
    forget(); // the page has told the machine: every key is up
    if (S.get('pause') !== false) setPause('blur', true);
  });
  addEventListener('focus', () => setPause('blur', false));
  $('pause').addEventListener('click', () => setPause('button', !reasons.has('button')));
  // The touch buttons play too (zoq.js sends theirs).
  $('touch').addEventListener('pointerdown', () => { played = played || (!!page() && page().running()); });

  // ---- the sound: the window's keys and steps, the slider's scale
  function sound(what) {
    const v = $('volume'), m = $('mute');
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
  document.addEventListener('pointerdown', (e) => { selectOpen = e.target instanceof HTMLSelectElement; }, true);
  document.addEventListener('change', () => { selectOpen = false; }, true);
  document.addEventListener('focusout', () => { selectOpen = false; }, true);
  function textField(t) {
    return (t instanceof HTMLInputElement && !NOT_TEXT.includes(t.type)) ||
      t instanceof HTMLTextAreaElement || (t instanceof HTMLSelectElement && selectOpen) ||
      (t instanceof HTMLElement && t.isContentEditable);
  }
  // A control the player reached with Tab keeps the keys that work it; one
  // clicked or touched leaves them to the game.
  let tabbing = false, tabbed = false;
  document.addEventListener('keydown', (e) => { tabbing = e.code === 'Tab'; }, true);
  document.addEventListener('pointerdown', () => { tabbing = false; }, true);
  document.addEventListener('focusin', () => { tabbed = tabbing; }, true);
  function controlKey(t, e) {
    if (!tabbed || !(t instanceof HTMLElement) || t === document.body) return false;
    const steps = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown'];
    if (t instanceof HTMLSelectElement) return steps.includes(e.code) || e.code === 'Space' || e.code === 'Enter';
    if (t instanceof HTMLInputElement && t.type === 'range') return steps.includes(e.code);
    return e.code === 'Enter' || e.code === 'Space' || e.code === 'NumpadEnter';
  }
  function hostKey(e) {
    for (const k of D.hostKeys) {
      if (k.code === e.code && (e.shiftKey || !k.shift) && (e.altKey || !k.alt)) return k.what;
    }
    return null;
  }

  let capture = null; // the remap panel's row waiting for its key
  addEventListener('keydown', (e) => {
    const t = e.target;
    if (capture) return captured(e);
    if (textField(t) || e.ctrlKey || e.metaKey || BROWSER_KEYS.includes(e.code)) return;
    if (controlKey(t, e)) return;
    // Any key takes the keys panel away, and does nothing else.
    if (!$('keys').hidden) {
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
      else if (what === 'pause') setPause('button', !reasons.has('button'));
      else if (what === 'fullscreen') $('fullscreen').click();
      else if (what === 'mute' || what.startsWith('volume')) sound(what);
      return;
    }
    if (!page() || !page().running() || !$('remap').hidden) return;
    e.preventDefault();
    // A key without a binding goes as it is, for the key table to place.
    const b = binding(e.code, e);
    if (!e.repeat) hold('key ' + e.code, b ? codesFor(b) : [e.code]);
  });
  addEventListener('keyup', (e) => {
    if (letGo('key ' + e.code)) e.preventDefault();
  });

  // ---- the keys panel: each row's keys, as the window's F1 page has them
  let plugged = [false, false];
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
      seen.get(k.label).push(kbd((k.shift ? 'Shift+' : '') + (k.alt ? 'Alt+' : '') +
        (k.shift && k.code === 'Slash' ? '?' : label(k.code)), { code: k.code }));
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
  function showHelp(on) {
    if (on) {
      // The panel lists the pads plugged in: look for them from now on.
      if (window.zoqPads) zoqPads.listen();
      $('keys-title').textContent = zoqWords.tr(D.title);
      fillRows($('keys-rows'), false);
      fillPageKeys($('keys-page'));
    }
    $('keys').hidden = !on;
    setPause('help', on);
  }
  $('help').addEventListener('click', () => showHelp($('keys').hidden));
  $('keys-close').addEventListener('click', () => showHelp(false));
  // A tap outside the keys panel takes it away and does nothing else: not
  // the button under it, nor the click that follows.
  let swallow = null;
  document.addEventListener('pointerdown', (e) => {
    if ($('keys').hidden || $('keys').contains(e.target) || $('help').contains(e.target)) return;
    e.preventDefault();
    e.stopPropagation();
    swallow = e.target;
    showHelp(false);
  }, true);
  document.addEventListener('click', (e) => {
    if (!swallow) return;
    if (swallow.contains(e.target) || e.target.contains(swallow)) {
      e.preventDefault();
      e.stopPropagation();
    }
    swallow = null;
  }, true);

  // ---- changing keys: a row, then the key for it, written as the window's
  // settings file has it (key.NAME = PC-98 key)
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
    $('remap-note').textContent = zoqWords.trf('Press the key or pad button for "%s" (Esc leaves it as it is).',
      zoqWords.tr(D.rows[row].what));
  }
  function captured(e) {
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

  // ---- a new language starts the program again: once a game is under
  // way the player is asked, and a no leaves it running.
  let langNow = $('lang').value;
  document.addEventListener('change', (e) => {
    if (e.target !== $('lang')) return;
    if (window.zoqKeys.underWay() && !confirm(zoqWords.askLanguage)) {
      e.stopImmediatePropagation();
      $('lang').value = langNow;
      return;
    }
    langNow = $('lang').value;
  }, true);

  updatePause(); // a run that started before this script
  window.zoqKeys = {
    underWay: () => !!(page() && page().running() && played),
    // A run has started on a fresh machine: nothing held, not paused; a
    // resumed game is a game under way.
    newRun(resumed = false) {
      forget();
      paused = false;
      played = resumed;
      updatePause();
    },
    // The pads (gamepad.js): a button held or let go, which pads are in.
    pad(pad, source, button, down) {
      const id = 'pad ' + (pad + 1) + ' ' + source;
      if (down && capture) {
        // A button for the line waiting (the stick follows the d-pad's).
        const row = D.rows[capture.row];
        S.set('pad' + (pad + 1) + '.' + button, row.keys[0]);
        $('remap-note').textContent = zoqWords.trf('%s now stands for "%s".', 'pad ' + (pad + 1) + ' ' + button,
          zoqWords.tr(row.what));
        capture = null;
        refreshRemap();
      } else if (down) {
        hold(id, codesFor(padTargets(pad, button)));
      } else {
        letGo(id);
      }
    },
    plugged(which) {
      plugged = which;
      if (!$('keys').hidden) fillRows($('keys-rows'), false);
    },
  };
})();
