// The studio's results view: result links a class sent (pasted, dropped as
// a file of links, or the address's own #result=), each played again on the
// author's draft by the program itself (studio.replay). The table shows what
// the replay showed, never what a link says; a link for another quiz, one
// whose record is no game's or was changed, or one that never reaches the
// one-player results is marked and not counted. Sortable, CSV, printable.
import zoqRecord from './record.js';
import zoqShare from './share.js';
import zoqStudio from './studio.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);
const KEY = 'result=';
// A class's worth and more; each link is bounded by zoqShare (1 MiB inflated).
const MAX_LINKS = 500;
const MAX_FILE = 4 << 20;
const NAME_MAX = 40;
const { tr, trf } = zoqWords;
const TEXT = {
  counted: (n, all) => trf('%s of %s results counted', n, all),
  tooMany: (n) => trf('only the first %s of %s links were read', MAX_LINKS, n),
  get tooBig() {
    return trf('the file is larger than %s MiB: no file of links', MAX_FILE >> 20);
  },
  get notLink() {
    return tr('not a result link');
  },
  broken: (why) => trf('a broken link: %s', why),
  get notResult() {
    return tr('the link holds no result');
  },
  get otherQuiz() {
    return tr('a result of another quiz');
  },
  get changed() {
    return tr('its record was changed: it names another quiz than its link');
  },
  noRecord: (why) => trf('no record of a game (%s)', why),
  get notEnded() {
    return tr('its game does not reach the one-player results');
  },
  claims: (what) => trf('the link claims %s the replay does not show', what),
  get ok() {
    return tr('verified by replay');
  },
  outcome: { right: '○', wrong: '×', timeout: '⏱', '': '' },
  get outcomeWord() {
    return { right: tr('right'), wrong: tr('wrong'), timeout: tr('timed out'), '': tr('not asked') };
  },
  get wrongMost() {
    return tr('missed by');
  },
  roomOpen: (code) => trf('Room %s: the class types this code under "send my result".', code),
  noRoom: (why) => trf('No room: %s (the page must be served by scripts/web.sh --lan)', why),
  get columns() {
    return ['name', 'score', 'right', 'rate %', 'rating', 'clock', 'time used (s)', 'check'].map(tr);
  },
};

const state = { rows: [], sort: { column: 1, down: true } };

// The links in a text: every "#result=…" with what follows up to a blank.
function linksIn(text) {
  const out = [];
  const re = /#result=([A-Za-z0-9_-]+)/g;
  for (let m; (m = re.exec(text));) out.push(m[1]);
  return out;
}

function questionOf(questions, shown, used) {
  const key = shown.replace(/\s+/g, ' ').trim();
  if (!key) return -1;
  for (let i = 0; i < questions.length; i++) {
    if (used.has(i)) continue;
    const q = questions[i].replace(/\s+/g, ' ').trim();
    if (q === key || q.startsWith(key)) return i;
  }
  return -1;
}

