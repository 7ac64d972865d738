// Keys by name: what the settings file's key.NAME calls a browser's key
// (SDL's names for the keys that type no character, which the window reads
// them with; else what the key types), and how the page labels it.

// Keys the browser keeps: its full screen, its tools, and Tab, which
// moves the focus.
export const BROWSER_KEYS = ['F11', 'F12', 'Tab'];
export const MODIFIERS = [
  'ShiftLeft',
  'ShiftRight',
  'ControlLeft',
  'ControlRight',
  'AltLeft',
  'AltRight',
  'MetaLeft',
  'MetaRight',
];

export const SDL_NAMES = {
  Enter: 'Return',
  Escape: 'Escape',
  Backspace: 'Backspace',
  Tab: 'Tab',
  Space: 'Space',
  CapsLock: 'CapsLock',
  PrintScreen: 'PrintScreen',
  ScrollLock: 'ScrollLock',
  Insert: 'Insert',
  Home: 'Home',
  PageUp: 'PageUp',
  Delete: 'Delete',
  End: 'End',
  PageDown: 'PageDown',
  ArrowRight: 'Right',
  ArrowLeft: 'Left',
  ArrowDown: 'Down',
  ArrowUp: 'Up',
  NumpadDivide: 'Keypad /',
  NumpadMultiply: 'Keypad *',
  NumpadSubtract: 'Keypad -',
  NumpadAdd: 'Keypad +',
  NumpadEnter: 'Keypad Enter',
  NumpadDecimal: 'Keypad .',
  NumpadEqual: 'Keypad =',
  NumpadComma: 'Keypad ,',
  ControlLeft: 'Left Ctrl',
  ShiftLeft: 'Left Shift',
  AltLeft: 'Left Alt',
  ControlRight: 'Right Ctrl',
  ShiftRight: 'Right Shift',
  AltRight: 'Right Alt',
  Pause: 'Pause',
};
for (let i = 0; i <= 9; i++) SDL_NAMES['Numpad' + i] = 'Keypad ' + i;
for (let i = 1; i <= 15; i++) SDL_NAMES['F' + i] = 'F' + i;
// What the other keys type on a US board, when the browser does not say.
const US = {
  Minus: '-',
  Equal: '=',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
  Backquote: '`',
  Comma: ',',
  Period: '.',
  Slash: '/',
};

// What a key types on this keyboard (lower case), if it types a character.
let layout = null;
if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
  navigator.keyboard.getLayoutMap().then(
    (m) => {
      layout = m;
    },
    () => {},
  );
}
export function typed(code, e) {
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
export const keyName = (code, e) => SDL_NAMES[code] || typed(code, e) || code;
export const label = (code) => SDL_NAMES[code] || (typed(code) || code).toUpperCase();
