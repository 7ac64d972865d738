// The screenshot button: the canvas as a PNG, named as the window's F12
// names its file (zoq-YYYYMMDD-HHMMSS.png, local time; -2, -3… for more
// within one second).
'use strict';

(function () {
  let last = '', count = 0;
  function name(t) {
    const two = (v) => String(v).padStart(2, '0');
    const stamp = 'zoq-' + String(t.getFullYear()).padStart(4, '0') + two(t.getMonth() + 1) +
      two(t.getDate()) + '-' + two(t.getHours()) + two(t.getMinutes()) + two(t.getSeconds());
    count = stamp === last ? count + 1 : 1;
    last = stamp;
    return stamp + (count > 1 ? '-' + count : '') + '.png';
  }

  function save() {
    const file = name(new Date());
    document.getElementById('canvas').toBlob((png) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(png);
      a.download = file;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }

  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('screenshot').addEventListener('click', save);
  });
})();
