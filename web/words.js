// The page's words that its scripts write (the HTML holds its own): in one
// place, for the languages to come.
'use strict';

window.zoqWords = {
  leftUnfinished: (name) => name + ' was left in the middle of a game.',
  askLanguage: 'Start the program again in the new language? The game so far ends.',
};
