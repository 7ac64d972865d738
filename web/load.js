// What the page's first picture waits for, asked for as soon as the head is
// read: the machine compiles as it downloads, while its data, the font of
// the first screens and the question file of q= come in. zoq.js takes them
// from here; it asks for the whole font after the first frame.

const BUNDLED = ['sample-ja.txt', 'sample-en.txt', 'sample-mini.txt'];
const DATA = ['font-start.zqf', 'zoq.ep', 'zoq1.pc', 'zoq2.pc'];

async function fetchBytes(url, label = url) {
  const r = await fetch(url).catch((e) => {
    throw new Error(label + ': ' + e.message);
  });
  if (!r.ok) throw new Error((label + ': ' + r.status + ' ' + r.statusText).trim());
  return new Uint8Array(await r.arrayBuffer());
}
// Taken when wanted; a failure is the taker's to report.
function early(promise) {
  promise.catch(() => {});
  return promise;
}

const q = new URLSearchParams(location.search).get('q');
const first = {};
if (BUNDLED.includes(q)) first[q] = early(fetchBytes('data/' + q));
export default {
  BUNDLED,
  DATA,
  fetchBytes,
  // Data and the compiled machine, fetched once for every run.
  machine: early(WebAssembly.compileStreaming(fetch('zoq-machine.wasm'))),
  data: early(Promise.all(DATA.map((n) => fetchBytes('data/' + n)))),
  // A bundled file: the one q= names comes from the head's fetch once.
  bundled(name) {
    const got = first[name];
    delete first[name];
    return got || fetchBytes('data/' + name);
  },
};
