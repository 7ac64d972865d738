// The answer clock in words for screen readers. The game shows the time
// left as a bar whose blocks change colour, which the text mirror cannot
// carry; a polite live region says it at a few moments instead of every
// second.

const SAID_AT = [10, 5, 3];
const WORDS = {
  ja: (s) => '残り' + s + '秒',
  en: (s) => s + (s === 1 ? ' second' : ' seconds') + ' left',
};
let last = -1;

// secondsLeft: the clock's seconds, -1 when no clock shows; lang: ja or en.
function show(secondsLeft, lang) {
  const region = document.getElementById('time-left');
  if (secondsLeft === last) return;
  last = secondsLeft;
  if (secondsLeft < 0) region.textContent = '';
  else if (SAID_AT.includes(secondsLeft)) region.textContent = (WORDS[lang] || WORDS.en)(secondsLeft);
}

export default { show };
