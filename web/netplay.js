// The two-player game on two devices: the pages meet through a WebRTC data
// channel (ordered, reliable) and the machines play in lockstep over it
// (the machine's own network game, src/host/net). Player 1's page makes an
// invite: a link holding its connection offer, deflated as share links
// are; player 2's page opens it and shows an answer code for player 1 to
// paste. Served by scripts/web.sh --lan, the server carries the two by a
// short game code instead (scripts/play_relay.py). No STUN or TURN server
// unless the player names one: the two meet on one network.
// run.js runs the machine with the channel below as its host's way to the
// other player.
import { running } from './input.js';
import zoqLayout from './layout.js';
import zoqLoad from './load.js';
import zoqQr from './qr.js';
import { start } from './run.js';
import zoqShare from './share.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);
const page = {
  words: () => zoqWords,
  share: () => zoqShare,
  bundled: (name) => zoqLoad.bundled(name),
  start,
  running,
  fit: () => zoqLayout.fit(),
  qr: () => zoqQr,
};
const W = page.words;
const STORE = 'zoq.net';
const BUNDLED = ['sample-ja.txt', 'sample-en.txt', 'sample-mini.txt'];
// What a side's data channel may hold unread before the other is cut off:
// a game sends a few hundred bytes a second.
const INBOX_MAX_BYTES = 256 * 1024;
const SENDING_MAX_BYTES = 256 * 1024;
const GATHER_MS = 3000;
const WAITING_SAID_MS = 250;
const ANSWER_POLL_MS = 1000;
const KEEP_ALIVE_MS = 1000;
const DESCRIPTION_MAX = 16 * 1024;

// ---- the settings: the input delay (ms, or measured) and an ICE server
export function settings() {
  try {
    const s = JSON.parse(localStorage.getItem(STORE) || '{}');
    return {
      delay: Number.isInteger(s.delay) && s.delay > 0 && s.delay <= 1000 ? s.delay : 0,
      ice: typeof s.ice === 'string' ? s.ice.slice(0, 300) : '',
    };
  } catch (e) {
    return { delay: 0, ice: '' };
  }
}
function keep(s) {
  try {
    localStorage.setItem(STORE, JSON.stringify(s));
  } catch (e) {
    /* for this visit only */
  }
}
// "stun:HOST:PORT" or "turn:HOST:PORT USER PASSWORD": the server a setting
// names, or none.
export function iceServers(text) {
  const [urls, username, credential] = text.trim().split(/\s+/);
  if (!urls || !/^(stun|turns?):/.test(urls)) return [];
  return [username ? { urls, username, credential: credential || '' } : { urls }];
}

// ---- descriptions: JSON, deflated, base64url (share.js)
export async function pack(what) {
  return page.share().pack(new TextEncoder().encode(JSON.stringify(what)));
}
export async function unpack(text) {
  if (typeof text !== 'string' || text.length > DESCRIPTION_MAX || !/^[A-Za-z0-9_-]+$/.test(text))
    throw new Error(W().tr('this is no code of a game'));
  let got;
  try {
    got = JSON.parse(new TextDecoder().decode(await page.share().unpack(text)));
  } catch (e) {
    throw new Error(W().tr('this is no code of a game'));
  }
  if (!got || typeof got.sdp !== 'string' || got.sdp.length > 64 * 1024)
    throw new Error(W().tr('this is no code of a game'));
  return got;
}
// What the two sides must share besides what the machines' hellos compare
// (the question file, the program's version, the language, the start time).
export function differences(ours, theirs) {
  const out = [];
  const differs = (what, here, there) => {
    if (String(here) !== String(there)) out.push(W().trf('%s %s here, %s there', what, here, there));
  };
  differs(W().tr('question file'), ours.q, theirs.q);
  differs(W().tr('language'), ours.lang, theirs.lang);
  differs(W().tr('clock'), ours.clock, theirs.clock);
  return out.join('; ');
}

