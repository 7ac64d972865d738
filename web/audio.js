// The beeper through WebAudio: one square oscillator, gated, its edges at the
// machine's times. A running context costs a few percent of a core even in
// silence, so it runs only while it may sound: it is suspended when the
// beeper has been quiet a while, when muted and when the page is hidden,
// and resumed by the next edge, within the latency its scheduling has anyway.

const LATENCY = 0.03; // s: the machine runs up to a frame behind the page's clock
const QUIET_MS = 2000; // this long without a sound suspends the context
const SYNC_WAIT_MS = 20; // the longest wait for a timestamp after a resume

const audio = { ctx: null, osc: null, gate: null, master: null, offset: 0, start, beep, volume, silence };
let level = 0; // the master gain, 0..1
let sounding = false,
  hz = 0; // the beeper as the machine last set it
let want = false; // what was last asked of the context: to run or not
let live = false; // it runs, and nothing else has been asked since
let chain = Promise.resolve();
let pending = []; // edges that came while it did not run
let quietTimer = 0;
let stopped = null; // the clocks' stamp when it was last stopped

const now = () => performance.now();
const audible = () => level > 0 && !document.hidden;

// The context's clock against the page's, from its output's timestamp (a
// finer reading than currentTime, which moves a block of samples at a time
// and in bursts just after a resume); null when it has none yet.
function stamp() {
  const c = audio.ctx;
  const ts = c.getOutputTimestamp && c.getOutputTimestamp();
  return ts && ts.performanceTime > 0
    ? { at: ts.performanceTime, offset: ts.contextTime - ts.performanceTime / 1000 }
    : null;
}

// Once it runs again: its clock stood still while it was stopped, and the
// offset moves by as much, so that an edge sounds as late as before.
// The first stamp from after `since` is waited for, briefly.
function sync(since) {
  const c = audio.ctx;
  const before = stopped;
  stopped = null;
  return new Promise((resolve) => {
    (function read() {
      const s = before && stamp();
      if (s && s.at > since) audio.offset += s.offset - before.offset;
      else if (before && now() - since < SYNC_WAIT_MS) {
        setTimeout(read, 1);
        return;
      } else audio.offset = c.currentTime - now() / 1000;
      resolve();
    })();
  });
}

function schedule(e) {
  const c = audio.ctx;
  const drift = c.currentTime - now() / 1000 - audio.offset;
  if (Math.abs(drift) > 0.05) audio.offset += drift;
  const t = Math.max(c.currentTime, e.atMs / 1000 + audio.offset + LATENCY);
  if (e.on) audio.osc.frequency.setValueAtTime(e.hz, t);
  audio.gate.gain.setValueAtTime(e.on ? 1 : 0, t);
}

// Asks the context to run or to stop; the requests are taken in order.
// It stops with its gate shut, so nothing old sounds when it runs again.
function run(on) {
  const c = audio.ctx;
  if (!c || want === on) return;
  want = on;
  live = false;
  if (!on) {
    if (!stopped) stopped = stamp();
    pending = [];
    audio.gate.gain.cancelScheduledValues(0);
    audio.gate.gain.setValueAtTime(0, c.currentTime);
  }
  const asked = now();
  const still = () => on && want; // not asked otherwise since
  chain = chain
    .then(() => (on ? c.resume() : c.suspend()))
    .then(() => still() && sync(asked)) // its clock stood still meanwhile
    .then(() => {
      if (!still()) return;
      live = true;
      const edges = pending;
      pending = [];
      edges.forEach(schedule);
    })
    .catch((e) => console.warn('audio: ' + e.message));
}

// Whether the context should run now, and a suspend when it has been quiet.
function settle() {
  clearTimeout(quietTimer);
  if (!audible()) run(false);
  else if (sounding) {
    // Unmuted or shown again in the middle of a note.
    if (!want) pending.push({ atMs: now(), on: true, hz });
    run(true);
  } else quietTimer = setTimeout(() => run(false), QUIET_MS);
}

// A gesture: the first one creates the context (browsers let sound start
// only after one).
function start() {
  if (audio.ctx) return;
  const AC = window.AudioContext || window.webkitAudioContext;
  if (!AC) return;
  const c = new AC();
  audio.ctx = c;
  audio.osc = c.createOscillator();
  audio.osc.type = 'square';
  audio.gate = c.createGain();
  audio.gate.gain.value = 0;
  audio.master = c.createGain();
  audio.master.gain.value = level;
  audio.osc.connect(audio.gate).connect(audio.master).connect(c.destination);
  audio.osc.start();
  audio.offset = c.currentTime - now() / 1000;
  run(true);
  settle();
}

// An edge of the beeper at the page's time atMs (performance.now()).
function beep(atMs, on, toHz) {
  sounding = !!on;
  if (on) hz = toHz;
  if (!audio.ctx || !audible()) return;
  if (live) schedule({ atMs, on, hz: toHz });
  else {
    pending.push({ atMs, on, hz: toHz });
    run(true);
  }
  settle();
}

// The master gain, 0..1 (0: muted; the window's scale gives it).
function volume(v) {
  level = v;
  if (!audio.ctx) return;
  // Also read back at once while the context stands still.
  audio.master.gain.value = v;
  settle();
}

// The program stopped: nothing stays scheduled.
function silence() {
  sounding = false;
  pending = [];
  if (!audio.ctx) return;
  audio.gate.gain.cancelScheduledValues(0);
  audio.gate.gain.setValueAtTime(0, audio.ctx.currentTime);
  settle();
}

document.addEventListener('visibilitychange', settle);

export default audio;
