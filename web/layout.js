// The page's layout: the canvas at the largest whole number of device pixels
// per pixel that fits (a plain fit below one), the buttons under it or beside
// it, whichever leaves the bigger picture; the loading bar; what went wrong,
// with what to do; the screenshot button. Loaded in <head>, so that a link
// that starts a game never shows the first view meanwhile.
'use strict';

(function () {
  const root = document.documentElement;
  const params = new URLSearchParams(location.search);
  // Until the page shows a panel or starts a run (loading() below).
  if (params.has('q') || /^#quiz=/.test(location.hash)) root.classList.add('starting');

  const $ = (id) => document.getElementById(id);
  const MODES = ['below', 'beside'];

  // The canvas's size in the stage box r (CSS px): `scale` is in device
  // pixels per pixel, whole unless under one.
  function sizeIn(r, tall, dpr) {
    const s = Math.floor(Math.min(r.width * dpr / 640, r.height * dpr / tall));
    if (s >= 1) return { scale: s, w: 640 * s / dpr, h: tall * s / dpr };
    const f = Math.max(0, Math.min(r.width / 640, r.height / tall));
    return { scale: f * dpr, w: 640 * f, h: tall * f };
  }
  // Nothing sticks out of the viewport.
  function fits() {
    return root.scrollWidth <= innerWidth && root.scrollHeight <= innerHeight;
  }

  // What the last fit was for: the same again needs no new one.
  let fitted = '';
  function inputs(tall, dpr) {
    const c = $('controls'), t = $('touch');
    return [innerWidth, innerHeight, dpr, tall, document.body.dataset.layout, c.offsetWidth,
      c.offsetHeight, t.offsetWidth, t.offsetHeight].join();
  }

  function fit(again = true) {
    // Not while the page is still being read (a resize then finds half of
    // it): DOMContentLoaded fits it first.
    if (document.readyState === 'loading') return;
    const canvas = $('canvas'), stage = $('stage'), body = document.body;
    const tall = $('aspect') && $('aspect').checked ? 480 : 400;
    const dpr = devicePixelRatio || 1;
    if (!again && inputs(tall, dpr) === fitted) return;
    // Each arrangement tried: one that fits the viewport before one that
    // does not, then the bigger picture, then the first (buttons below).
    // Beside gains nothing while the width limits the picture.
    let best = null;
    for (const mode of MODES) {
      body.dataset.layout = mode;
      const r = stage.getBoundingClientRect();
      const got = { mode, fits: fits(), ...sizeIn(r, tall, dpr) };
      if (!best || got.fits > best.fits ||
          (got.fits === best.fits && got.scale > best.scale + 1e-6)) best = got;
      if (got.fits && r.width * tall <= r.height * 640) break;
    }
    body.dataset.layout = best.mode;
    const r = stage.getBoundingClientRect();
    // On whole device pixels of the viewport, so that each pixel spans the
    // same number of them; on top when the buttons are under it on a touch
    // screen, else in the middle.
    const snap = (v) => Math.round(v * dpr) / dpr;
    const top = best.mode === 'below' && !$('touch').hidden ? 0 : (r.height - best.h) / 2;
    const x = snap(r.left + (r.width - best.w) / 2) - r.left, y = snap(r.top + top) - r.top;
    canvas.style.width = best.w + 'px';
    canvas.style.height = best.h + 'px';
    canvas.style.left = x + 'px';
    canvas.style.top = y + 'px';
    canvas.classList.toggle('shrunk', best.scale < 1);
    for (const [k, v] of [['x', x], ['y', y], ['w', best.w], ['h', best.h]]) {
      stage.style.setProperty('--canvas-' + k, v + 'px');
    }
    fitted = inputs(tall, dpr);
  }

  // Refitted when the window, full screen or the buttons change (other
  // parts of the page add buttons and panels).
  let queued = false;
  function refit() {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      fit(false);
    });
  }
  addEventListener('resize', () => fit());
  document.addEventListener('fullscreenchange', () => fit());
  document.addEventListener('change', (e) => {
    if (e.target.id === 'aspect') fit();
  });

  // ---- the bar over the canvas while the machine, its font or zoq-check
  // load; the first frame or a panel takes it away. `what` is the words
  // under the bar, true for the page's own.
  let words = null;
  function loading(what) {
    root.classList.remove('starting');
    const bar = $('loading'), span = bar.querySelector('span');
    if (words === null) words = span.textContent;
    if (what) span.textContent = what === true ? words : what;
    bar.hidden = !what;
  }

  // ---- what went wrong, said with what to do about it: a page opened from
  // a file, a start= or script= of the address the program refused
  const FROM_FILE = 'This page cannot run opened as a file (file://): the browser does not let it\n' +
    'read its own machine and data. It must be served: scripts/web.sh builds the\n' +
    'page and serves it on http://127.0.0.1:8098/, and any static web server can\n' +
    'serve the folder build-web/site.';
  // The address's parameter behind each kind of message, and its remedy.
  const ADVICE = [
    [/--start-time/, 'start= in the address is the time of day at power-on, in seconds since 1970\n' +
      '(start=1000000, say): correct it, or leave it out for the clock\'s time.'],
    [/(^|\s)script[=:]/m, 'script= in the address names a key script on this site, in the headless\n' +
      'script language (see the README\'s web section): correct the address or the script.'],
  ];

  function advise(text) {
    if (!text) return text;
    if (location.protocol === 'file:') return text + '\n\n' + FROM_FILE;
    for (const [what, remedy] of ADVICE) {
      if (what.test(text)) return text + '\n\n' + remedy;
    }
    return text;
  }

  // ---- the screenshot button: the canvas as a PNG, named as the window's
  // F12 names its file (zoq-YYYYMMDD-HHMMSS.png, local time; -2, -3… for
  // more within one second)
  let last = '', count = 0;
  function name(t) {
    const two = (v) => String(v).padStart(2, '0');
    const stamp = 'zoq-' + String(t.getFullYear()).padStart(4, '0') + two(t.getMonth() + 1) +
      two(t.getDate()) + '-' + two(t.getHours()) + two(t.getMinutes()) + two(t.getSeconds());
    count = stamp === last ? count + 1 : 1;
    last = stamp;
    return stamp + (count > 1 ? '-' + count : '') + '.png';
  }

  function save() {
    const file = name(new Date());
    $('canvas').toBlob((png) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(png);
      a.download = file;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }

  document.addEventListener('DOMContentLoaded', () => {
    const watch = new ResizeObserver(refit);
    for (const id of ['controls', 'touch']) watch.observe($(id));
    // The whole page full screen, buttons and all, where the browser can.
    $('fullscreen').hidden = !root.requestFullscreen;
    $('fullscreen').addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else root.requestFullscreen().catch(() => {});
    });
    $('screenshot').addEventListener('click', save);
    if (location.protocol === 'file:') {
      $('problem').textContent = FROM_FILE;
      $('problem').hidden = false;
    }
    fit();
  });

  window.zoqLayout = { fit, loading, advise };
})();