// ---- the channels as the machine sees them (page_lib.js's zoq_web_net_*)
// One data channel's bytes.
function link(dc) {
  const inbox = [];
  let queued = 0,
    closed = false,
    waker = null,
    timer = 0;
  dc.binaryType = 'arraybuffer';
  const wake = () => {
    clearTimeout(timer);
    const w = waker;
    waker = null;
    if (w) w();
  };
  dc.addEventListener('message', (e) => {
    if (closed || !(e.data instanceof ArrayBuffer)) return;
    const bytes = new Uint8Array(e.data);
    queued += bytes.length;
    // The machine takes its messages as they come; this many unread is a flood.
    if (queued > INBOX_MAX_BYTES) {
      closed = true;
      dc.close();
    } else {
      inbox.push(bytes);
    }
    wake();
  });
  dc.addEventListener('close', () => {
    closed = true;
    wake();
  });
  // A page that goes closes its channel: the other side hears it at once,
  // not after its silence.
  addEventListener('pagehide', () => dc.close());
  return {
    write(bytes) {
      if (closed || dc.readyState !== 'open') return -1;
      if (dc.bufferedAmount > SENDING_MAX_BYTES) return 0;
      dc.send(bytes);
      return bytes.length;
    },
    read(room) {
      if (!inbox.length) return closed ? null : new Uint8Array(0);
      const out = new Uint8Array(Math.min(room, queued));
      let at = 0;
      while (at < out.length) {
        const first = inbox[0];
        const n = Math.min(first.length, out.length - at);
        out.set(first.subarray(0, n), at);
        at += n;
        if (n === first.length) inbox.shift();
        else inbox[0] = first.subarray(n);
      }
      queued -= out.length;
      return out;
    },
    // False when it wakes at once (bytes or the close are there).
    wait(ms, wakeUp) {
      waker = wakeUp;
      if (inbox.length || closed) {
        setTimeout(wake, 0);
        return false;
      }
      timer = setTimeout(wake, ms);
      return true;
    },
    end() {
      const close = () => (dc.bufferedAmount && dc.readyState === 'open' ? setTimeout(close, 50) : dc.close());
      close();
    },
    closed: () => closed,
  };
}
// A spectator's channel the machine has ended.
const NONE = {
  write: () => -1,
  read: () => null,
  wait(ms, wakeUp) {
    setTimeout(wakeUp, 0);
    return false;
  },
  end() {},
};

// Channel 0 is the other player's; a host's spectators come as 1, 2, ...
export function channel(dc, role, events) {
  const links = [link(dc)];
  const coming = [];
  let waitingTimer = 0,
    running = false;
  let record = '',
    lastCall = performance.now(),
    keeping = 0;
  const hideWaiting = () => {
    clearTimeout(waitingTimer);
    waitingTimer = 0;
    events.waiting(false);
  };
  const on = (id) => links[id] || NONE;
  return {
    write(id, bytes) {
      lastCall = performance.now();
      return on(id).write(bytes);
    },
    read(id, room) {
      lastCall = performance.now();
      return on(id).read(room);
    },
    wait(id, ms, wakeUp) {
      lastCall = performance.now();
      // The machine stands still for the other side's keys: said once it is long enough to see.
      if (on(id).wait(ms, wakeUp) && id === 0 && running && !waitingTimer)
        waitingTimer = setTimeout(() => events.waiting(true), WAITING_SAID_MS);
    },
    end(id) {
      on(id).end();
      if (id) links[id] = null;
    },
    // A spectator's channel, open: the machine takes it at its next wake-up.
    watch(watcherChannel) {
      links.push(link(watcherChannel));
      coming.push(links.length - 1);
    },
    watcher() {
      return coming.shift() || 0;
    },
    say(text) {
      console.log(text);
      events.said(text);
    },
    // The machine runs on (the paced core waits for the wall clock).
    paced() {
      running = true;
      if (waitingTimer) hideWaiting();
    },
    record(text) {
      record += text;
    },
    // The machine runs the game; while it calls nothing of the channel's
    // (paused), the page keeps the two sides hearing from each other.
    playing(keepAlive) {
      clearInterval(keeping);
      keeping = setInterval(() => {
        if (!links[0].closed() && performance.now() - lastCall > KEEP_ALIVE_MS) keepAlive();
      }, KEEP_ALIVE_MS);
    },
    exit(status) {
      clearInterval(keeping);
      hideWaiting();
      running = false;
      events.ended(status, record);
    },
    role,
  };
}

// ---- the connection
function gathered(pc) {
  return new Promise((resolve) => {
    if (pc.iceGatheringState === 'complete') return resolve();
    const done = () => {
      if (pc.iceGatheringState === 'complete') resolve();
    };
    pc.addEventListener('icegatheringstatechange', done);
    setTimeout(resolve, GATHER_MS);
  });
}
function opened(dc) {
  return new Promise((resolve, reject) => {
    if (dc.readyState === 'open') return resolve(dc);
    dc.addEventListener('open', () => resolve(dc), { once: true });
    dc.addEventListener('close', () => reject(new Error(W().tr('the connection closed'))), { once: true });
  });
}
function peer() {
  return new RTCPeerConnection({ iceServers: iceServers(settings().ice) });
}