// One link checked: its row for the table.
async function check(packed, quiz, hash) {
  const row = {
    name: '',
    counted: false,
    note: '',
    per: [],
    score: '',
    correct: '',
    rate: '',
    rating: '',
    clock: '',
    seconds: '',
  };
  let sent;
  try {
    sent = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(await zoqShare.unpack(packed)));
  } catch (e) {
    row.note = TEXT.broken(e.message);
    return row;
  }
  if (!sent || typeof sent !== 'object' || typeof sent.record !== 'string' || typeof sent.quiz !== 'string') {
    row.note = TEXT.notResult;
    return row;
  }
  row.name = typeof sent.name === 'string' ? sent.name.slice(0, NAME_MAX) : '';
  if (sent.quiz !== hash) {
    row.note = TEXT.otherQuiz;
    return row;
  }
  const named = /^# question file: .* \(([0-9a-f]{16})\)$/m.exec(sent.record);
  if (named && named[1] !== hash) {
    row.note = TEXT.changed;
    return row;
  }
  const seen = zoqStudio.replay(quiz.bytes, sent.record);
  if (seen.fault) {
    row.note = TEXT.noRecord(seen.fault);
    return row;
  }
  row.score = seen.score;
  row.correct = seen.correct;
  row.rate = seen.rate;
  row.rating = seen.rating;
  row.clock = seen.clock_seconds === 0 ? 'off' : seen.clock_seconds + ' s';
  row.seconds = (seen.ms / 1000).toFixed(1);
  row.per = quiz.questions.map(() => '');
  const used = new Set();
  for (const q of seen.questions) {
    const i = questionOf(quiz.questions, q.text, used);
    if (i < 0) continue;
    used.add(i);
    row.per[i] = q.outcome;
  }
  if (!seen.results || seen.two_players) {
    row.note = TEXT.notEnded;
    return row;
  }
  // What the link says of itself, held to the replay.
  const claim = sent.claim && typeof sent.claim === 'object' ? sent.claim : {};
  const differ = ['score', 'correct', 'rate'].filter((k) => k in claim && String(claim[k]) !== row[k]);
  if (differ.length) {
    row.note = TEXT.claims(differ.map((k) => k + ' ' + String(claim[k]).slice(0, 12)).join(', '));
    return row;
  }
  row.counted = true;
  row.note = TEXT.ok;
  return row;
}

function cells(row) {
  return [row.name, row.score, row.correct, row.rate, row.rating, row.clock, row.seconds, row.note];
}
function sortKey(row, column) {
  const v = column < TEXT.columns.length ? cells(row)[column] : row.per[column - TEXT.columns.length];
  const n = Number(v);
  return v !== '' && !Number.isNaN(n) ? n : String(v);
}

function draw(quiz) {
  const table = $('results-table');
  table.replaceChildren();
  const head = table.createTHead().insertRow();
  const names = TEXT.columns.concat(quiz.questions.map((q, i) => 'Q' + (i + 1)));
  names.forEach((name, column) => {
    const th = document.createElement('th');
    const b = document.createElement('button');
    b.textContent = name;
    if (column >= TEXT.columns.length) b.title = quiz.questions[column - TEXT.columns.length];
    b.addEventListener('click', () => {
      state.sort = { column, down: state.sort.column === column ? !state.sort.down : column !== 0 };
      draw(quiz);
    });
    th.appendChild(b);
    if (state.sort.column === column) th.setAttribute('aria-sort', state.sort.down ? 'descending' : 'ascending');
    head.appendChild(th);
  });
  const { column, down } = state.sort;
  const rows = state.rows.slice().sort((a, b) => {
    if (a.counted !== b.counted) return a.counted ? -1 : 1;
    const x = sortKey(a, column),
      y = sortKey(b, column);
    const c = x < y ? -1 : x > y ? 1 : 0;
    return down ? -c : c;
  });
  const body = table.createTBody();
  for (const row of rows) {
    const tr = body.insertRow();
    tr.className = row.counted ? 'counted' : 'marked';
    for (const v of cells(row)) tr.insertCell().textContent = v;
    for (const o of row.per) {
      const td = tr.insertCell();
      td.textContent = TEXT.outcome[o] || '';
      td.title = TEXT.outcomeWord[o] || '';
      td.dataset.outcome = o;
    }
  }
  // How many of the counted missed each question (wrong or timed out).
  const foot = table.createTFoot().insertRow();
  const label = foot.insertCell();
  label.textContent = TEXT.wrongMost;
  label.colSpan = TEXT.columns.length;
  quiz.questions.forEach((q, i) => {
    foot.insertCell().textContent = String(
      state.rows.filter((r) => r.counted && (r.per[i] === 'wrong' || r.per[i] === 'timeout')).length,
    );
  });
  $('results-count').textContent = TEXT.counted(state.rows.filter((r) => r.counted).length, state.rows.length);
}

