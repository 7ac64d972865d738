// The page: the first view, the machine's canvas and text mirror, keys and
// touch buttons, the beeper through WebAudio, and question files the player
// opens, checked by zoq-check's own code before the game reads them.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  const { BUNDLED, DATA, fetchBytes } = window.zoqLoad; // load.js
  // The question file's folder, the programs' current one: a file of any
  // name is a file there, never the data folder or the folder itself.
  const FOLDER = '/questions';

  const machineWasm = zoqLoad.machine, data = zoqLoad.data;
  // The whole font, asked for after the first frame or when the machine
  // needs a glyph its start lacks, whichever comes first; asked again on a
  // later need when it failed.
  let wholeFont = null;
  function fetchWholeFont() {
    if (!wholeFont) {
      wholeFont = fetchBytes('data/font.zqf');
      wholeFont.catch(() => { wholeFont = null; });
    }
    return wholeFont;
  }

  // The program draws on the frame; the layout shows it on the canvas.
  const ctx2d = zoqLayout.frame.getContext('2d', { alpha: false });
  const image = ctx2d.createImageData(640, 400);

  // ---- sound: audio.js
  const audio = window.zoqAudio;
  const startAudio = audio.start;
  const beep = audio.beep;
  function setVolume() {
    // The window's scale (keys-data.js): 50 a fifth of full scale, 100 full.
    audio.volume($('mute').checked ? 0 : zoqKeyData.volume.level[$('volume').value]);
  }

  // ---- input: queued for the machine (the shared key table maps the codes),
  // which takes it when it wakes; a wait that takes input ends at once. The
  // keys come through keys.js, the pads through gamepad.js.
  let events = [];
  let machine = null; // the running instance's host side
  function queue(e) {
    events.push(e);
    if (machine) machine.input();
  }
  function queueKey(code, down) {
    queue({ kind: down ? 0 : 1, code });
  }
  addEventListener('keydown', startAudio);
  addEventListener('blur', () => queue({ kind: 2 }));
  addEventListener('pointerdown', startAudio);

  for (const b of document.querySelectorAll('#touch button, #companion button')) {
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

  // The canvas's size, full screen and the 4:3 toggle are layout.js's.
  $('mute').addEventListener('change', setVolume);
  $('volume').addEventListener('input', setVolume);
  if (params.get('mute') === '1') $('mute').checked = true;
  setVolume();
  // The program's language: from lang=, kept in the address; a running
  // program starts again in the new one.
  if ([...$('lang').options].some((o) => o.value === params.get('lang'))) $('lang').value = params.get('lang');
  $('lang').addEventListener('change', () => {
    params.set('lang', $('lang').value);
    history.replaceState(null, '', '?' + params.toString());
    if (machine && lastRun) start(lastRun.name, lastRun.bytes);
  });
  // The one-player clock, the same way: clock= (a teacher's link sets it).
  if ([...$('clock').options].some((o) => o.value === params.get('clock'))) $('clock').value = params.get('clock');
  $('clock').addEventListener('change', () => {
    params.set('clock', $('clock').value);
    history.replaceState(null, '', '?' + params.toString() + location.hash);
    if (machine && lastRun) start(lastRun.name, lastRun.bytes);
  });

  // ---- one run of the program on a fresh machine
  let lastRun = null;
  const snaps = {}; // a script's snap lines: the text and the frame at that moment
  function show(which) {
    for (const id of ['start', 'check', 'ended']) $(id).hidden = id !== which;
    if (which) zoqLayout.loading(null);
    zoqLayout.fit();
  }
  // Why a run did not start or ended early, as text (it quotes the script).
  function problem(text) {
    $('problem').textContent = zoqLayout.advise(text) || '';
    $('problem').hidden = !text;
  }
  // Puts the file in FOLDER and makes that the current folder.
  function writeQuestions(M, name, bytes) {
    M.FS.mkdir(FOLDER);
    M.FS.chdir(FOLDER);
    if (name) M.FS.writeFile(name, bytes);
  }
  // The key script of script=, from this site only.
  function fetchScript() {
    const given = params.get('script');
    if (!given) return null;
    const url = new URL(given, location.href);
    if (url.origin !== location.origin) throw new Error(zoqWords.trf('script=%s: not on this site', given));
    return fetchBytes(url.href, 'script=' + given);
  }

  // declined: the player has said no to resuming this file's game. net: a
  // network game's side (netplay.js: role, delay, channel).
  async function start(name, bytes, resumed, declined, net) {
    if (machine) machine.stop();
    machine = null;
    lastRun = { name, bytes };
    zoqLayout.loading(true);
    show(null);
    problem(null);
    delete document.body.dataset.exit;
    events = [];
    let module, files, script;
    try {
      [module, files, script] = await Promise.all([machineWasm, data, fetchScript()]);
    } catch (e) {
      // Nothing to run: status 2, as a headless run with a script it cannot read.
      problem(e.message);
      document.body.dataset.exit = '2';
      show('ended');
      return;
    }
    const args = script ? ['--script', '/script.txt'] : [];
    if (net) args.push('--net', net.role, ...(net.delay ? ['--net-delay', String(net.delay)] : [])); // hook: netplay.js
    // The player's game is recorded (record.js); a resumed one replays its record first.
    const rec = !script && name && window.zoqRecord
      ? zoqRecord.run(bytes, resumed, (r) => start(name, bytes, r),
        { name, bundled: BUNDLED.includes(name) && bytes === bundledBytes[name], declined }) : null;
    if (rec && resumed) args.push('--resume', '/resume.txt');
    // The record plays in its own language: the menu says which.
    const recorded = rec && resumed && /^lang (\S+)$/m.exec(resumed);
    if (recorded && [...$('lang').options].some((o) => o.value === recorded[1])) $('lang').value = recorded[1];
    const clocked = rec && resumed && /^clock (\S+)$/m.exec(resumed);
    if (rec && resumed) $('clock').value = clocked ? clocked[1] : '10';
    args.push('--words', zoqWords.lang);
    args.push('--font-start', '/data/font-start.zqf', '--font', '/data/font.zqf', '--data-dir', '/data');
    if (params.get('start')) args.push('--start-time', params.get('start'));
    args.push('--lang', $('lang').value, '--clock', $('clock').value);
    // The program's command line after "--": a file named --help is a file.
    if (name) args.push('--', name);
    const stderr = [];

    let timer = 0, wake = null, takesInput = false, fs = null;
    const resume = () => {
      if (!wake) return;
      const w = wake;
      wake = null;
      clearTimeout(timer);
      w(events.length ? 1 : 0);
    };
    const host = {
      stopped: false,
      net: net && net.channel, // hook: netplay.js, the machine's way to the other player
      // A run replaced by another never wakes again.
      stop() {
        host.stopped = true;
        clearTimeout(timer);
        wake = null;
        audio.silence();
        zoqTimeLeft.show(-1);
        zoqCompanion.timeLeft(-1);
      },
      wait(ms, input, wakeUp) {
        if (host.stopped) return;
        if (net) net.channel.paced(); // hook: netplay.js, the machine runs
        wake = wakeUp;
        takesInput = input;
        if (input && events.length) setTimeout(resume, 0);
        else timer = setTimeout(resume, ms);
      },
      input() {
        if (wake && takesInput) resume();
      },
      fontWait(wakeUp) {
        fetchWholeFont().then((bytes) => {
          if (host.stopped) return;
          fs.writeFile('/data/font.zqf', bytes);
          wakeUp(1);
        }, () => {
          if (!host.stopped) wakeUp(0);
        });
      },
      show() {},
      present(rgba) {
        if (host.stopped) return;
        if (!host.drawn) zoqLayout.loading(null);
        host.drawn = true;
        image.data.set(rgba);
        ctx2d.putImageData(image, 0, 0);
        zoqLayout.paint();
        if (!performance.getEntriesByName('zoq-first-frame').length) performance.mark('zoq-first-frame');
        fetchWholeFont();
      },
      text(t) {
        if (host.stopped) return;
        $('screen').textContent = t;
        if (window.zoqSendResult && rec) zoqSendResult.screen(t, rec, bytes);
        zoqCompanion.text(t);
      },
      timeLeft(secondsLeft) {
        if (host.stopped) return;
        zoqTimeLeft.show(secondsLeft, $('lang').value);
        zoqCompanion.timeLeft(secondsLeft);
      },
      screenTable(t) {
        if (!host.stopped) zoqCompanion.table(t);
      },
      beep,
      snap(snapName) {
        snaps[snapName] = {
          text: $('screen').textContent,
          canvas: ctx2d.getImageData(0, 0, 640, 400).data,
        };
      },
      nextEvent() {
        return events.shift();
      },
      record(t) {
        if (!host.stopped && rec) rec.append(t);
        if (!host.stopped && net) net.channel.record(t); // hook: netplay.js
      },
      clock(ms) {
        if (!host.stopped && rec) rec.setClock(ms);
      },
      exit(status) {
        machine = null;
        if (window.zoqSendResult) zoqSendResult.hide();
        zoqCompanion.ended();
        if (rec) rec.ended(status);
        document.body.dataset.exit = String(status);
        // The program's own ends are 0 and 255; any other is the host's,
        // which has said why.
        if (status !== 0 && status !== 255) problem(stderr.join('\n'));
        show('ended');
        if (net) net.channel.exit(status); // hook: netplay.js
      },
    };
    machine = host;
    // Paused at once if the page is hidden (keys.js may load after a run starts).
    if (window.zoqKeys) zoqKeys.newRun(!!(rec && resumed));
    await createZoqMachine({
      arguments: args,
      zoqHost: host,
      print: (s) => console.log(s),
      printErr: (s) => {
        stderr.push(s);
        console.warn(s);
      },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((inst) => receive(inst, module));
        return {};
      },
      preRun: [(M) => {
        fs = M.FS;
        M.FS.mkdir('/data');
        DATA.forEach((n, i) => M.FS.writeFile('/data/' + n, files[i]));
        if (script) M.FS.writeFile('/script.txt', script);
        if (rec && resumed) M.FS.writeFile('/resume.txt', resumed);
        writeQuestions(M, name, bytes);
      }],
    });
  }

  // The bundled files' bytes as fetched: a record of one of them names it.
  const bundledBytes = {};
  async function startBundled(name, resumed, declined) {
    zoqLayout.loading(true);
    let bytes;
    try {
      bytes = await zoqLoad.bundled(name);
    } catch (e) {
      problem(e.message);
      show('start');
      return;
    }
    bundledBytes[name] = bytes;
    start(name, bytes, resumed, declined);
  }

  // The first view offers the game left unfinished at once, on the file it
  // was played on.
  function offerLast() {
    const last = window.zoqRecord && zoqRecord.last();
    if (!last) return;
    const run = (resumed, declined) => (last.bundled ? startBundled(last.name, resumed, declined)
      : start(last.name, last.bytes, resumed, declined));
    zoqRecord.offer(() => run(last.record), () => run(null, true), zoqWords.leftUnfinished(last.name));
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
    // DOS file names: keep it plain, whatever the player's system called it
    // ("." and ".." are no file's).
    let name = file.name.replace(/[^A-Za-z0-9._-]/g, '_').slice(-64);
    if (/^\.{0,2}$/.test(name)) name = 'questions.txt';
    await checkFile(name, bytes, false);
  }
  // The first question of a file, as text: the first record's question,
  // in the reading zoq-check took.
  function firstQuestion(bytes, report) {
    const sjis = !report.includes(': ' + zoqWords.tr('note') + ': ' + zoqWords.trf('read as %s', 'UTF-8'));
    let text;
    try {
      text = new TextDecoder(sjis ? 'shift_jis' : 'utf-8').decode(bytes);
    } catch (e) {
      return '';
    }
    const m = /@:([^,;]*)/.exec(text);
    return m ? m[1].trim().slice(0, 200) : '';
  }
  // zoq-check's report; a clean file plays at once unless the player is to
  // choose (a quiz from a link plays only when asked: its title, else its
  // first question, and how many, with the findings folded away).
  async function checkFile(name, bytes, offer, title) {
    zoqLayout.loading(zoqWords.tr('Checking the file…'));
    await loadChecker();
    let out = '';
    const M = await createZoqCheck({
      print: (s) => { out += s + '\n'; },
      printErr: (s) => { out += s + '\n'; },
    });
    writeQuestions(M, name, bytes);
    const status = M.callMain(['--lang', zoqWords.lang, '--', name]);
    if (status === 0 && !offer) {
      start(name, bytes);
      return;
    }
    const W = zoqWords;
    const count = W.match('%s question(s), %s error(s), %s warning(s)', out);
    const first = status === 0 ? firstQuestion(bytes, out) : '';
    $('check-title').textContent = status === 0 ? (title || first || name)
      : offer ? (status === 1 ? W.linkErrors : W.linkUnreadable)
        : (status === 1 ? W.fileErrors : W.fileUnreadable);
    const about = [];
    if (status === 0 && count) about.push(W.questions(Number(count[0])));
    if (status === 0 && title && first) about.push(W.firstQuestion(first));
    $('check-about').textContent = about.join(' · ');
    $('check-about').hidden = !about.length;
    $('check-output').textContent = out;
    $('check-details').open = status !== 0;
    $('play-anyway').textContent = status === 0 ? W.play : W.playAnyway;
    $('play-anyway').classList.toggle('big', status === 0);
    $('play-anyway').onclick = () => start(name, bytes);
    show('check');
    if (status === 0) $('play-anyway').focus();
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

  // A file in the link (share.js): checked, then offered; nothing in it runs
  // but the game, and only when the player says so.
  // The fragment: quiz=DATA, and beside it the quiz's title (share.js).
  async function openLink() {
    const fragment = new URLSearchParams(location.hash.slice(1));
    if (!fragment.has('quiz')) return false;
    let bytes;
    try {
      bytes = await zoqShare.fromHash('#quiz=' + fragment.get('quiz'));
    } catch (e) {
      problem(zoqWords.trf('This link holds no quiz that can be read: %s', e.message));
      show('start');
      return true;
    }
    if (!bytes) return false;
    const title = zoqShare.title(location.hash);
    await checkFile('quiz.txt', bytes, true, title);
    return true;
  }
  // Another link put into the address of this tab lands as a fresh load
  // does; over a game under way only when the player says so, else the
  // address goes back to the game's.
  let linkHref = location.href;
  addEventListener('hashchange', () => {
    if (!new URLSearchParams(location.hash.slice(1)).has('quiz')) return;
    if (machine && window.zoqKeys && zoqKeys.underWay() && !confirm(zoqWords.askNewQuiz)) {
      history.replaceState(history.state, '', linkHref);
      return;
    }
    linkHref = location.href;
    if (machine) {
      machine.stop();
      machine = null;
      zoqCompanion.ended();
    }
    problem(null);
    openLink();
  });

  const q = params.get('q');
  openLink().then((linked) => {
    if (linked) return;
    if (q && BUNDLED.includes(q)) startBundled(q);
    else {
      show('start');
      offerLast();
    }
  });

  window.zoqPage = { audio, snaps, start, openFile, queue, queueKey, running: () => !!machine };
})();