// ---- the panel
let session = null; // { pc, role, about, ... } of the game being made
function status(text, bad) {
  $('net-status').textContent = text || '';
  $('net-status').classList.toggle('warn', !!bad);
}
function ours(q) {
  return { q, lang: $('lang').value, clock: $('clock').value, v: 1 };
}
function linkFor(packed) {
  return location.origin + location.pathname + '#play=' + packed;
}
async function qr(canvas, text) {
  const load = (src) =>
    new Promise((resolve, reject) => {
      if (document.querySelector('script[src="' + src + '"]')) return resolve();
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = reject;
      document.head.appendChild(s);
    });
  try {
    await load('qrcode.js');
    page.qr().show(canvas, document.createElement('p'), text);
  } catch (e) {
    canvas.hidden = true;
  }
}
function showPanel(which) {
  $('net').hidden = false;
  $('start').hidden = true;
  for (const id of ['net-choose', 'net-offer', 'net-reply']) $(id).hidden = id !== which;
  page.fit();
}
export function closePanel() {
  $('net').hidden = true;
  if (!page.running()) $('start').hidden = false;
  if (session && !session.playing) session.pc.close();
  session = null;
  status('');
}
async function relayed() {
  try {
    const r = await fetch('play/AAAAAA', { cache: 'no-store' });
    return r.status === 404 && /json/.test(r.headers.get('Content-Type') || '');
  } catch (e) {
    return false;
  }
}
export async function openPanel() {
  showPanel('net-choose');
  const s = settings();
  $('net-delay').value = String(s.delay || '');
  $('net-ice').value = s.ice;
  const relay = await relayed();
  $('net-room').hidden = !relay;
  $('net-join').hidden = !relay;
}

// The machine's lines and its end, on the page.
function gameEvents(role) {
  const other = { host: 'player 2', guest: 'player 1', watch: 'the host' }[role];
  return {
    waiting(on) {
      const w = $('net-waiting');
      // A spectator runs behind the game by design: its waits are no news.
      if (role === 'watch') on = false;
      w.textContent = !on ? '' : role === 'host' ? W().tr('waiting for player 2') : W().tr('waiting for player 1');
      w.hidden = !on;
    },
    said(text) {
      // The machine's word that it waits is the one over the picture; the
      // line keeps what it said before (the delay).
      if (text === 'zoq: ' + W().trf('waiting for %s', W().tr(other))) return;
      $('net-line').hidden = false;
      $('net-said').textContent = text.replace(/^zoq: /, '');
    },
    ended(status, record) {
      const a = $('net-record');
      if (record) {
        if (a.href) URL.revokeObjectURL(a.href);
        a.href = URL.createObjectURL(new Blob([record], { type: 'text/plain' }));
        a.hidden = false;
      }
      document.body.dataset.netEnded = String(status);
      $('net-watch').hidden = true;
      closeWatch();
      const game = session;
      if (game)
        setTimeout(() => {
          for (const pc of game.watchers) pc.close();
          if (session === game) session.pc.close();
        }, 1000);
    },
  };
}
async function play(role, q, dc) {
  const bytes = await page.bundled(q);
  session.playing = true;
  $('net').hidden = true;
  $('net-record').hidden = true;
  delete document.body.dataset.netEnded;
  const events = gameEvents(role);
  events.said(
    {
      host: W().tr('connected: you play player 1'),
      guest: W().tr('connected: you play player 2'),
      watch: W().tr('connected: you watch the game'),
    }[role],
  );
  session.channel = channel(dc, role, events);
  $('net-watch').hidden = role !== 'host';
  document.body.dataset.netRole = role;
  // A game of one page's own left on these questions is not offered over the other's.
  page.start(q, bytes, null, true, { role, delay: settings().delay, channel: session.channel });
}

