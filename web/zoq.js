// The page: the first view, the machine's canvas and text mirror, keys and
// touch buttons, the beeper through WebAudio, and question files the player
// opens, checked by zoq-check's own code before the game reads them.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  const BUNDLED = ['sample-ja.txt', 'sample-en.txt', 'sample-mini.txt'];
  const DATA = ['font.hex', 'zoq.ep', 'zoq1.pc', 'zoq2.pc'];

  // KeyboardEvent.code to USB HID usage (the UI Events code table).
  const USAGE = {};
  const run = (first, names) => names.forEach((n, i) => { USAGE[n] = first + i; });
  run(0x04, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split('').map((c) => 'Key' + c));
  run(0x1e, '1234567890'.split('').map((c) => 'Digit' + c));
  run(0x28, ['Enter', 'Escape', 'Backspace', 'Tab', 'Space', 'Minus', 'Equal', 'BracketLeft',
    'BracketRight', 'Backslash', '', 'Semicolon', 'Quote', 'Backquote', 'Comma', 'Period', 'Slash',
    'CapsLock']);
  run(0x3a, ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12',
    'PrintScreen', 'ScrollLock', 'Pause', 'Insert', 'Home', 'PageUp', 'Delete', 'End', 'PageDown',
    'ArrowRight', 'ArrowLeft', 'ArrowDown', 'ArrowUp', 'NumLock', 'NumpadDivide',
    'NumpadMultiply', 'NumpadSubtract', 'NumpadAdd', 'NumpadEnter']);
  run(0x59, '1234567890'.split('').map((c) => 'Numpad' + c));
  run(0x63, ['NumpadDecimal', 'IntlBackslash', 'ContextMenu', 'Power', 'NumpadEqual']);
  run(0x68, ['F13', 'F14', 'F15', 'F16', 'F17', 'F18', 'F19', 'F20', 'F21', 'F22', 'F23', 'F24']);
  run(0x85, ['NumpadComma', '', 'IntlRo', 'KanaMode', 'IntlYen', 'Convert', 'NonConvert']);
  run(0xe0, ['ControlLeft', 'ShiftLeft', 'AltLeft', 'MetaLeft', 'ControlRight', 'ShiftRight',
    'AltRight', 'MetaRight']);
  delete USAGE[''];
  // The browser's own: full screen, its tools, and what the OS takes.
  ['F11', 'F12', 'MetaLeft', 'MetaRight', 'ContextMenu', 'Power'].forEach((c) => delete USAGE[c]);

  // Data and the compiled machine, fetched once for every run.
  const machineWasm = WebAssembly.compileStreaming(fetch('zoq-machine.wasm'));
  const fetchBytes = (url) => fetch(url).then((r) => {
    if (!r.ok) throw new Error(url + ': ' + r.status);
    return r.arrayBuffer();
  }).then((b) => new Uint8Array(b));
  const data = Promise.all(DATA.map((n) => fetchBytes('data/' + n)));

  const canvas = $('canvas');
  const ctx2d = canvas.getContext('2d', { alpha: false });
  const image = ctx2d.createImageData(640, 400);

  // ---- sound: one square oscillator, gated; edges at the machine's times
  const audio = { ctx: null, osc: null, gate: null, master: null, offset: 0 };
  const LATENCY = 0.03; // s: the machine runs up to a frame behind the page's clock
  function startAudio() {
    if (audio.ctx) {
      if (audio.ctx.state === 'suspended') audio.ctx.resume();
      return;
    }
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    const c = new AC();
    audio.ctx = c;
    audio.osc = c.createOscillator();
    audio.osc.type = 'square';
    audio.gate = c.createGain();
    audio.gate.gain.value = 0;
    audio.master = c.createGain();
    audio.osc.connect(audio.gate).connect(audio.master).connect(c.destination);
    audio.osc.start();
    audio.offset = c.currentTime - performance.now() / 1000;
    setVolume();
  }
  function setVolume() {
    if (!audio.master) return;
    const v = $('mute').checked ? 0 : $('volume').value / 100;
    audio.master.gain.setValueAtTime(0.25 * v, audio.ctx.currentTime);
  }
  function beep(atMs, on, hz) {
    const c = audio.ctx;
    if (!c || c.state !== 'running') return;
    const drift = c.currentTime - performance.now() / 1000 - audio.offset;
    if (Math.abs(drift) > 0.05) audio.offset += drift;
    const t = Math.max(c.currentTime, atMs / 1000 + audio.offset + LATENCY);
    if (on) audio.osc.frequency.setValueAtTime(hz, t);
    audio.gate.gain.setValueAtTime(on ? 1 : 0, t);
  }

  // ---- keys: queued for the machine, which takes them when it wakes
  let keys = [];
  let machine = null; // the running instance's host side
  function queueKey(code, down) {
    const u = USAGE[code];
    if (u === undefined) return false;
    keys.push(u | (down ? 1 << 16 : 0));
    return true;
  }
  function releaseAll() {
    keys.push(0);
  }
  addEventListener('keydown', (e) => {
    startAudio();
    if (!machine || e.ctrlKey || e.metaKey) return;
    if (USAGE[e.code] === undefined) return;
    e.preventDefault();
    if (!e.repeat) queueKey(e.code, true);
  });
  addEventListener('keyup', (e) => {
    if (!machine) return;
    if (queueKey(e.code, false)) e.preventDefault();
  });
  addEventListener('blur', releaseAll);
  addEventListener('pointerdown', startAudio);

  for (const b of document.querySelectorAll('#touch button')) {
    const code = b.dataset.code;
    const up = (e) => {
      e.preventDefault();
      if (b.classList.contains('held')) queueKey(code, false);
      b.classList.remove('held');
    };
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      startAudio();
      b.setPointerCapture(e.pointerId);
      b.classList.add('held');
      queueKey(code, true);
    });
    b.addEventListener('pointerup', up);
    b.addEventListener('pointercancel', up);
    b.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  if (matchMedia('(pointer: coarse)').matches || params.get('touch') === '1') $('touch').hidden = false;

  // ---- screen size: the largest integer scale that fits, crisp
  function fit() {
    const aspect = $('aspect').checked;
    const full = document.fullscreenElement === $('stage');
    const w = full ? innerWidth : innerWidth - 16;
    const h = full ? innerHeight : innerHeight - 16 - $('controls').offsetHeight -
      ($('touch').hidden ? 0 : $('touch').offsetHeight);
    const tall = aspect ? 480 : 400;
    const s = Math.max(1, Math.floor(Math.min(w / 640, h / tall)));
    canvas.style.width = 640 * s + 'px';
    canvas.style.height = tall * s + 'px';
  }
  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  $('aspect').addEventListener('change', fit);
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if ($('stage').requestFullscreen) $('stage').requestFullscreen();
  });
  $('mute').addEventListener('change', setVolume);
  $('volume').addEventListener('input', setVolume);
  if (params.get('mute') === '1') $('mute').checked = true;

  // ---- one run of the program on a fresh machine
  let lastRun = null;
  const snaps = {}; // a script's snap lines: the text and the frame at that moment
  function show(which) {
    for (const id of ['start', 'check', 'ended']) $(id).hidden = id !== which;
  }

  async function start(name, bytes) {
    lastRun = { name, bytes };
    show(null);
    delete document.body.dataset.exit;
    keys = [];
    const [module, files] = await Promise.all([machineWasm, data]);
    let script = null;
    if (params.get('script')) {
      const url = new URL(params.get('script'), location.href);
      if (url.origin !== location.origin) throw new Error('script= must be on this site');
      script = await fetchBytes(url.href);
    }
    const args = script ? ['--script', '/script.txt'] : [];
    args.push('--font', '/data/font.hex', '--data-dir', '/data');
    if (params.get('start')) args.push('--start-time', params.get('start'));
    if (name) args.push(name);

    let timer = 0, wake = null;
    const resume = () => {
      if (!wake || document.hidden) return;
      const w = wake;
      wake = null;
      clearTimeout(timer);
      w(host.hidden ? 1 : 0);
      host.hidden = false;
    };
    const host = {
      hidden: false,
      wait(ms, wakeUp) {
        wake = wakeUp;
        if (document.hidden) host.hidden = true;
        else timer = setTimeout(() => {
          if (document.hidden) host.hidden = true; else resume();
        }, ms);
      },
      present(rgba) {
        image.data.set(rgba);
        ctx2d.putImageData(image, 0, 0);
      },
      text(t) {
        $('screen').textContent = t;
      },
      beep,
      snap(snapName, text) {
        snaps[snapName] = { text, canvas: ctx2d.getImageData(0, 0, 640, 400).data };
      },
      nextKey() {
        return keys.length ? keys.shift() : -1;
      },
      exit(status) {
        machine = null;
        document.body.dataset.exit = String(status);
        show('ended');
      },
    };
    document.onvisibilitychange = () => {
      if (document.hidden) {
        releaseAll();
        host.hidden = true;
      } else if (wake) {
        resume();
      }
    };
    machine = host;
    await createZoqMachine({
      arguments: args,
      zoqHost: host,
      print: (s) => console.log(s),
      printErr: (s) => console.warn(s),
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((inst) => receive(inst, module));
        return {};
      },
      preRun: [(M) => {
        M.FS.mkdir('/data');
        DATA.forEach((n, i) => M.FS.writeFile('/data/' + n, files[i]));
        if (script) M.FS.writeFile('/script.txt', script);
        if (name) M.FS.writeFile('/' + name, bytes);
      }],
    });
  }

  async function startBundled(name) {
    start(name, await fetchBytes('data/' + name));
  }

  // ---- the player's own file: zoq-check first, the game after
  let checker = null;
  function loadChecker() {
    if (!checker) {
      checker = new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = 'zoq-check.js';
        s.onload = resolve;
        s.onerror = reject;
        document.head.appendChild(s);
      });
    }
    return checker;
  }
  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    // DOS file names: keep it plain, whatever the player's system called it.
    const name = (file.name.replace(/[^A-Za-z0-9._-]/g, '_') || 'questions.txt').slice(-64);
    await loadChecker();
    let out = '';
    const M = await createZoqCheck({
      print: (s) => { out += s + '\n'; },
      printErr: (s) => { out += s + '\n'; },
    });
    M.FS.writeFile('/' + name, bytes);
    const status = M.callMain([name]);
    if (status === 0) {
      start(name, bytes);
      return;
    }
    $('check-title').textContent = status === 1 ? 'This file has errors' : 'This file cannot be read';
    $('check-output').textContent = out;
    $('play-anyway').onclick = () => start(name, bytes);
    show('check');
  }

  for (const b of document.querySelectorAll('#bundled button')) {
    b.addEventListener('click', () => startBundled(b.dataset.q));
  }
  $('file').addEventListener('change', (e) => {
    if (e.target.files[0]) openFile(e.target.files[0]);
  });
  const drop = $('start');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    $('drop').classList.add('over');
  });
  drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    $('drop').classList.remove('over');
    if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]);
  });
  $('nofile').addEventListener('click', () => start(null, null));
  $('again').addEventListener('click', () => start(lastRun.name, lastRun.bytes));
  for (const b of document.querySelectorAll('.back')) {
    b.addEventListener('click', () => show('start'));
  }

  fit();
  const q = params.get('q');
  if (q && BUNDLED.includes(q)) startBundled(q);
  else show('start');

  window.zoqPage = { audio, snaps, start, openFile };
})();
