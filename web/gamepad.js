// Gamepads through the browser's Gamepad API, as the window has them: the
// first pad plugged in plays with player 1's keys, the second with player
// 2's, a later one takes the first free place; the d-pad and the left stick
// are the arrows, X A B the three lines, Start RETURN and Back ESC (or as the
// settings' padN.BUTTON lines say). The browser tells of pads coming and
// going; their buttons are looked at once a frame, and only while a pad is
// there.
import zoqKeyData from './keys-data.js';

const D = zoqKeyData;
// The standard gamepad's buttons by the settings file's names (the
// triggers, 6 and 7, press nothing, as in the window).
const BUTTONS = [
  'a',
  'b',
  'x',
  'y',
  'leftshoulder',
  'rightshoulder',
  null,
  null,
  'back',
  'start',
  'leftstick',
  'rightstick',
  'dpup',
  'dpdown',
  'dpleft',
  'dpright',
  'guide',
];
// The stick's four ways: the axis, its sign, the d-pad button it acts as.
const STICK = [
  [1, -1, 'dpup'],
  [1, 1, 'dpdown'],
  [0, -1, 'dpleft'],
  [0, 1, 'dpright'],
];

const slots = [null, null]; // { index, down: Set of what is held }
let frame = 0;

const present = () =>
  (navigator.getGamepads ? [...navigator.getGamepads()] : []).filter((p) => p && p.connected !== false);

function release(s) {
  for (const what of slots[s].down) zoqKeys.pad(s, what, null, false);
  slots[s].down.clear();
}
// Pads to places: gone ones free theirs, new ones take the first free.
function place() {
  const pads = present();
  slots.forEach((slot, s) => {
    if (slot && !pads.some((p) => p.index === slot.index)) {
      release(s);
      slots[s] = null;
    }
  });
  for (const p of pads) {
    if (slots.some((slot) => slot && slot.index === p.index)) continue;
    const free = slots.indexOf(null);
    if (free >= 0) slots[free] = { index: p.index, down: new Set() };
  }
  zoqKeys.plugged(slots.map(Boolean));
  if (slots.some(Boolean)) {
    seen = true;
    clearTimeout(quiet);
    if (!frame) frame = requestAnimationFrame(poll);
  } else if (seen) {
    // The last pad gone.
    stop();
  }
}

function set(s, what, button, down) {
  const slot = slots[s];
  if (slot.down.has(what) === down) return;
  if (down) slot.down.add(what);
  else slot.down.delete(what);
  zoqKeys.pad(s, what, button, down);
}
function poll() {
  frame = 0;
  const pads = present();
  slots.forEach((slot, s) => {
    const p = slot && pads.find((q) => q.index === slot.index);
    if (!p) return;
    p.buttons.forEach((b, i) => {
      if (BUTTONS[i]) set(s, BUTTONS[i], BUTTONS[i], b.pressed);
    });
    // Pushed past half way, back near the middle.
    for (const [axis, sign, as] of STICK) {
      const v = sign * (p.axes[axis] || 0),
        what = 'stick ' + as;
      set(s, what, as, slot.down.has(what) ? v > D.stick.back : v >= D.stick.pushed);
    }
  });
  if (slots.some(Boolean)) frame = requestAnimationFrame(poll);
}

// Listening for pads sets the browser's own look at its devices going, a
// few wake-ups every frame for as long as the page listens (some 2.5 % of
// a core): the page starts to at the player's first key or click, as its
// sound does, or when the keys panel opens; it stops after QUIET ms with
// no pad, and when the last pad goes, until the next key, click or the
// keys panel. A finger on a touch screen plays with the on-screen keys
// and does not start it, sparing a phone's battery.
const QUIET = 10000;
let listening = false,
  seen = false,
  quiet = 0;
function listen(e) {
  if (listening || (e && e.type === 'pointerdown' && e.pointerType === 'touch')) return;
  listening = true;
  seen = false;
  removeEventListener('keydown', listen, true);
  removeEventListener('pointerdown', listen, true);
  addEventListener('gamepadconnected', place);
  addEventListener('gamepaddisconnected', place);
  quiet = setTimeout(() => {
    if (!slots.some(Boolean)) stop();
  }, QUIET);
  place();
}
function stop() {
  listening = false;
  clearTimeout(quiet);
  cancelAnimationFrame(frame);
  frame = 0;
  removeEventListener('gamepadconnected', place);
  removeEventListener('gamepaddisconnected', place);
  addEventListener('keydown', listen, true);
  addEventListener('pointerdown', listen, true);
}
addEventListener('keydown', listen, true);
addEventListener('pointerdown', listen, true);
// Who hears of the pads: keys.js, which hands their buttons to the game.
let zoqKeys = { pad() {}, plugged() {} };
export default {
  listen,
  listening: () => listening,
  connect(keys) {
    zoqKeys = keys;
  },
};