// Player 1: the offer, then the answer by hand or through the relay.
async function invite(byRoom) {
  const q = $('net-quiz').value;
  if (!BUNDLED.includes(q)) return;
  if (session) session.pc.close();
  const pc = peer();
  const dc = pc.createDataChannel('zoq', { ordered: true });
  session = { pc, role: 'host', about: ours(q), watchers: [] };
  status(W().tr('making the invite…'));
  await pc.setLocalDescription(await pc.createOffer());
  await gathered(pc);
  const packed = await pack({ ...session.about, sdp: pc.localDescription.sdp });
  showPanel('net-offer');
  $('net-link').value = linkFor(packed);
  $('net-code-line').hidden = true;
  qr($('net-qr'), $('net-link').value);
  status(W().tr('waiting for player 2'));
  const mine = session;
  if (byRoom) {
    const r = await fetch('play', { method: 'POST', body: packed });
    const got = await r.json().catch(() => ({}));
    if (!r.ok) return status(got.error || r.statusText, true);
    $('net-code').textContent = got.code;
    $('net-code-line').hidden = false;
    document.body.dataset.netCode = got.code;
    (async () => {
      while (session === mine && !mine.answered) {
        await new Promise((resolve) => setTimeout(resolve, ANSWER_POLL_MS));
        const a = await fetch('play/' + got.code + '/answer?key=' + encodeURIComponent(got.key), { cache: 'no-store' })
          .then((x) => x.json())
          .catch(() => ({}));
        if (a.error) return status(a.error, true);
        if (a.answer && session === mine) return answered(a.answer);
      }
    })();
  }
  opened(dc).then(
    () => play('host', q, dc),
    (e) => session === mine && status(e.message, true),
  );
}
async function answered(text) {
  const mine = session;
  if (!mine || mine.answered) return;
  let got;
  try {
    got = await unpack(text.trim());
  } catch (e) {
    return status(e.message, true);
  }
  const d = differences(mine.about, got);
  if (d) return status(W().trf("player 2's game differs: %s", d), true);
  mine.answered = true;
  status(W().tr('connecting…'));
  try {
    await mine.pc.setRemoteDescription({ type: 'answer', sdp: got.sdp });
  } catch (e) {
    mine.answered = false;
    status(W().trf('the answer code does not fit this invite: %s', e.message), true);
  }
}

// Player 2, or a spectator by a watch link: the offer from the link or the
// relay; the answer back.
async function join(offerText, room, role = 'guest') {
  let got;
  try {
    got = await unpack(offerText);
  } catch (e) {
    showPanel('net-choose');
    return status(e.message, true);
  }
  if (!BUNDLED.includes(got.q)) {
    showPanel('net-choose');
    return status(W().tr('this is no code of a game'), true);
  }
  // The game is player 1's: its language and clock.
  for (const [id, v] of [
    ['lang', got.lang],
    ['clock', got.clock],
  ])
    if ([...$(id).options].some((o) => o.value === v)) $(id).value = v;
  if (session) session.pc.close();
  const pc = peer();
  session = { pc, role, about: ours(got.q), watchers: [] };
  const mine = session;
  const dc = new Promise((resolve) => pc.addEventListener('datachannel', (e) => resolve(e.channel), { once: true }));
  status(W().tr('making the answer…'));
  await pc.setRemoteDescription({ type: 'offer', sdp: got.sdp });
  await pc.setLocalDescription(await pc.createAnswer());
  await gathered(pc);
  const packed = await pack({ ...mine.about, sdp: pc.localDescription.sdp });
  if (room) {
    const r = await fetch('play/' + room + '/answer', { method: 'POST', body: packed });
    const said = await r.json().catch(() => ({}));
    if (!r.ok) {
      showPanel('net-choose');
      return status(said.error || r.statusText, true);
    }
    showPanel('net-reply');
    $('net-reply-how').hidden = true;
    status(W().tr('connecting…'));
  } else {
    showPanel('net-reply');
    $('net-reply-how').hidden = false;
    $('net-reply-code').value = packed;
    qr($('net-reply-qr'), packed);
    status(W().tr('waiting for player 1'));
  }
  opened(await dc).then(
    (channelOpen) => session === mine && play(role, got.q, channelOpen),
    (e) => session === mine && status(e.message, true),
  );
}
async function joinRoom() {
  const code = $('net-join-code').value.trim().toUpperCase();
  if (!/^[A-Z0-9]{6}$/.test(code)) return status(W().tr('a game code is six letters and digits'), true);
  const r = await fetch('play/' + code, { cache: 'no-store' });
  const got = await r.json().catch(() => ({}));
  if (!r.ok) return status(got.error || r.statusText, true);
  join(got.offer, code);
}

