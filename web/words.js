// zoq's own words on the page and in the studio, in English or Japanese:
// the catalogue of the window and the tools (po/ja.po, by its English, as
// words-data.js), so both say the same words for the same thing.
//   zoqWords.tr(english)           its words in the chosen language
//   zoqWords.trf(english, ...args) tr() of a format whose %s (or %N$s) take
//                                  ARGS in turn; %% is a percent sign
//   zoqWords.lang                  'ja' or 'en'
//   zoqWords.choose(lang)          the language from now on: the page's own
//                                  text is translated again and 'change'
//                                  fires, for what the scripts wrote
//   zoqWords.apply(root)           translates ROOT's text and labels (the
//                                  page's at start)
//   zoqWords.match(english, text)  the values of english's conversions (as
//                                  the words stand) in the first line of
//                                  TEXT that its words make, or null: a
//                                  tool's output read back
//   zoqWords.fileErrors ...        the page's scripts' words, by name (below)
// The page's and the studio's HTML is English: every text node, aria-label,
// title and placeholder is looked up as it stands, whitespace folded
// (po/html_words.py collects the same for the catalogue).

// words-data.js, the catalogue's table, is a classic script the pages load
// first: the notice of a page opened as a file (boot.js) reads it too.
const JA = (window.zoqWords && window.zoqWords.ja) || {};
const ATTRS = ['aria-label', 'title', 'placeholder', 'alt'];
const SKIP = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEXTAREA', 'PRE', 'CANVAS', 'CODE']);

// ja* first among the browser's languages: Japanese, else English.
function fromBrowser() {
  const list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
  return /^ja\b/i.test(list[0] || '') ? 'ja' : 'en';
}
let lang = fromBrowser();

function tr(english) {
  return lang === 'ja' && Object.hasOwn(JA, english) ? JA[english] : english;
}
function trf(english, ...args) {
  let next = 0;
  return tr(english).replace(/%(?:(\d+)\$)?([sd%])/g, (m, n, c) => {
    if (c === '%') return '%';
    const v = n ? args[Number(n) - 1] : args[next++];
    return v === undefined ? '' : String(v);
  });
}

// The English each text node and label stands for, and what was written
// there: a script's text since, in either language, is looked up anew.
const texts = new WeakMap();
const labels = new WeakMap();
const fold = (s) => s.replace(/\s+/g, ' ').trim();
let englishBy = null;
function englishOf(text) {
  if (Object.hasOwn(JA, text)) return text;
  if (!englishBy) englishBy = new Map(Object.entries(JA).map(([en, ja]) => [ja, en]));
  return englishBy.get(text) || text;
}
function reword(kept, now) {
  if (!kept || kept.written !== now) {
    const [, before, after] = /^(\s*)[\s\S]*?(\s*)$/.exec(now);
    kept = { english: englishOf(fold(now)), before, after, original: now };
  }
  const words = tr(kept.english);
  kept.written = !kept.english || words === fold(kept.original) ? kept.original : kept.before + words + kept.after;
  return kept;
}
function applyText(node) {
  const kept = reword(texts.get(node), node.data);
  texts.set(node, kept);
  if (node.data !== kept.written) node.data = kept.written;
}
function applyLabels(el) {
  if (!labels.has(el)) labels.set(el, {});
  const all = labels.get(el);
  for (const a of ATTRS) {
    if (!el.hasAttribute(a)) continue;
    all[a] = reword(all[a], el.getAttribute(a));
    if (el.getAttribute(a) !== all[a].written) el.setAttribute(a, all[a].written);
  }
}
function apply(root) {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
    // A script's or the author's text is not looked up, its labels are.
    acceptNode(n) {
      if (n.nodeType !== Node.ELEMENT_NODE || !SKIP.has(n.nodeName)) return NodeFilter.FILTER_ACCEPT;
      applyLabels(n);
      return NodeFilter.FILTER_REJECT;
    },
  });
  for (let n = walker.currentNode; n; n = walker.nextNode()) {
    if (n.nodeType === Node.TEXT_NODE) {
      applyText(n);
      continue;
    }
    applyLabels(n);
    // Host text marked English says which it is now; the program's own
    // elements carry no lang of their own.
    if (n !== document.documentElement && (n.getAttribute('lang') === 'en' || n.dataset.wordsLang)) {
      n.dataset.wordsLang = '1';
      n.setAttribute('lang', lang);
    }
  }
}

function match(english, text) {
  const escaped = tr(english).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const re = new RegExp(escaped.replace(/%(\d+)\\\$[sd]|%[sd]/g, '(\\S+)').replace(/%%/g, '%'));
  for (const line of text.split('\n')) {
    const m = re.exec(line);
    if (m) return m.slice(1);
  }
  return null;
}

const events = new EventTarget();
function choose(given) {
  const next = given === 'ja' || given === 'en' ? given : fromBrowser();
  if (next === lang && api.applied) return;
  lang = next;
  api.lang = lang;
  if (document.title) document.title = tr(api.title || (api.title = document.title));
  apply(document.body || document.documentElement);
  api.applied = true;
  events.dispatchEvent(new CustomEvent('change', { detail: { lang } }));
}

const api = {
  ja: JA,
  lang,
  applied: false,
  tr,
  trf,
  apply,
  match,
  choose,
  fromBrowser,
  addEventListener: events.addEventListener.bind(events),
  removeEventListener: events.removeEventListener.bind(events),
};
// The words the page's scripts write, in one place.
Object.defineProperties(
  api,
  Object.getOwnPropertyDescriptors({
    leftUnfinished: (name) => trf('%s was left in the middle of a game.', name),
    // zoq-check's verdict on a file: the dialog's title and its button.
    get fileErrors() {
      return tr('This file has errors');
    },
    get fileUnreadable() {
      return tr('This file cannot be read');
    },
    get linkErrors() {
      return tr('This quiz from a link has errors');
    },
    get linkUnreadable() {
      return tr('This quiz from a link cannot be read');
    },
    get playAnyway() {
      return tr('Play it anyway');
    },
    get play() {
      return tr('Play');
    },
    questions: (n) => (n === 1 ? tr('1 question') : trf('%s questions', n)),
    firstQuestion: (q) => trf('The first question: %s', q),
    get askLanguage() {
      return tr('Start the program again in the new language? The game so far ends.');
    },
    get askNewQuiz() {
      return tr('Open the quiz of the new link? The game so far ends.');
    },
  }),
);
export default api;
