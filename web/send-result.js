// "send my result": at the results of a one-player game the player types a
// name and gets a link to the studio holding the quiz's hash, the name and
// the game's record, deflated as share links are. The teacher's studio plays
// the record again: the link's own figures are only a claim.
import zoqQr from './qr.js';
import zoqRecord from './record.js';
import zoqShare from './share.js';
import zoqWords from './words.js';

const NAME_MAX = 40;
const { tr, trf } = zoqWords;
const TEXT = {
  get offer() {
    return tr('send my result');
  },
  get name() {
    return tr('your name');
  },
  get make() {
    return tr('make the link');
  },
  get link() {
    return tr('Your result: give your teacher this link.');
  },
  get copy() {
    return tr('copy');
  },
  get copied() {
    return tr('copied');
  },
  get needName() {
    return tr('type your name first');
  },
  get room() {
    return tr('room code (if your teacher gave one)');
  },
  sent: (code) => trf('Sent to room %s.', code),
  scan: (n) => trf('Your teacher can scan this code (%s characters).', n),
  get qr() {
    return tr('your result link as a QR code');
  },
  notSent: (code, why) => trf('Not sent to room %s: %s. Give your teacher the link instead.', code, why),
};
const RESULTS = ['～ 結果 ～', '~ Result ~'];
const TWO_PLAYERS = ['１Ｐ', '1P '];
let panel = null,
  shown = null;

function build() {
  panel = document.createElement('section');
  panel.id = 'send-result';
  panel.hidden = true;
  const offer = document.createElement('button');
  offer.id = 'send-offer';
  offer.textContent = TEXT.offer;
  const form = document.createElement('form');
  form.id = 'send-form';
  form.hidden = true;
  const label = document.createElement('label');
  label.textContent = TEXT.name + ' ';
  const name = document.createElement('input');
  name.id = 'send-name';
  name.maxLength = NAME_MAX;
  name.autocomplete = 'nickname';
  label.appendChild(name);
  const roomLabel = document.createElement('label');
  roomLabel.textContent = TEXT.room + ' ';
  const room = document.createElement('input');
  room.id = 'send-room';
  room.maxLength = 6;
  room.autocapitalize = 'characters';
  room.autocomplete = 'off';
  room.value = new URLSearchParams(location.search).get('room') || '';
  roomLabel.appendChild(room);
  const make = document.createElement('button');
  make.id = 'send-make';
  make.textContent = TEXT.make;
  const out = document.createElement('p');
  out.id = 'send-link-note';
  const a = document.createElement('a');
  a.id = 'send-link';
  const copy = document.createElement('button');
  copy.id = 'send-copy';
  copy.type = 'button';
  copy.textContent = TEXT.copy;
  copy.hidden = true;
  const qr = document.createElement('canvas');
  qr.id = 'send-qr';
  qr.setAttribute('role', 'img');
  qr.setAttribute('aria-label', TEXT.qr);
  qr.hidden = true;
  const qrNote = document.createElement('p');
  qrNote.id = 'send-qr-note';
  form.append(label, ' ', roomLabel, ' ', make);
  panel.append(offer, form, out, a, ' ', copy, qr, qrNote);
  document.body.appendChild(panel);
  // The name field keeps its letters from the game's keys.
  for (const type of ['keydown', 'keyup']) panel.addEventListener(type, (e) => e.stopPropagation());
  offer.addEventListener('click', () => {
    form.hidden = false;
    offer.hidden = true;
    name.focus();
  });
  form.addEventListener('submit', async (e) => {
    e.preventDefault();
    if (!shown) return;
    if (!name.value.trim()) {
      out.textContent = TEXT.needName;
      return;
    }
    const link = await make_link(name.value.trim().slice(0, NAME_MAX));
    out.textContent = TEXT.link;
    a.href = link;
    a.textContent = link.length > 64 ? link.slice(0, 56) + '…' : link;
    a.dataset.length = String(link.length);
    copy.hidden = false;
    panel.dataset.link = link;
    const code = room.value.trim().toUpperCase();
    if (code) out.textContent = await sendToRoom(code, link.split('#result=')[1]);
    try {
      await qrLibrary();
      zoqQr.show(qr, qrNote, link, TEXT.scan);
    } catch (err) {
      // No code without its library: the link is there.
      qr.hidden = true;
    }
    panel.dataset.qr = qr.hidden ? '' : link;
  });
  copy.addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(a.href);
      copy.textContent = TEXT.copied;
    } catch (err) {
      getSelection().selectAllChildren(a);
    }
  });
}

// The QR code's library, fetched with the first result made: a game
// needs none.
let qrLoaded = null;
function qrLibrary() {
  if (!qrLoaded) {
    qrLoaded = new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = 'qrcode.js';
      s.onload = resolve;
      s.onerror = () => reject(new Error(s.src));
      document.head.appendChild(s);
    });
    qrLoaded.catch(() => {
      qrLoaded = null;
    });
  }
  return qrLoaded;
}

// The result to the page's own server (serve.py --lan relays it to the studio).
async function sendToRoom(code, packed) {
  try {
    const r = await fetch('room/' + encodeURIComponent(code) + '/result', { method: 'POST', body: packed });
    const answer = await r.json().catch(() => ({}));
    return r.ok ? TEXT.sent(code) : TEXT.notSent(code, answer.error || String(r.status));
  } catch (e) {
    return TEXT.notSent(code, e.message);
  }
}

async function make_link(name) {
  const { rec, bytes, screen } = shown;
  let record = rec.text;
  if (record && !record.endsWith('\n')) record += '\n';
  // Up to the frame on the screen now, so the replay reaches the results.
  if (rec.clock >= 0) record += 'at ' + rec.clock + '\n';
  const numbers = (row) => [...(row || '').matchAll(/\(\s*(\d+)\)/g)].map((m) => m[1]);
  const rows = screen.split('\n');
  const claim = {};
  const correct = numbers(rows[14]),
    score = numbers(rows[16]),
    rate = numbers(rows[18]);
  if (correct.length === 2) claim.correct = correct[0];
  if (score.length === 1) claim.score = score[0];
  if (rate.length === 1) claim.rate = rate[0];
  const sent = { v: 1, quiz: zoqRecord.hash(bytes), name, claim, record };
  const packed = await zoqShare.pack(new TextEncoder().encode(JSON.stringify(sent)));
  return new URL('studio.html#result=' + packed, location.href).href;
}

// Each text the screen shows; rec the game's record, bytes its file.
function screen(text, rec, bytes) {
  if (!panel) build();
  const results = rec && RESULTS.some((r) => text.includes(r)) && !TWO_PLAYERS.some((w) => text.includes(w));
  if (results && !shown) {
    shown = { rec, bytes, screen: text };
    panel.hidden = false;
    panel.querySelector('#send-offer').hidden = false;
    panel.querySelector('#send-form').hidden = true;
    panel.querySelector('#send-link-note').textContent = '';
    panel.querySelector('#send-link').textContent = '';
    panel.querySelector('#send-copy').hidden = true;
    panel.querySelector('#send-qr').hidden = true;
    panel.querySelector('#send-qr-note').textContent = '';
    delete panel.dataset.link;
    delete panel.dataset.qr;
  } else if (!results && shown) {
    hide();
  }
}
function hide() {
  shown = null;
  if (panel) panel.hidden = true;
}
export default { screen, hide };
