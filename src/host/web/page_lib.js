// The page host's calls into the page (web/zoq.js hands its side in as
// Module.zoqHost). The wait is the one call that unwinds the program.
mergeInto(LibraryManager.library, {
  zoq_web_now_ms: function () {
    return performance.now();
  },
  zoq_web_wait__deps: ['$Asyncify'],
  zoq_web_wait: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.zoqHost.wait(ms, wakeUp);
    });
  },
  zoq_web_present: function (ptr, bytes) {
    Module.zoqHost.present(HEAPU8.subarray(ptr, ptr + bytes));
  },
  zoq_web_text: function (ptr) {
    Module.zoqHost.text(UTF8ToString(ptr));
  },
  zoq_web_beep: function (atMs, on, hz) {
    Module.zoqHost.beep(atMs, on, hz);
  },
  zoq_web_next_key: function () {
    return Module.zoqHost.nextKey();
  },
  zoq_web_snap: function (name, text, ptr, bytes) {
    Module.zoqHost.snap(UTF8ToString(name), UTF8ToString(text), HEAPU8.slice(ptr, ptr + bytes));
  },
  zoq_web_exit: function (status) {
    Module.zoqHost.exit(status);
  },
});
