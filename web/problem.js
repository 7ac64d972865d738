// What went wrong, said on the page with what to do about it: a page opened
// from a file, a start= or script= of the address the program refused.
'use strict';

(function () {
  const FROM_FILE = 'This page cannot run opened as a file (file://): the browser does not let it\n' +
    'read its own machine and data. It must be served: scripts/web.sh builds the\n' +
    'page and serves it on http://127.0.0.1:8098/, and any static web server can\n' +
    'serve the folder build-web/site.';
  // The address's parameter behind each kind of message, and its remedy.
  const ADVICE = [
    [/--start-time/, 'start= in the address is the time of day at power-on, in seconds since 1970\n' +
      '(start=1000000, say): correct it, or leave it out for the clock\'s time.'],
    [/(^|\s)script[=:]/m, 'script= in the address names a key script on this site, in the headless\n' +
      'script language (see the README\'s web section): correct the address or the script.'],
  ];

  function advise(text) {
    if (!text) return text;
    if (location.protocol === 'file:') return text + '\n\n' + FROM_FILE;
    for (const [what, remedy] of ADVICE) {
      if (what.test(text)) return text + '\n\n' + remedy;
    }
    return text;
  }

  document.addEventListener('DOMContentLoaded', () => {
    if (location.protocol !== 'file:') return;
    const p = document.getElementById('problem');
    p.textContent = FROM_FILE;
    p.hidden = false;
  });

  window.zoqProblem = { advise, fromFile: location.protocol === 'file:' };
})();
