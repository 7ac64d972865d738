// The keys on the screen and the text view's choices: each button holds its
// key while a finger or the pointer does. Shown on a touch screen or with
// touch=1 in the address.

import audio from './audio.js';
import './companion.js'; // the text view's buttons take their codes first
import { queueKey } from './input.js';

for (const b of document.querySelectorAll('#touch button, #companion button')) {
  const code = b.dataset.code;
  const up = (e) => {
    e.preventDefault();
    if (b.classList.contains('held')) queueKey(code, false);
    b.classList.remove('held');
  };
  b.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    audio.start();
    b.setPointerCapture(e.pointerId);
    b.classList.add('held');
    queueKey(code, true);
  });
  b.addEventListener('pointerup', up);
  b.addEventListener('pointercancel', up);
  b.addEventListener('contextmenu', (e) => e.preventDefault());
}
if (matchMedia('(pointer: coarse)').matches || new URLSearchParams(location.search).get('touch') === '1') {
  document.getElementById('touch').hidden = false;
}