// ---- spectators: player 1's page makes a watch link while the game is on;
// the watching page answers as player 2's did, and the host's machine
// takes its channel as a spectator's.
let watching = null; // { pc } of the watch link being made
function watchStatus(text, bad) {
  $('net-watch-status').textContent = text || '';
  $('net-watch-status').classList.toggle('warn', !!bad);
}
function closeWatch() {
  $('net-watch-box').hidden = true;
  if (watching && !watching.opened) watching.pc.close();
  watching = null;
  watchStatus('');
}
async function watchInvite() {
  const game = session;
  if (!game || !game.channel || game.role !== 'host') return;
  closeWatch();
  const pc = peer();
  const dc = pc.createDataChannel('zoq', { ordered: true });
  const mine = (watching = { pc });
  $('net-watch-box').hidden = false;
  $('net-watch-link').value = '';
  $('net-watch-answer').value = '';
  watchStatus(W().tr('making the invite…'));
  await pc.setLocalDescription(await pc.createOffer());
  await gathered(pc);
  const packed = await pack({ ...game.about, sdp: pc.localDescription.sdp });
  if (watching !== mine) return;
  $('net-watch-link').value = location.origin + location.pathname + '#watch=' + packed;
  watchStatus('');
  opened(dc).then(
    () => {
      if (session !== game || !game.channel) return pc.close();
      mine.opened = true;
      game.watchers.push(pc);
      game.channel.watch(dc);
      if (watching === mine) closeWatch();
    },
    (e) => watching === mine && watchStatus(e.message, true),
  );
}
async function watchAnswered(text) {
  const mine = watching;
  if (!mine || mine.answered) return;
  let got;
  try {
    got = await unpack(text.trim());
  } catch (e) {
    return watchStatus(e.message, true);
  }
  const d = differences(session.about, got);
  if (d) return watchStatus(W().trf("the watching device's game differs: %s", d), true);
  mine.answered = true;
  watchStatus(W().tr('connecting…'));
  try {
    await mine.pc.setRemoteDescription({ type: 'answer', sdp: got.sdp });
  } catch (e) {
    mine.answered = false;
    watchStatus(W().trf('the answer code does not fit this invite: %s', e.message), true);
  }
}

function copy(id, tell = status) {
  const field = $(id);
  field.select();
  if (navigator.clipboard) navigator.clipboard.writeText(field.value).catch(() => document.execCommand('copy'));
  else document.execCommand('copy');
  tell(W().tr('copied'));
}

// What went wrong making a connection (a setting the browser refuses, a
// server gone) is said on the panel.
const said =
  (f, tell = status) =>
  (...args) =>
    f(...args).catch((e) => tell(e.message, true));

function wire() {
  $('net-open').addEventListener('click', openPanel);
  $('net-close').addEventListener('click', closePanel);
  $('net-invite').addEventListener(
    'click',
    said(() => invite(false)),
  );
  $('net-room').addEventListener(
    'click',
    said(() => invite(true)),
  );
  $('net-connect').addEventListener(
    'click',
    said(() => answered($('net-answer').value)),
  );
  $('net-join-go').addEventListener('click', said(joinRoom));
  $('net-copy').addEventListener('click', () => copy('net-link'));
  $('net-reply-copy').addEventListener('click', () => copy('net-reply-code'));
  $('net-watch').addEventListener('click', said(watchInvite, watchStatus));
  $('net-watch-connect').addEventListener(
    'click',
    said(() => watchAnswered($('net-watch-answer').value), watchStatus),
  );
  $('net-watch-copy').addEventListener('click', () => copy('net-watch-link', watchStatus));
  $('net-watch-close').addEventListener('click', closeWatch);
  $('net-delay').addEventListener('change', () => keep({ ...settings(), delay: Number($('net-delay').value) || 0 }));
  $('net-ice').addEventListener('change', () => keep({ ...settings(), ice: $('net-ice').value.trim() }));
  const fromLink = () => {
    const fragment = new URLSearchParams(location.hash.slice(1));
    const role = fragment.has('play') ? 'guest' : fragment.has('watch') ? 'watch' : '';
    if (!role) return;
    const offer = fragment.get(role === 'guest' ? 'play' : 'watch');
    // The invite is used once: a reload does not answer it again.
    history.replaceState(history.state, '', location.pathname + location.search);
    showPanel('net-reply');
    $('net-reply-how').hidden = true;
    said(join)(offer, null, role);
  };
  addEventListener('hashchange', fromLink);
  fromLink();
}
wire();
