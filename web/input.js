// The machine's input: events queued for the running machine, which takes
// them when it wakes (a wait that takes input ends at once); the key table
// maps their codes. The keyboard comes through keys.js, the pads through
// gamepad.js, the buttons on the screen through touch.js and the text view.

import zoqKeyData from './keys-data.js';

const KIND = zoqKeyData.events; // the page host's numbers (page_events.h)
let events = [];
let machine = null; // the running instance's host side (page-host.js)

function queue(e) {
  events.push(e);
  if (machine) machine.input();
}

export function queueKey(code, down) {
  queue({ kind: down ? KIND.keyDown : KIND.keyUp, code });
}

// What the keys and the text view call through: one object, which the
// page's tests may watch.
const zoqPage = { queue, queueKey, running: () => !!machine };
export default zoqPage;

export const pauseEvent = () => queue({ kind: KIND.pause });
// The page losing the focus lets go of every key the machine holds (before
// the pause it may bring: keys.js).
addEventListener('blur', () => queue({ kind: KIND.focusLost }));

// The machine that takes the events from now on, or none.
export function attach(host) {
  machine = host;
}
// A new run starts with none waiting.
export function dropEvents() {
  events = [];
}
export const running = () => machine;
export const waiting = () => events.length > 0;
export const nextEvent = () => events.shift();
