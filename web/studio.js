// The studio: a question file's text with line numbers and a table of its
// records kept in step, zoq-check's findings as it is typed, the question
// under the cursor as the game shows it (the program itself, run headless to
// that question's screen), the file in a link, the drafts in local storage.
// What the author types reaches the page as text, never as markup.

import zoqImport from './studio-import.js';
import zoqQr from './qr.js';
import zoqShare from './share.js';
import zoqWords from './words.js';
import { instantiate, runTool } from './wasm-tool.js';

const zoqStudio = (function () {
  const $ = (id) => document.getElementById(id);
  const DATA = ['font.zqf', 'zoq.ep', 'zoq1.pc', 'zoq2.pc'];
  const NAME = 'quiz.txt';
  // The preview's time of day at power-on: the same draw, the same order of
  // choices, every time.
  const START = 1000000;
  // Each draft under DRAFT + ':' + its id; the studio's first draft, from
  // before there were several, under DRAFT alone. This tab's draft in the
  // session's storage, so a reload keeps it.
  const DRAFT = 'zoq-studio-draft';
  const CURRENT = 'zoq-studio-current';
  // A pause in typing this long is the end of a change.
  const PAUSE_MS = 40;
  const STARTER = 'My quiz\nA:1,\n@:What is 1 + 1?,1,0,2,3,4;\n';
  // The game asks at most 200 questions: the table shows this many rows at
  // a time, the findings list this many.
  const ROWS = 200;
  const FINDINGS = 100;
  // A textarea's every keystroke costs the browser about a millisecond a
  // thousand lines: a text past these is shown, not edited.
  const EDIT_LINES = 10000;
  const EDIT_CHARS = 1 << 17;

  const { tr, trf } = zoqWords;
  const TEXT = {
    noQuestion: () => tr('No question yet: a record starts with @:'),
    shown: (n, of) => trf('Question %s of %s, as the game shows it.', n, of),
    notShown: (n, why) => trf('Question %s does not reach its screen: %s', n, why),
    moreFindings: (n) => trf('… and %s more', n),
    rows: (from, to, of) => trf('Records %s–%s of %s in the table.', from, to, of),
    lengths: (link, file, fragment) => trf('(%s characters; the file %s bytes, its fragment %s)', link, file, fragment),
    noLink: (why) => trf('No link: %s', why),
    lost: (n) => trf('%s characters have no Shift-JIS form: the file has 〓 for them.', n),
    tooBig: (lines, chars) =>
      trf(
        'This text has %s lines and %s characters, more than the studio edits ' +
          '(%s lines, %s characters; the game asks at most %s questions). It is kept as it is, to read and ' +
          'download.',
        lines,
        chars,
        EDIT_LINES,
        EDIT_CHARS,
        ROWS,
      ),
    notSaved: () =>
      tr(
        "This draft could not be kept in the browser's storage (full, or a private window): " +
          'download it to keep it.',
      ),
    untitled: () => tr('(untitled)'),
    draftLabel: (title, when) => title + (when ? ' · ' + when : ''),
    fromLink: () => tr("The link's quiz is open as a new draft: your other drafts are in the list."),
    fromFile: (name) => trf('%s is open as a new draft: your other drafts are in the list.', name),
    trimmed: () => tr('Its first part is open as a new draft; the whole text stays in the list.'),
    confirmDelete: (title) => trf('Delete the draft "%s"? It cannot be brought back.', title),
    noPreview: (why) => trf('The preview cannot start: %s', why),
    badLink: (why) => trf('This link holds no quiz that can be read: %s', why),
    player: () => tr('the player'),
  };

  // The studio's words: the browser's language until the author picks one.
  const WORDS = 'zoq-studio-words';
  let words = null;
  try {
    words = localStorage.getItem(WORDS);
  } catch (e) {
    words = null;
  }
  zoqWords.choose(words);
  $('words-lang').value = zoqWords.lang;
  $('words-lang').addEventListener('change', () => {
    try {
      localStorage.setItem(WORDS, $('words-lang').value);
    } catch (e) {
      // the choice lasts the visit
    }
    zoqWords.choose($('words-lang').value);
  });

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
  const checkWasm = WebAssembly.compileStreaming(fetch('zoq-check.wasm'));
  // One warm preview instance: the data in /data, question files in /q.
  const previewer = (async () => {
    const [module, files] = await Promise.all([
      WebAssembly.compileStreaming(fetch('zoq-preview.wasm')),
      Promise.all(DATA.map((n) => fetchBytes('data/' + n))),
    ]);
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
    const ptr = P.ccall(
      fn,
      'number',
      ['number', 'number', 'number', 'number', 'number'],
      [input, bytes.length, out, out + 4, out + 8],
    );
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
  // then each @: to its ; (the fields split at commas, the last one to the
  // ;). Where each starts and ends, for the last text asked about; a
  // record's fields only when they are shown.
  let indexed = { t: null, recs: null };
  function records(t) {
    if (indexed.t === t) return indexed.recs;
    const recs = { t, start: [], end: [], length: 0 };
    const head = t.indexOf('A:');
    let at = head < 0 ? 0 : head + 2;
    for (;;) {
      const start = t.indexOf('@:', at);
      if (start < 0) break;
      const semi = t.indexOf(';', start + 2);
      const end = semi < 0 ? t.length : semi + 1;
      recs.start.push(start);
      recs.end.push(end);
      at = end;
    }
    recs.length = recs.start.length;
    indexed = { t, recs };
    return recs;
  }
  function fields(recs, i) {
    studio.work.fields++;
    const end = recs.end[i];
    const body = recs.t.slice(recs.start[i] + 2, recs.t[end - 1] === ';' ? end - 1 : end);
    const f = body.split(',');
    const out = f.slice(0, 5);
    while (out.length < 5) out.push('');
    out.push(f.slice(5).join(','));
    return out;
  }
  function recordText(f) {
    return '@:' + f[0] + ',' + f[1] + ',' + f[2] + ',' + f[3] + ',' + f[4] + ',' + f[5] + ';';
  }
  // The last record starting at or before the cursor (else the first).
  function current(recs) {
    if (!recs.length) return -1;
    const at = text.selectionStart;
    let lo = 0,
      hi = recs.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (recs.start[mid] <= at) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  // ---- line numbers, those in view (a line is one line high: no wrapping)
  let lineCount = 1;
  function countLines() {
    const t = text.value;
    let n = 1;
    for (let i = t.indexOf('\n'); i >= 0; i = t.indexOf('\n', i + 1)) n++;
    lineCount = n;
  }
  function gutter() {
    const g = $('gutter');
    const height = parseFloat(getComputedStyle(text).lineHeight) || 20;
    const first = Math.min(Math.floor(text.scrollTop / height), lineCount - 1);
    const last = Math.min(lineCount, first + Math.ceil(text.clientHeight / height) + 2);
    let s = '';
    for (let i = first + 1; i <= last; i++) s += i + '\n';
    g.textContent = s + '\n';
    studio.work.lines += last - first;
    g.scrollTop = text.scrollTop - first * height;
  }
  text.addEventListener('scroll', gutter);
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

  // ---- the table, one row a record, ROWS of them from `first` (the cursor's
  // record among them); an edit there rewrites the record's text
  const COLUMNS = [0, 3, 4, 5, 1]; // question, the three choices, the right one
  let first = 0;
  function table(recs) {
    const body = $('rows');
    body.replaceChildren();
    first = Math.max(0, Math.min(first, recs.length - ROWS));
    const to = Math.min(recs.length, first + ROWS);
    for (let i = first; i < to; i++) {
      const f = fields(recs, i);
      const tr = document.createElement('tr');
      tr.dataset.record = String(i);
      const n = document.createElement('td');
      n.textContent = String(i + 1);
      n.id = 'record-' + i;
      tr.appendChild(n);
      for (const c of COLUMNS) {
        const td = document.createElement('td');
        const input = document.createElement('input');
        input.value = f[c];
        input.dataset.record = String(i);
        input.dataset.field = String(c);
        // Named by its column's head and its record's number: "choice 2 7".
        input.setAttribute('aria-labelledby', 'col-' + c + ' record-' + i);
        input.readOnly = text.readOnly;
        if (c === 1) input.size = 2;
        td.appendChild(input);
        tr.appendChild(td);
      }
      body.appendChild(tr);
      studio.work.rows++;
    }
    const windowed = recs.length > ROWS;
    $('rows-window').hidden = !windowed;
    $('rows-note').textContent = windowed ? TEXT.rows(first + 1, to, recs.length) : '';
    $('rows-earlier').disabled = first === 0;
    $('rows-later').disabled = to === recs.length;
  }
  // The rows again when the cursor's record is not among them.
  function follow(recs, at) {
    if (at >= 0 && (at < first || at >= first + ROWS)) {
      first = at - (ROWS >> 1);
      table(recs);
    }
  }
  for (const [id, by] of [
    ['rows-earlier', -ROWS],
    ['rows-later', ROWS],
  ]) {
    $(id).addEventListener('click', () => {
      first += by;
      table(records(text.value));
    });
  }
  $('rows').addEventListener('input', (e) => {
    const input = e.target;
    const recs = records(text.value);
    const i = Number(input.dataset.record);
    if (text.readOnly || !(i < recs.length)) return;
    const f = fields(recs, i);
    f[Number(input.dataset.field)] = input.value;
    const start = recs.start[i];
    text.value = text.value.slice(0, start) + recordText(f) + text.value.slice(recs.end[i]);
    text.setSelectionRange(start, start);
    changed(performance.now(), true);
  });
  $('rows').addEventListener('focusin', (e) => {
    const recs = records(text.value);
    const i = Number(e.target.dataset.record);
    if (!(i < recs.length)) return;
    text.setSelectionRange(recs.start[i], recs.start[i]);
    schedule(false);
  });

  // ---- the preview: a one-question file of the record under the cursor
  const canvas = $('preview');
  const ctx2d = canvas.getContext('2d', { alpha: false });
  const image = ctx2d.createImageData(640, 400);
  let shownKey = null;
  // `work` counts what the studio built: table rows, records split into
  // fields, line numbers written.
  const studio = { previews: 0, latency: [], file: null, since: 0, work: { rows: 0, fields: 0, lines: 0 } };
  function oneQuestion(recs, at, encoding) {
    if (at < 0) return null;
    return encode('A:1,\r\n' + text.value.slice(recs.start[at], recs.end[at]) + '\r\n', encoding).bytes;
  }
  function preview(recs) {
    const at = current(recs);
    follow(recs, at);
    for (const tr of $('rows').children) tr.classList.toggle('current', Number(tr.dataset.record) === at);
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
      $('preview-note').textContent = TEXT.noQuestion();
      return;
    }
    P.FS.writeFile('/q/one.txt', file);
    const ptr = P.ccall('zoq_preview', 'number', ['string', 'number', 'number'], ['one.txt', english ? 1 : 0, START]);
    if (ptr) {
      image.data.set(P.HEAPU8.subarray(ptr, ptr + 640 * 400 * 4));
      ctx2d.putImageData(image, 0, 0);
      $('preview-note').textContent = TEXT.shown(at + 1, recs.length);
    } else {
      ctx2d.fillRect(0, 0, 640, 400);
      $('preview-note').textContent = TEXT.notShown(at + 1, tr(P.UTF8ToString(P._zoq_preview_message())));
    }
    studio.file = file;
    studio.previews++;
    if (studio.since) studio.latency.push(performance.now() - studio.since);
    studio.since = 0;
  }

  // ---- zoq-check's findings; a click goes to the line
  let checking = Promise.resolve();
  function check(bytes, typed) {
    checking = checking
      .then(async () => {
        // A task of its own, not the keystroke's.
        await new Promise((resolve) => setTimeout(resolve, 0));
        const module = await checkWasm;
        const { status, out } = await runTool(createZoqCheck, module, ['--', NAME], [[NAME, bytes]]);
        const list = $('findings');
        list.replaceChildren();
        // Past FINDINGS, the count of the rest, then the summary (the last).
        let rows = out.split('\n').filter((r) => r);
        const more = rows.length - FINDINGS;
        if (more > 0) rows = [...rows.slice(0, FINDINGS - 1), null, rows[rows.length - 1]];
        for (const row of rows) {
          if (row === null) {
            const li = document.createElement('li');
            li.className = 'more';
            li.textContent = TEXT.moreFindings(more + 1);
            list.appendChild(li);
            continue;
          }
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
      })
      .catch((e) => problem(e.message));
    return checking;
  }

  // ---- the links, the draft
  async function share(bytes, typed) {
    let fragment;
    try {
      fragment = await zoqShare.fragment(bytes);
    } catch (e) {
      for (const which of ['play', 'edit']) $(which + '-length').textContent = TEXT.noLink(e.message);
      return;
    }
    // The player's page parameters: the edition and the clock a class plays on.
    const query = new URLSearchParams();
    if ($('english').checked) query.set('lang', 'en');
    if ($('clock').value !== '10') query.set('clock', $('clock').value);
    const asked = query.toString() ? '?' + query.toString() : '';
    // The title the author gives the quiz travels beside the file, never in it.
    const titled = zoqShare.titleParam($('share-title').value);
    const links = { play: 'index.html' + asked + '#' + fragment + titled, edit: 'studio.html#' + fragment + titled };
    for (const [which, href] of Object.entries(links)) {
      const a = $(which + '-link');
      const full = new URL(href, location.href).href;
      a.href = full;
      a.textContent = full.length > 72 ? full.slice(0, 64) + '…' : full;
      $(which + '-length').textContent = TEXT.lengths(full.length, bytes.length, fragment.length);
    }
    studio.links = links;
    studio.linkedText = typed;
    if (!$('qr').hidden) zoqQr.show($('qr-code'), $('qr-note'), new URL(links.play, location.href).href);
  }
  // ---- the drafts: every one kept until the author deletes it; a link or
  // a file opened comes in as a new one beside them
  let draftKey = null; // this tab's, once stored
  function storedDrafts() {
    const out = [];
    try {
      for (let i = 0; i < localStorage.length; i++) {
        const key = localStorage.key(i);
        if (key !== DRAFT && !key.startsWith(DRAFT + ':')) continue;
        let d = null;
        try {
          d = JSON.parse(localStorage.getItem(key));
        } catch (e) {
          d = null;
        }
        if (d && typeof d.text === 'string') {
          out.push({ key, text: d.text, encoding: d.encoding || 'utf-8', saved: Number(d.saved) || 0 });
        }
      }
    } catch (e) {
      // No storage: no drafts but this tab's.
    }
    return out.sort((a, b) => b.saved - a.saved);
  }
  function title(t) {
    const line = t
      .slice(0, 200)
      .split('\n')[0]
      .replace(/^\uFEFF/, '')
      .trim();
    return line ? (line.length > 40 ? line.slice(0, 39) + '…' : line) : TEXT.untitled();
  }
  function listDrafts() {
    const select = $('drafts');
    const drafts = storedDrafts();
    const options = drafts.map((d) => {
      const o = document.createElement('option');
      o.value = d.key;
      o.textContent = TEXT.draftLabel(
        title(d.text),
        d.saved ? new Date(d.saved).toLocaleString(zoqWords.lang === 'ja' ? 'ja-JP' : 'en') : '',
      );
      return o;
    });
    // This tab's text, when it is not (or no longer) stored.
    const stored = drafts.some((d) => d.key === draftKey);
    if (!stored) {
      const o = document.createElement('option');
      o.value = '';
      o.textContent = TEXT.draftLabel(title(text.value), '');
      options.unshift(o);
    }
    select.replaceChildren(...options);
    select.value = stored ? draftKey : '';
  }
  function saveDraft() {
    // The starter, untouched, is no draft yet.
    if (draftKey === null && text.value === STARTER) return;
    const key = draftKey || DRAFT + ':' + Date.now().toString(36) + Math.random().toString(36).slice(2, 6);
    let kept = true;
    try {
      localStorage.setItem(key, JSON.stringify({ text: text.value, encoding: $('encoding').value, saved: Date.now() }));
    } catch (e) {
      kept = false;
    }
    try {
      if (kept) sessionStorage.setItem(CURRENT, key);
    } catch (e) {
      // No session storage: a reload opens the last saved draft.
    }
    $('unsaved').textContent = kept ? '' : TEXT.notSaved();
    if (!kept) return;
    // A new draft joins the list; the list is read again only then.
    if (draftKey !== key) {
      draftKey = key;
      listDrafts();
    } else {
      const o = [...$('drafts').options].find((x) => x.value === key);
      if (o) o.textContent = TEXT.draftLabel(title(text.value), new Date().toLocaleString());
    }
  }
  // The edit waiting for its pause, saved now.
  function flush() {
    if (!pending.edited) return;
    clearTimeout(timer);
    pending = { edited: false, fromTable: true };
    saveDraft();
  }
  function openDraft(d, note = '') {
    flush();
    draftKey = d ? d.key : null;
    load(d ? d.text : STARTER, d ? d.encoding : 'utf-8');
    listDrafts();
    $('draft-note').textContent = note;
  }
  // A file from a link or the disk: the draft that holds it already, else a
  // new one.
  function openAsDraft(t, encoding, note) {
    flush();
    const same = storedDrafts().find((d) => d.text === t && d.encoding === encoding);
    if (same) {
      openDraft(same);
      return;
    }
    const others = storedDrafts().length > 0;
    draftKey = null;
    load(t, encoding);
    listDrafts();
    $('draft-note').textContent = others ? note : '';
  }
  $('drafts').addEventListener('change', (e) => {
    const d = storedDrafts().find((x) => x.key === e.target.value);
    if (d) openDraft(d);
  });
  $('new-draft').addEventListener('click', () => openDraft(null));
  $('delete-draft').addEventListener('click', () => {
    if (!confirm(TEXT.confirmDelete(title(text.value)))) return;
    clearTimeout(timer);
    pending = { edited: false, fromTable: true };
    if (draftKey !== null) {
      try {
        localStorage.removeItem(draftKey);
      } catch (e) {
        // No storage: nothing was kept.
      }
    }
    openDraft(storedDrafts()[0] || null);
  });
  // Another tab's drafts.
  window.addEventListener('storage', (e) => {
    if (e.key === null || e.key === DRAFT || e.key.startsWith(DRAFT + ':')) listDrafts();
  });
  function problem(message) {
    $('problem').textContent = message || '';
    $('problem').hidden = !message;
  }

  // ---- one change: the table, the preview first, then the rest
  // A cursor's move after an edit waits with it: the edit is not lost.
  let timer = 0,
    pending = { edited: false, fromTable: true };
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
    if (fromTable) countLines();
    gutter();
    if (!studio.since) studio.since = since;
    schedule(true, fromTable);
  }
  function refresh(edited, fromTable) {
    if (!P) return;
    const recs = records(text.value);
    if (edited) editable();
    if (edited && !fromTable) table(recs);
    preview(recs);
    if (!edited) return;
    saveDraft();
    const file = encode(text.value, $('encoding').value);
    $('lost').textContent = file.lost ? TEXT.lost(file.lost) : '';
    check(file.bytes, text.value);
    share(file.bytes, text.value);
  }
  // Everything written in the other language again.
  zoqWords.addEventListener('change', () => {
    if (!P) return;
    shownKey = null;
    listDrafts();
    const recs = records(text.value);
    editable();
    table(recs);
    preview(recs);
    const file = encode(text.value, $('encoding').value);
    $('lost').textContent = file.lost ? TEXT.lost(file.lost) : '';
    check(file.bytes, text.value);
    share(file.bytes, text.value);
  });
  // A text past what the editor takes is read-only, with its first part
  // offered as a new draft.
  function editable() {
    const big = lineCount > EDIT_LINES || text.value.length > EDIT_CHARS;
    text.readOnly = big;
    $('big').hidden = !big;
    $('big-note').textContent = big ? TEXT.tooBig(lineCount, text.value.length) : '';
  }
  $('trim').addEventListener('click', () => {
    const t = text.value;
    let end = Math.min(t.length, EDIT_CHARS);
    let line = -1;
    for (let i = 0; i < EDIT_LINES - 1 && (line = t.indexOf('\n', line + 1)) >= 0; i++);
    if (line >= 0) end = Math.min(end, line + 1);
    // At the end of a line or of a record.
    const cut = Math.max(t.lastIndexOf('\n', end - 1), t.lastIndexOf(';', end - 1));
    if (end < t.length && cut >= 0) end = cut + 1;
    openAsDraft(t.slice(0, end), $('encoding').value, TEXT.trimmed());
  });
  text.addEventListener('input', () => {
    countLines();
    changed(performance.now(), false);
  });
  for (const ev of ['keyup', 'click', 'select']) text.addEventListener(ev, () => schedule(false));
  $('english').addEventListener('change', () => refresh(true, true));
  $('clock').addEventListener('change', () => refresh(true, true));
  $('share-title').addEventListener('input', () => refresh(true, true));
  const qrShow = () => zoqQr.show($('qr-code'), $('qr-note'), new URL(studio.links.play, location.href).href);
  $('qr-show').addEventListener('click', () => {
    if (!studio.links) return;
    $('qr').hidden = false;
    qrShow();
  });
  $('qr-close').addEventListener('click', () => {
    $('qr').hidden = true;
  });
  $('encoding').addEventListener('change', () => refresh(true, true));

  function load(t, encoding) {
    text.value = t;
    $('encoding').value = encoding;
    text.setSelectionRange(0, 0);
    text.scrollTop = 0;
    first = 0;
    countLines();
    gutter();
    shownKey = null;
    refresh(true, false);
  }

  // ---- files in and out (a spreadsheet or a GIFT quiz through zoq-import:
  // studio-import.js)
  function importFile(file) {
    return zoqImport.open(file, (made) => {
      studio.imported = made.said;
      if (!made.bytes) return;
      const d = decode(made.bytes);
      openAsDraft(d.text, d.encoding, TEXT.fromFile(file.name));
    });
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
    frame.title = TEXT.player();
    frame.src = studio.links.play;
    frame.addEventListener('load', () => frame.contentWindow.focus());
    $('player-frame').replaceWith(frame);
    $('player').showModal();
  });
  $('player-close').addEventListener('click', () => $('player').close());
  $('player').addEventListener('close', () => {
    const blank = document.createElement('iframe');
    blank.id = 'player-frame';
    blank.title = TEXT.player();
    $('player-frame').replaceWith(blank);
  });

  // ---- a file from the link: a new draft (a reload keeps what is typed
  // after, the link gone from the address)
  async function fromLink() {
    let bytes = null;
    try {
      bytes = await zoqShare.fromHash(location.hash);
    } catch (e) {
      problem(TEXT.badLink(e.message));
    }
    if (!bytes) return false;
    problem(null);
    const title = zoqShare.title(location.hash);
    if (title) $('share-title').value = title.slice(0, $('share-title').maxLength);
    const d = decode(bytes);
    history.replaceState(null, '', location.pathname + location.search);
    openAsDraft(d.text, d.encoding, TEXT.fromLink());
    return true;
  }

  // ---- the first view: a file from the link, else this tab's draft, else
  // the last saved, else a start
  (async () => {
    try {
      P = await previewer;
    } catch (e) {
      problem(TEXT.noPreview(e.message));
      return;
    }
    window.addEventListener('hashchange', fromLink);
    if (await fromLink()) return;
    const drafts = storedDrafts();
    let mine = null;
    try {
      mine = sessionStorage.getItem(CURRENT);
    } catch (e) {
      mine = null;
    }
    openDraft(drafts.find((d) => d.key === mine) || drafts[0] || null);
  })();

  // What the results view (results.js) needs of the draft: the bytes its
  // share link carries, its questions, and a record replayed on them.
  studio.quiz = () => {
    const recs = records(text.value);
    const questions = [];
    for (let i = 0; i < recs.length; i++) questions.push(fields(recs, i)[0]);
    return { bytes: encode(text.value, $('encoding').value).bytes, questions };
  };
  studio.replay = (bytes, record) => {
    if (!P) throw new Error(TEXT.noPreview('still loading'));
    P.FS.writeFile('/q/quiz.txt', bytes);
    P.FS.writeFile('/q/record.txt', record);
    return JSON.parse(P.ccall('zoq_replay', 'string', ['string', 'string'], ['quiz.txt', '/q/record.txt']));
  };
  return studio;
})();
export default zoqStudio;

// What the studio's tests and benchmarks read and drive.
Object.assign(window, { zoqStudio, zoqShare, zoqWords, zoqImport });
