// A link as a QR code: the studio's play link, which a class scans from a
// projector, and a phone's result link, which its teacher may scan.
// qrcode-generator (npm, pinned, copied into the site by the build) makes
// the modules, drawn here on a canvas at whole pixels a module with the
// standard's quiet zone of four.
import zoqWords from './words.js';

const { trf } = zoqWords;
const TEXT = {
  scan: (n) => trf('Scan to play (%s characters).', n),
  tooLong: (n) => trf('The link is too long for a QR code (%s characters): share it as a link.', n),
};
const QUIET = 4;
const SIZE = 600; // canvas pixels a side at most: a projector's third

// scan: what the note says under the code, of the link's length.
function show(canvas, note, link, scan = TEXT.scan) {
  let code;
  try {
    code = qrcode(0, link.length > 1200 ? 'L' : 'M');
    code.addData(link, 'Byte');
    code.make();
  } catch (e) {
    canvas.hidden = true;
    note.textContent = TEXT.tooLong(link.length);
    return false;
  }
  const n = code.getModuleCount();
  const px = Math.max(2, Math.floor(SIZE / (n + 2 * QUIET)));
  canvas.width = canvas.height = (n + 2 * QUIET) * px;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = '#000';
  for (let r = 0; r < n; r++)
    for (let c = 0; c < n; c++) if (code.isDark(r, c)) ctx.fillRect((c + QUIET) * px, (r + QUIET) * px, px, px);
  canvas.hidden = false;
  canvas.dataset.link = link;
  note.textContent = scan(link.length);
  return true;
}
export default { show };
