// The page host's side in the page (Module.zoqHost, page_lib.js): the
// machine's waits on timers, woken early by input it takes; its frames to
// the layout's frame, its text to the mirror and the text view, its beeper
// to WebAudio, its record to record.js; the whole font when it needs it.

import audio from './audio.js';
import zoqCompanion from './companion.js';
import { attach, nextEvent, waiting } from './input.js';
import zoqLayout from './layout.js';
import zoqLoad from './load.js';
import zoqSendResult from './send-result.js';
import zoqTimeLeft from './time-left.js';

const $ = (id) => document.getElementById(id);

// The program draws on the frame; the layout shows it on the canvas.
export const ctx2d = zoqLayout.frame.getContext('2d', { alpha: false });
const image = ctx2d.createImageData(640, 400);

// The whole font, asked for after the first frame or when the machine
// needs a glyph its start lacks, whichever comes first; asked again on a
// later need when it failed.
let wholeFont = null;
function fetchWholeFont() {
  if (!wholeFont) {
    wholeFont = zoqLoad.fetchBytes('data/font.zqf');
    wholeFont.catch(() => {
      wholeFont = null;
    });
  }
  return wholeFont;
}

// One run's host. rec: the run's record (record.js), or null; bytes: its
// question file's; snaps: where a script's snap lines go; exited(status):
// the program has ended; channel: a network game's way to the other
// player (netplay.js), or null.
export function pageHost({ rec, bytes, snaps, exited, channel }) {
  let timer = 0,
    wake = null,
    takesInput = false;
  const resume = () => {
    if (!wake) return;
    const w = wake;
    wake = null;
    clearTimeout(timer);
    w(waiting() ? 1 : 0);
  };
  const host = {
    stopped: false,
    net: channel,
    fs: null, // the instance's file system, once it has one
    // A run replaced by another never wakes again.
    stop() {
      host.stopped = true;
      clearTimeout(timer);
      wake = null;
      audio.silence();
      zoqTimeLeft.show(-1);
      zoqCompanion.timeLeft(-1);
    },
    wait(ms, input, wakeUp) {
      if (host.stopped) return;
      if (channel) channel.paced(); // the machine runs
      wake = wakeUp;
      takesInput = input;
      if (input && waiting()) setTimeout(resume, 0);
      else timer = setTimeout(resume, ms);
    },
    input() {
      if (wake && takesInput) resume();
    },
    fontWait(wakeUp) {
      fetchWholeFont().then(
        (font) => {
          if (host.stopped) return;
          host.fs.writeFile('/data/font.zqf', font);
          wakeUp(1);
        },
        () => {
          if (!host.stopped) wakeUp(0);
        },
      );
    },
    show() {},
    present(rgba) {
      if (host.stopped) return;
      if (!host.drawn) zoqLayout.loading(null);
      host.drawn = true;
      image.data.set(rgba);
      ctx2d.putImageData(image, 0, 0);
      zoqLayout.paint();
      if (!performance.getEntriesByName('zoq-first-frame').length) performance.mark('zoq-first-frame');
      fetchWholeFont();
    },
    text(t) {
      if (host.stopped) return;
      $('screen').textContent = t;
      if (rec) zoqSendResult.screen(t, rec, bytes);
      zoqCompanion.text(t);
    },
    timeLeft(secondsLeft) {
      if (host.stopped) return;
      zoqTimeLeft.show(secondsLeft, $('lang').value);
      zoqCompanion.timeLeft(secondsLeft);
    },
    screenTable(t) {
      if (!host.stopped) zoqCompanion.table(t);
    },
    beep: audio.beep,
    snap(snapName) {
      snaps[snapName] = {
        text: $('screen').textContent,
        canvas: ctx2d.getImageData(0, 0, 640, 400).data,
      };
    },
    nextEvent,
    record(t) {
      if (!host.stopped && rec) rec.append(t);
      if (!host.stopped && channel) channel.record(t);
    },
    clock(ms) {
      if (!host.stopped && rec) rec.setClock(ms);
    },
    exit(status) {
      attach(null);
      zoqSendResult.hide();
      zoqCompanion.ended();
      if (rec) rec.ended(status);
      exited(status);
      if (channel) channel.exit(status);
    },
  };
  return host;
}
