// The studio: a question file's text with line numbers and a table of its
// records kept in step, zoq-check's findings as it is typed, the question
// under the cursor as the game shows it (the program itself, run headless to
// that question's screen), the file in a link, the draft in local storage.
// What the author types reaches the page as text, never as markup.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const DATA = ['font.zqf', 'zoq.ep', 'zoq1.pc', 'zoq2.pc'];
  const NAME = 'quiz.txt';
  // The preview's time of day at power-on: the same draw, the same order of
  // choices, every time.
  const START = 1000000;
  const DRAFT = 'zoq-studio-draft';
  // A pause in typing this long is the end of a change.
  const PAUSE_MS = 40;
  const STARTER = 'My quiz\nA:1,\n@:What is 1 + 1?,1,0,2,3,4;\n';

  const text = $('text');
  const utf8 = new TextEncoder();
  // A byte-order mark stays in the text, so the file goes back as it came.
  const fromUtf8 = new TextDecoder('utf-8', { ignoreBOM: true });

  async function fetchBytes(url) {
    const r = await fetch(url);
    if (!r.ok) throw new Error(url + ': ' + r.status + ' ' + r.statusText);
    return new Uint8Array(await r.arrayBuffer());
  }
  // An Emscripten module on a wasm compiled once.
  function instantiate(module) {
    return (imports, receive) => {
      WebAssembly.instantiate(module, imports).then((inst) => receive(inst, module));
      return {};
    };
  }
  const checkWasm = WebAssembly.compileStreaming(fetch('zoq-check.wasm'));
  // One warm preview instance: the data in /data, question files in /q.
  const previewer = (async () => {
    const [module, files] = await Promise.all([WebAssembly.compileStreaming(fetch('zoq-preview.wasm')),
      Promise.all(DATA.map((n) => fetchBytes('data/' + n)))]);
    const M = await createZoqPreview({ instantiateWasm: instantiate(module), print() {}, printErr() {} });
    M.FS.mkdir('/data');
    DATA.forEach((n, i) => M.FS.writeFile('/data/' + n, files[i]));
    M.FS.mkdir('/q');
    M.FS.chdir('/q');
    return M;
  })();
  let P = null; // the preview instance once it stands

  // ---- bytes and text, through the program's own converter
  function convert(fn, bytes, outs) {
    const input = P._malloc(bytes.length + 1);
    const out = P._malloc(4 * outs);
    P.HEAPU8.set(bytes, input);
    const ptr = P.ccall(fn, 'number', ['number', 'number', 'number', 'number', 'number'],
      [input, bytes.length, out, out + 4, out + 8]);
    const size = P.getValue(out, 'i32');
    const result = { bytes: P.HEAPU8.slice(ptr, ptr + size), flag: P.getValue(out + 4, 'i32') };
    P._free(input);
    P._free(out);
    return result;
  }
  // The file as the chosen encoding writes it.
  function encode(t, encoding) {
    if (encoding === 'utf-8') return { bytes: utf8.encode(t), lost: 0 };
    const crlf = t.replace(/\r?\n/g, '\r\n');
    if (encoding === 'utf-8-crlf') return { bytes: utf8.encode(crlf), lost: 0 };
    const r = convert('zoq_to_sjis', utf8.encode(crlf), 2);
    return { bytes: r.bytes, lost: r.flag };
  }
  // A file's text, and the encoding that gives its bytes back.
  function decode(bytes) {
    const r = convert('zoq_to_utf8', bytes, 2);
    const t = fromUtf8.decode(r.bytes);
    const encoding = r.flag ? 'shift-jis' : /\r\n/.test(t) ? 'utf-8-crlf' : 'utf-8';
    return { text: t, encoding };
  }

  // ---- the records, found as the game finds them: the header's A: first,
  // then each @: to its ; (the fields split at commas, the last one to the ;)
  function records(t) {
    const out = [];
    const head = t.indexOf('A:');
    let at = head < 0 ? 0 : head + 2;
    for (;;) {
      const start = t.indexOf('@:', at);
      if (start < 0) break;
      const semi = t.indexOf(';', start + 2);
      const end = semi < 0 ? t.length : semi + 1;
      const f = t.slice(start + 2, semi < 0 ? t.length : semi).split(',');
      const fields = f.slice(0, 5);
      while (fields.length < 5) fields.push('');
      fields.push(f.slice(5).join(','));
      out.push({ start, end, fields });
      at = end;
    }
    return out;
  }
  function recordText(f) {
    return '@:' + f[0] + ',' + f[1] + ',' + f[2] + ',' + f[3] + ',' + f[4] + ',' + f[5] + ';';
  }
  function current(recs) {
    const at = text.selectionStart;
    let pick = recs.length ? 0 : -1;
    recs.forEach((r, i) => { if (r.start <= at) pick = i; });
    return pick;
  }

  // ---- line numbers
  function gutter() {
    const n = text.value.split('\n').length;
    let s = '';
    for (let i = 1; i <= n; i++) s += i + '\n';
    $('gutter').textContent = s;
    $('gutter').scrollTop = text.scrollTop;
  }
  text.addEventListener('scroll', () => { $('gutter').scrollTop = text.scrollTop; });
  function goToLine(line) {
    const lines = text.value.split('\n');
    let at = 0;
    for (let i = 0; i < line - 1 && i < lines.length; i++) at += lines[i].length + 1;
    text.focus();
    text.setSelectionRange(at, at + (lines[line - 1] || '').length);
    const height = parseFloat(getComputedStyle(text).lineHeight) || 20;
    text.scrollTop = Math.max(0, (line - 3) * height);
    schedule(false);
  }

  // ---- the table, one row a record; an edit there rewrites the record's text
  const COLUMNS = [0, 3, 4, 5, 1]; // question, the three choices, the right one
  function table(recs, at) {
    const body = $('rows');
    body.replaceChildren();
    recs.forEach((r, i) => {
      const tr = document.createElement('tr');
      if (i === at) tr.className = 'current';
      const n = document.createElement('td');
      n.textContent = String(i + 1);
      tr.appendChild(n);
      for (const c of COLUMNS) {
        const td = document.createElement('td');
        const input = document.createElement('input');
        input.value = r.fields[c];
        input.dataset.record = String(i);
        input.dataset.field = String(c);
        if (c === 1) input.size = 2;
        td.appendChild(input);
        tr.appendChild(td);
      }
      body.appendChild(tr);
    });
  }
  $('rows').addEventListener('input', (e) => {
    const input = e.target;
    const recs = records(text.value);
    const r = recs[Number(input.dataset.record)];
    if (!r) return;
    const f = r.fields.slice();
    f[Number(input.dataset.field)] = input.value;
    const line = recordText(f);
    text.value = text.value.slice(0, r.start) + line + text.value.slice(r.end);
    text.setSelectionRange(r.start, r.start);
    changed(performance.now(), true);
  });
  $('rows').addEventListener('focusin', (e) => {
    const r = records(text.value)[Number(e.target.dataset.record)];
    if (!r) return;
    text.setSelectionRange(r.start, r.start);
    schedule(false);
  });

  // ---- the preview: a one-question file of the record under the cursor
  const canvas = $('preview');
  const ctx2d = canvas.getContext('2d', { alpha: false });
  const image = ctx2d.createImageData(640, 400);
  let shownKey = null;
  const studio = { previews: 0, latency: [], file: null, since: 0 };
  function oneQuestion(recs, at, encoding) {
    if (at < 0) return null;
    const r = recs[at];
    return encode('A:1,\r\n' + text.value.slice(r.start, r.end) + '\r\n', encoding).bytes;
  }
  function preview(recs) {
    const at = current(recs);
    for (const [i, tr] of [...$('rows').children].entries()) tr.classList.toggle('current', i === at);
    const file = oneQuestion(recs, at, $('encoding').value);
    const english = $('english').checked;
    const key = file && (english ? 'en:' : 'ja:') + file.join(',');
    if (key === shownKey) {
      studio.since = 0;
      return;
    }
    shownKey = key;
    if (!file) {
      ctx2d.fillRect(0, 0, 640, 400);
      $('preview-note').textContent = 'No question yet: a record starts with @:';
      return;
    }
    P.FS.writeFile('/q/one.txt', file);
    const ptr = P.ccall('zoq_preview', 'number', ['string', 'number', 'number'],
      ['one.txt', english ? 1 : 0, START]);
    if (ptr) {
      image.data.set(P.HEAPU8.subarray(ptr, ptr + 640 * 400 * 4));
      ctx2d.putImageData(image, 0, 0);
      $('preview-note').textContent = 'Question ' + (at + 1) + ' of ' + recs.length + ', as the game shows it.';
    } else {
      ctx2d.fillRect(0, 0, 640, 400);
      $('preview-note').textContent = 'Question ' + (at + 1) + ' does not reach its screen: ' +
        P.UTF8ToString(P._zoq_preview_message());
    }
    studio.file = file;
    studio.previews++;
    if (studio.since) studio.latency.push(performance.now() - studio.since);
    studio.since = 0;
  }

  // ---- zoq-check's findings; a click goes to the line
  let checking = Promise.resolve();
  function check(bytes, typed) {
    checking = checking.then(async () => {
      const module = await checkWasm;
      let out = '';
      const M = await createZoqCheck({ instantiateWasm: instantiate(module),
        print: (s) => { out += s + '\n'; }, printErr: (s) => { out += s + '\n'; } });
      M.FS.mkdir('/q');
      M.FS.chdir('/q');
      M.FS.writeFile(NAME, bytes);
      const status = M.callMain(['--', NAME]);
      const list = $('findings');
      list.replaceChildren();
      for (const row of out.split('\n').filter((r) => r)) {
        const li = document.createElement('li');
        const m = new RegExp('^' + NAME.replace('.', '\\.') + ':(\\d+): ').exec(row);
        if (m) {
          const b = document.createElement('button');
          b.textContent = row;
          b.addEventListener('click', () => goToLine(Number(m[1])));
          li.appendChild(b);
        } else {
          li.textContent = row;
        }
        list.appendChild(li);
      }
      list.dataset.status = String(status);
      studio.checkedText = typed;
    }).catch((e) => problem(e.message));
    return checking;
  }

  // ---- the links, the draft
  async function share(bytes, typed) {
    const fragment = await zoqShare.fragment(bytes);
    const lang = $('english').checked ? '?lang=en' : '';
    const links = { play: 'index.html' + lang + '#' + fragment, edit: 'studio.html#' + fragment };
    for (const [which, href] of Object.entries(links)) {
      const a = $(which + '-link');
      const full = new URL(href, location.href).href;
      a.href = full;
      a.textContent = full.length > 72 ? full.slice(0, 64) + '…' : full;
      $(which + '-length').textContent = '(' + full.length + ' characters; the file ' +
        bytes.length + ' bytes, its fragment ' + fragment.length + ')';
    }
    studio.links = links;
    studio.linkedText = typed;
  }
  function saveDraft() {
    try {
      localStorage.setItem(DRAFT, JSON.stringify({ text: text.value, encoding: $('encoding').value }));
    } catch (e) {
      // No storage (a private window): the draft lives as long as the tab.
    }
  }
  function problem(message) {
    $('problem').textContent = message || '';
    $('problem').hidden = !message;
  }

  // ---- one change: the table, the preview first, then the rest
  // A cursor's move after an edit waits with it: the edit is not lost.
  let timer = 0, pending = { edited: false, fromTable: true };
  function schedule(edited, fromTable = true) {
    pending = { edited: pending.edited || edited, fromTable: pending.fromTable && fromTable };
    clearTimeout(timer);
    timer = setTimeout(() => {
      const p = pending;
      pending = { edited: false, fromTable: true };
      refresh(p.edited, p.fromTable);
    }, PAUSE_MS);
  }
  function changed(since, fromTable) {
    gutter();
    if (!studio.since) studio.since = since;
    schedule(true, fromTable);
  }
  function refresh(edited, fromTable) {
    if (!P) return;
    const recs = records(text.value);
    if (edited && !fromTable) table(recs, current(recs));
    preview(recs);
    if (!edited) return;
    saveDraft();
    const file = encode(text.value, $('encoding').value);
    $('lost').textContent = file.lost ? file.lost + ' characters have no Shift-JIS form: the file has 〓 for them.' : '';
    check(file.bytes, text.value);
    share(file.bytes, text.value);
  }
  text.addEventListener('input', () => changed(performance.now(), false));
  for (const ev of ['keyup', 'click', 'select']) text.addEventListener(ev, () => schedule(false));
  $('english').addEventListener('change', () => refresh(true, true));
  $('encoding').addEventListener('change', () => refresh(true, true));

  function load(t, encoding) {
    text.value = t;
    $('encoding').value = encoding;
    text.setSelectionRange(0, 0);
    gutter();
    shownKey = null;
    refresh(true, false);
  }

  // ---- files in and out
  // A spreadsheet through zoq-import's own code: its file, or null with its
  // messages shown.
  let importer = null;
  async function importSheet(sheet, tsv) {
    if (!importer) {
      importer = Promise.all([WebAssembly.compileStreaming(fetch('zoq-import.wasm')),
        new Promise((resolve, reject) => {
          const s = document.createElement('script');
          s.src = 'zoq-import.js';
          s.onload = resolve;
          s.onerror = () => reject(new Error('zoq-import.js did not load'));
          document.head.appendChild(s);
        })]).then(([module]) => module);
    }
    const module = await importer;
    let out = '';
    const M = await createZoqImport({ instantiateWasm: instantiate(module),
      print: (s) => { out += s + '\n'; }, printErr: (s) => { out += s + '\n'; } });
    M.FS.mkdir('/q');
    M.FS.chdir('/q');
    const name = tsv ? 'sheet.tsv' : 'sheet.csv';
    M.FS.writeFile(name, sheet);
    const status = M.callMain([...(tsv ? ['--tsv'] : []), '-o', NAME, name]);
    studio.imported = out;
    problem(out.trim() ? 'zoq-import:\n' + out : null);
    return status === 0 ? M.FS.readFile(NAME) : null;
  }
  async function importFile(file) {
    let bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.(csv|tsv)$/i.test(file.name)) {
      const made = await importSheet(bytes, /\.tsv$/i.test(file.name));
      if (!made) return;
      bytes = made;
    }
    const d = decode(bytes);
    load(d.text, d.encoding);
  }
  $('open').addEventListener('change', (e) => {
    if (e.target.files[0]) importFile(e.target.files[0]);
    e.target.value = '';
  });
  document.body.addEventListener('dragover', (e) => e.preventDefault());
  document.body.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer.files[0]) importFile(e.dataTransfer.files[0]);
  });
  $('download').addEventListener('click', () => {
    const blob = new Blob([encode(text.value, $('encoding').value).bytes], { type: 'text/plain' });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = NAME;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  });
  // The whole file in the player, on this page.
  $('play').addEventListener('click', () => {
    if (!studio.links) return;
    const frame = document.createElement('iframe');
    frame.id = 'player-frame';
    frame.title = 'the player';
    frame.src = studio.links.play;
    frame.addEventListener('load', () => frame.contentWindow.focus());
    $('player-frame').replaceWith(frame);
    $('player').showModal();
  });
  $('player-close').addEventListener('click', () => $('player').close());
  $('player').addEventListener('close', () => {
    const blank = document.createElement('iframe');
    blank.id = 'player-frame';
    blank.title = 'the player';
    $('player-frame').replaceWith(blank);
  });

  // ---- the first view: a file from the link, else the draft, else a start
  (async () => {
    try {
      P = await previewer;
    } catch (e) {
      problem('The preview cannot start: ' + e.message);
      return;
    }
    let bytes = null;
    try {
      bytes = await zoqShare.fromHash(location.hash);
    } catch (e) {
      problem('This link holds no quiz that can be read: ' + e.message);
    }
    if (bytes) {
      const d = decode(bytes);
      // The link's file becomes the draft: a reload keeps what is typed after.
      history.replaceState(null, '', location.pathname + location.search);
      load(d.text, d.encoding);
      return;
    }
    let draft = null;
    try {
      draft = JSON.parse(localStorage.getItem(DRAFT));
    } catch (e) {
      draft = null;
    }
    if (draft && typeof draft.text === 'string') load(draft.text, draft.encoding || 'utf-8');
    else load(STARTER, 'utf-8');
  })();

  window.zoqStudio = studio;
})();
