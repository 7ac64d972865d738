// The one classic script of the page, read in <head> before anything is
// shown: a link that starts a game never shows the first view meanwhile;
// and a page opened from a file, where the browser loads no module, says
// what to do instead of nothing.
'use strict';

(function () {
  const root = document.documentElement;
  // Until the page shows a panel or starts a run (layout.js: loading()).
  if (new URLSearchParams(location.search).has('q') || /^#(.*&)?quiz=/.test(location.hash)) {
    root.classList.add('starting');
  }
  if (location.protocol !== 'file:') return;

  // words.js's choice of language, from the table words-data.js (a classic
  // script too) holds.
  function tr(english) {
    const ja = (window.zoqWords && window.zoqWords.ja) || {};
    const list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
    return /^ja\b/i.test(list[0] || '') && Object.hasOwn(ja, english) ? ja[english] : english;
  }
  document.addEventListener('DOMContentLoaded', () => {
    root.classList.remove('starting');
    const problem = document.getElementById('problem');
    problem.textContent = tr(
      'This page cannot run opened as a file (file://): the browser does not let it\n' +
        'read its own machine and data. It must be served: scripts/web.sh builds the\n' +
        'page and serves it on http://127.0.0.1:8098/, and any static web server can\n' +
        'serve the folder build-web/site.',
    );
    problem.hidden = false;
  });
})();
