// The studio's imports: a spreadsheet (CSV, TSV, .xlsx, .ods) or a GIFT
// quiz through zoq-import's own code (zoq-import.wasm), its messages at
// the top of the editor with the first error focused; a question file as
// it is; a file that is no text refused before it touches the draft. And
// the draft out as GIFT, through the same code.
//   zoqImport.open(file, opened)  opened({bytes, said}): the question file
//                          (null when refused) and what zoq-import said;
//                          again for another sheet of a workbook, chosen
//                          over the messages
//   zoqImport.toGift(bytes) the GIFT of a question file's bytes, or null
import zoqStudio from './studio.js';
import { runTool } from './wasm-tool.js';
import zoqWords from './words.js';

const $ = (id) => document.getElementById(id);
const { tr, trf } = zoqWords;
const NAME = 'quiz.txt';
const GIFT = 'quiz.gift';
const TEXT = {
  noImporter: () => tr('zoq-import.js did not load'),
  notText: (name) =>
    trf(
      '%s is neither text nor a spreadsheet the studio reads (.csv, .tsv, .xlsx, ' +
        '.ods, GIFT): the draft is left as it was.',
      name,
    ),
  said: (name) => trf('zoq-import on %s', name),
};

let importer = null;
function load() {
  if (!importer) {
    importer = Promise.all([
      WebAssembly.compileStreaming(fetch('zoq-import.wasm')),
      new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = 'zoq-import.js';
        s.onload = resolve;
        s.onerror = () => reject(new Error(TEXT.noImporter()));
        document.head.appendChild(s);
      }),
    ]).then(([module]) => module);
  }
  return importer;
}
// zoq-import's command line on files of its own file system, in the
// studio's words: its exit status, what it said, and a file it wrote.
async function run(args, files, wrote) {
  // The tool's glue defines createZoqImport once loaded.
  const module = await load();
  const { status, out, M } = await runTool(createZoqImport, module, args, files);
  return { status, out, bytes: status === 0 && wrote ? M.FS.readFile(wrote) : null };
}

// The messages over the editor, an error's line focused and in view.
function report(name, out) {
  const lines = out.split('\n').filter((l) => l.trim());
  $('import-report').hidden = lines.length === 0;
  $('import-title').textContent = TEXT.said(name);
  const error = ': ' + tr('error') + ': ';
  let first = null;
  $('import-messages').replaceChildren(
    ...lines.map((line) => {
      const li = document.createElement('li');
      li.textContent = line;
      if (line.includes(error)) {
        li.className = 'error';
        li.tabIndex = -1;
        first = first || li;
      }
      return li;
    }),
  );
  if (first) {
    first.scrollIntoView({ block: 'nearest' });
    first.focus();
  }
}
$('import-close').addEventListener('click', () => {
  $('import-report').hidden = true;
});

function startsZip(b) {
  return b.length >= 4 && b[0] === 0x50 && b[1] === 0x4b && b[2] === 0x03 && b[3] === 0x04;
}
// Text: no NUL, and UTF-8 or Shift-JIS throughout.
function isText(b) {
  if (b.includes(0)) return false;
  for (const encoding of ['utf-8', 'shift_jis']) {
    try {
      new TextDecoder(encoding, { fatal: true }).decode(b);
      return true;
    } catch (e) {
      // the other one
    }
  }
  return false;
}
// A .txt is GIFT when it holds no record and has answers in braces.
function looksLikeGift(b) {
  const t = new TextDecoder().decode(b);
  return !/^\s*@:/m.test(t) && /\{\s*[=~]/.test(t);
}

// The workbook whose sheets the chooser lists.
let book = null;
async function open(file, opened, sheet = 0) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const zip = startsZip(bytes);
  $('import-sheet-label').hidden = true;
  if (!zip && !isText(bytes)) {
    const said = TEXT.notText(file.name);
    report(file.name, file.name + ': ' + tr('error') + ': ' + said);
    return opened({ bytes: null, said });
  }
  const csv = zip || /\.(csv|tsv)$/i.test(file.name);
  const gift = !csv && (/\.gift$/i.test(file.name) || looksLikeGift(bytes));
  if (!csv && !gift) {
    $('import-report').hidden = true;
    return opened({ bytes, said: '' });
  }
  // The messages name the file as its author named it; after "--", a
  // name like an option is a name.
  const given = String(file.name || '').replace(/[/\0]/g, '_');
  const fallback = gift ? 'quiz.gift' : /\.tsv$/i.test(file.name) ? 'sheet.tsv' : 'sheet.csv';
  const name = given && given !== '.' && given !== '..' && given !== NAME ? given : fallback;
  const args = [
    ...(/\.tsv$/i.test(file.name) && !zip ? ['--tsv'] : []),
    ...(gift ? ['--gift'] : []),
    ...(sheet ? ['--sheet', String(sheet)] : []),
  ];
  const r = await run([...args, '-o', NAME, '--', name], [[name, bytes]], NAME);
  report(file.name, r.out);
  const sheets = zip
    ? (await run(['--sheets', '--', name], [[name, bytes]], null)).out.split('\n').filter(Boolean)
    : [];
  if (sheets.length > 1) {
    book = { file, opened };
    $('import-sheet').replaceChildren(...sheets.map((n, i) => new Option(n, String(i + 1))));
    $('import-sheet').value = String(sheet || 1);
    $('import-sheet-label').hidden = false;
    $('import-report').hidden = false;
  }
  return opened({ bytes: r.bytes, said: r.out });
}
$('import-sheet').addEventListener('change', () => {
  if (book) open(book.file, book.opened, Number($('import-sheet').value));
});

async function toGift(bytes) {
  const r = await run(['--to-gift', '-o', GIFT, '--', NAME], [[NAME, bytes]], GIFT);
  if (r.out.trim() || !r.bytes) report(NAME, r.out);
  return r.bytes;
}
$('download-gift').addEventListener('click', async () => {
  const made = await toGift(zoqStudio.quiz().bytes);
  if (!made) return;
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([made], { type: 'text/plain' }));
  a.download = GIFT;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
});

export default { open, toGift };
