// The page's words that its scripts write (the HTML holds its own): in one
// place, for the languages to come.
'use strict';

window.zoqWords = {
  leftUnfinished: (name) => name + ' was left in the middle of a game.',
  // zoq-check's verdict on a file: the dialog's title and its button.
  fileErrors: 'This file has errors',
  fileUnreadable: 'This file cannot be read',
  linkErrors: 'This quiz from a link has errors',
  linkUnreadable: 'This quiz from a link cannot be read',
  playAnyway: 'Play it anyway',
  play: 'Play',
  questions: (n) => (n === 1 ? '1 question' : n + ' questions'),
  firstQuestion: (q) => 'The first question: ' + q,
  askLanguage: 'Start the program again in the new language? The game so far ends.',
  askNewQuiz: 'Open the quiz of the new link? The game so far ends.',
};
