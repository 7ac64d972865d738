// The page's layout: the picture as large as the space the buttons leave,
// under it or beside it, whichever leaves the bigger picture; the loading
// bar; what went wrong, with what to do; the screenshot button.

import zoqWords from './words.js';

const root = document.documentElement;

const $ = (id) => document.getElementById(id);
const MODES = ['below', 'beside'];
// A whole number of device pixels per pixel wherever it fills this much
// of the space; else the picture fills it, sharp-bilinear.
const WHOLE_ENOUGH = 0.9;
const EXACT = 'zoq.pixel-exact';

// The program's frame, 640x400, as it drew it: the screenshot, the
// snapshots and the tests read it; the canvas shows it scaled.
const frame = document.createElement('canvas');
frame.width = 640;
frame.height = 400;
// How many canvas pixels a frame pixel takes, across and down.
let prescale = 1;
function paint() {
  const c = $('canvas').getContext('2d', { alpha: false });
  c.imageSmoothingEnabled = false;
  c.drawImage(frame, 0, 0, 640 * prescale, 400 * prescale);
}

// The canvas's size in the stage box r (CSS px). `scale` is in device
// pixels per pixel across; `prescale` the whole number the frame is
// scaled by, nearest-neighbour, into the canvas, which the browser then
// scales down to its size smoothly (none when the scale is whole).
// Pixel-exact: the largest whole scale that fits, a plain fit below one.
function sizeIn(r, tall, dpr, exact) {
  const f = Math.max(0, Math.min(r.width / 640, r.height / tall));
  const whole = Math.floor(f * dpr);
  if (whole >= 1 && (exact || (tall === 400 && whole >= WHOLE_ENOUGH * f * dpr))) {
    return { scale: whole, w: (640 * whole) / dpr, h: (tall * whole) / dpr, prescale: 1, smooth: false };
  }
  if (exact) return { scale: f * dpr, w: 640 * f, h: tall * f, prescale: 1, smooth: true };
  const w = Math.floor(640 * f * dpr) / dpr,
    h = Math.floor(tall * f * dpr) / dpr;
  return {
    scale: (w * dpr) / 640,
    w,
    h,
    smooth: true,
    prescale: Math.max(1, Math.ceil(Math.max((w * dpr) / 640, (h * dpr) / 400) - 1e-6)),
  };
}
// Nothing sticks out of the viewport.
function fits() {
  return root.scrollWidth <= innerWidth && root.scrollHeight <= innerHeight;
}

// What the last fit was for: the same again needs no new one.
let fitted = '';
function inputs(tall, dpr) {
  const c = $('controls'),
    t = $('touch');
  return [
    innerWidth,
    innerHeight,
    dpr,
    tall,
    document.body.dataset.layout,
    c.offsetWidth,
    c.offsetHeight,
    t.offsetWidth,
    t.offsetHeight,
    $('companion').offsetHeight,
  ].join();
}

function fit(again = true) {
  // Not while the page is still being read (a resize then finds half of
  // it): DOMContentLoaded fits it first.
  if (document.readyState === 'loading') return;
  const canvas = $('canvas'),
    stage = $('stage'),
    body = document.body,
    touch = $('touch');
  const tall = $('aspect') && $('aspect').checked ? 480 : 400;
  const exact = !!($('exact') && $('exact').checked);
  const dpr = devicePixelRatio || 1;
  if (!again && inputs(tall, dpr) === fitted) return;
  // Measured with the stage taking all the space the buttons leave; the
  // text view takes what the picture leaves, and scrolls in it.
  body.style.removeProperty('--stage-h');
  touch.style.removeProperty('--key-h');
  const view = $('companion'),
    textView = body.classList.contains('text-view');
  view.style.display = 'none';
  body.classList.remove('text-view');
  // Each arrangement tried: one that fits the viewport before one that
  // does not, then the bigger picture, then the first (buttons below).
  // Beside gains nothing while the width limits the picture.
  let best = null;
  for (const mode of MODES) {
    body.dataset.layout = mode;
    const r = stage.getBoundingClientRect();
    const got = { mode, fits: fits(), ...sizeIn(r, tall, dpr, exact) };
    if (!best || got.fits > best.fits || (got.fits === best.fits && got.scale > best.scale + 1e-6)) best = got;
    if (got.fits && r.width * tall <= r.height * 640) break;
  }
  body.dataset.layout = best.mode;
  view.style.display = '';
  body.classList.toggle('text-view', textView);
  // Under the picture, what it does not use goes to the buttons: the
  // stage as tall as the picture, the on-screen keys taller with the rest.
  // Not under the first view or a file's report, which take the stage.
  if (best.mode === 'below' && $('start').hidden && $('check').hidden) {
    body.style.setProperty('--stage-h', Math.ceil(best.h * dpr) / dpr + 'px');
    if (!touch.hidden) {
      const key = touch.querySelector('button').offsetWidth;
      const spare =
        innerHeight -
        parseFloat(getComputedStyle(body).paddingBottom) -
        Math.max(...['touch', 'controls', 'companion'].map((id) => $(id).getBoundingClientRect().bottom));
      if (spare > 3) touch.style.setProperty('--key-h', Math.min(1.75 * key, key + spare / 3 - 1) + 'px');
    }
  }
  const r = stage.getBoundingClientRect();
  // On whole device pixels of the viewport, so that each pixel spans the
  // same number of them; on top when the buttons are under it, else in
  // the middle.
  const snap = (v) => Math.round(v * dpr) / dpr;
  const top = best.mode === 'below' ? 0 : (r.height - best.h) / 2;
  const x = snap(r.left + (r.width - best.w) / 2) - r.left,
    y = snap(r.top + top) - r.top;
  canvas.style.width = best.w + 'px';
  canvas.style.height = best.h + 'px';
  canvas.style.left = x + 'px';
  canvas.style.top = y + 'px';
  canvas.classList.toggle('smooth', best.smooth);
  if (best.prescale !== prescale || canvas.width !== 640 * prescale) {
    prescale = best.prescale;
    canvas.width = 640 * prescale;
    canvas.height = 400 * prescale;
    paint();
  }
  for (const [k, v] of [
    ['x', x],
    ['y', y],
    ['w', best.w],
    ['h', best.h],
  ]) {
    stage.style.setProperty('--canvas-' + k, v + 'px');
  }
  fitted = inputs(tall, dpr);
}