// RFC 4180: CRLF, fields with a quote, comma or line break quoted and their
// quotes doubled; a BOM so that Excel reads it as UTF-8. A name comes from
// a learner's link: a cell a spreadsheet would run as a formula gets a
// leading ', which makes it text (OWASP's form).
function csv(quiz) {
  const text = (v) => (/^[=+\-@\t\r]/.test(v) ? "'" + v : v);
  const field = (v) => (/[",\r\n]/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v);
  const lines = [TEXT.columns.concat(quiz.questions.map((q, i) => 'Q' + (i + 1) + ' ' + q))];
  for (const row of state.rows)
    lines.push(cells(row).concat(row.per.length ? row.per.map((o) => TEXT.outcomeWord[o]) : []));
  return '\uFEFF' + lines.map((l) => l.map((v) => field(text(String(v)))).join(',')).join('\r\n') + '\r\n';
}

let quizShown = null;
// The links of a text checked against the draft as it stands now.
async function add(text) {
  let links = linksIn(text);
  const note = links.length > MAX_LINKS ? TEXT.tooMany(links.length) : '';
  links = links.slice(0, Math.max(0, MAX_LINKS - state.rows.length));
  const quiz = zoqStudio.quiz();
  const hash = zoqRecord.hash(quiz.bytes);
  for (const packed of links) state.rows.push(await check(packed, quiz, hash));
  quizShown = quiz;
  $('results-note').textContent = note || (links.length ? '' : TEXT.notLink);
  draw(quiz);
  $('results').dataset.checked = String(state.rows.length);
}

// A room on the page's own server: results the phones post come in here.
let room = null;
const ROOM_POLL_MS = 2000;
async function openRoom() {
  if (room) return;
  try {
    const r = await fetch('room', { method: 'POST' });
    const opened = await r.json();
    if (!r.ok) throw new Error(opened.error || String(r.status));
    room = { code: String(opened.code), key: String(opened.key), next: 0 };
  } catch (e) {
    $('results-room-code').textContent = TEXT.noRoom(e.message);
    return;
  }
  $('results-room-code').textContent = TEXT.roomOpen(room.code);
  $('results').dataset.room = room.code;
  for (;;) {
    try {
      const r = await fetch('room/' + room.code + '?key=' + encodeURIComponent(room.key) + '&after=' + room.next);
      const got = await r.json();
      if (r.ok && Array.isArray(got.results) && Number.isInteger(got.next)) {
        room.next = got.next;
        const links = got.results.filter((x) => typeof x === 'string').map((x) => '#result=' + x);
        if (links.length) await add(links.join('\n'));
      }
    } catch (e) {
      // The server may be gone a moment: asked again at the next poll.
    }
    await new Promise((resolve) => setTimeout(resolve, ROOM_POLL_MS));
  }
}

function setUp() {
  if (!$('results')) return;
  // A result link opened here waits in the box for the author's draft.
  if (location.hash.startsWith('#' + KEY)) $('results-paste').value = location.href;
  $('results-check').addEventListener('click', () => add($('results-paste').value));
  $('results-clear').addEventListener('click', () => {
    state.rows = [];
    $('results-table').replaceChildren();
    $('results-count').textContent = '';
    $('results').dataset.checked = '0';
  });
  $('results-file').addEventListener('change', async () => {
    const f = $('results-file').files[0];
    if (!f) return;
    if (f.size > MAX_FILE) {
      $('results-note').textContent = TEXT.tooBig;
      return;
    }
    await add(await f.text());
  });
  $('results-csv').addEventListener('click', () => {
    if (!quizShown) return;
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([csv(quizShown)], { type: 'text/csv;charset=utf-8' }));
    a.download = 'results.csv';
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  });
  $('results-room').addEventListener('click', openRoom);
  $('results-print').addEventListener('click', () => {
    document.body.classList.add('printing-results');
    print();
    document.body.classList.remove('printing-results');
  });
}
setUp();

const zoqResults = { add, csv: () => (quizShown ? csv(quizShown) : ''), rows: () => state.rows, KEY };
export default zoqResults;
// What the studio's tests read.
window.zoqResults = zoqResults;