// Refitted when the window, full screen or the buttons change (other
// parts of the page add buttons and panels): before the frame is drawn,
// so that no frame shows the old fit; the same inputs again end it.
const refit = () => fit(false);
addEventListener('resize', () => fit());
document.addEventListener('fullscreenchange', () => fit());
document.addEventListener('change', (e) => {
  if (e.target.id === 'aspect' || e.target.id === 'exact') fit();
});

// ---- the bar over the canvas while the machine, its font or zoq-check
// load; the first frame or a panel takes it away. `what` is the words
// under the bar, true for the page's own.
let words = null;
function loading(what) {
  root.classList.remove('starting');
  const bar = $('loading'),
    span = bar.querySelector('span');
  if (words === null) words = span.textContent;
  if (what) span.textContent = what === true ? words : what;
  bar.hidden = !what;
}

// ---- what went wrong, said with what to do about it: a start= or script=
// of the address the program refused (a page opened from a file is
// boot.js's to explain: no module runs there)
// The address's parameter behind each kind of message, and its remedy.
const ADVICE = [
  [
    /--start-time/,
    () =>
      zoqWords.tr(
        'start= in the address is the time of day at power-on, in seconds since ' +
          "1970\n(start=1000000, say): correct it, or leave it out for the clock's time.",
      ),
  ],
  [
    /(^|\s)script[=:]/m,
    () =>
      zoqWords.tr(
        'script= in the address names a key script on this site, in the ' +
          "headless\nscript language (see the README's web section): correct the address or the script.",
      ),
  ],
];

function advise(text) {
  if (!text) return text;
  for (const [what, remedy] of ADVICE) {
    if (what.test(text)) return text + '\n\n' + remedy();
  }
  return text;
}

// ---- the screenshot button: the canvas as a PNG, named as the window's
// F12 names its file (zoq-YYYYMMDD-HHMMSS.png, local time; -2, -3… for
// more within one second)
let last = '',
  count = 0;
function name(t) {
  const two = (v) => String(v).padStart(2, '0');
  const stamp =
    'zoq-' +
    String(t.getFullYear()).padStart(4, '0') +
    two(t.getMonth() + 1) +
    two(t.getDate()) +
    '-' +
    two(t.getHours()) +
    two(t.getMinutes()) +
    two(t.getSeconds());
  count = stamp === last ? count + 1 : 1;
  last = stamp;
  return stamp + (count > 1 ? '-' + count : '') + '.png';
}

function save() {
  const file = name(new Date());
  frame.toBlob((png) => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(png);
    a.download = file;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }, 'image/png');
}

document.addEventListener('DOMContentLoaded', () => {
  // Pixel-exact: the old rule, kept in this browser.
  try {
    $('exact').checked = localStorage.getItem(EXACT) === 'yes';
  } catch (e) {
    // storage refused: the default
  }
  $('exact').addEventListener('change', () => {
    try {
      localStorage.setItem(EXACT, $('exact').checked ? 'yes' : 'no');
    } catch (e) {
      // kept for the visit only
    }
  });
  const watch = new ResizeObserver(refit);
  for (const id of ['controls', 'touch', 'companion']) watch.observe($(id));
  // The whole page full screen, buttons and all, where the browser can.
  $('fullscreen').hidden = !root.requestFullscreen;
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else root.requestFullscreen().catch(() => {});
  });
  $('screenshot').addEventListener('click', save);
  $('more').addEventListener('click', () => {
    const open = $('controls').classList.toggle('open');
    $('more').setAttribute('aria-expanded', String(open));
  });
  fit();
});

export default { fit, loading, advise, frame, paint };
