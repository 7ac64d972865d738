// The page host's calls into the page (web/zoq.js hands its side in as
// Module.zoqHost). The waits are the calls that unwind the program.
mergeInto(LibraryManager.library, {
  zoq_web_now_ms: function () {
    return performance.now();
  },
  zoq_web_wait__deps: ['$Asyncify'],
  zoq_web_wait: function (ms, input) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.zoqHost.wait(ms, input, wakeUp);
    });
  },
  zoq_web_font_wait__deps: ['$Asyncify'],
  zoq_web_font_wait: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.zoqHost.fontWait(wakeUp);
    });
  },
  zoq_web_show: function () {
    Module.zoqHost.show();
  },
  zoq_web_present: function (ptr, bytes) {
    Module.zoqHost.present(HEAPU8.subarray(ptr, ptr + bytes));
  },
  zoq_web_next_event: function (codePtr, size) {
    var e = Module.zoqHost.nextEvent();
    if (!e) return -1;
    stringToUTF8(e.code || '', codePtr, size);
    return e.kind;
  },
  zoq_web_text: function (ptr) {
    Module.zoqHost.text(UTF8ToString(ptr));
  },
  zoq_web_time_left: function (secondsLeft) {
    Module.zoqHost.timeLeft(secondsLeft);
  },
  zoq_web_beep: function (atMs, on, hz) {
    Module.zoqHost.beep(atMs, on, hz);
  },
  zoq_web_snap: function (name, ptr, bytes) {
    Module.zoqHost.snap(UTF8ToString(name), HEAPU8.slice(ptr, ptr + bytes));
  },
  zoq_web_exit: function (status) {
    Module.zoqHost.exit(status);
  },
  zoq_web_record: function (ptr) {
    if (Module.zoqHost.record) Module.zoqHost.record(UTF8ToString(ptr));
  },
  zoq_web_screen_table: function (ptr) {
    if (Module.zoqHost.screenTable) Module.zoqHost.screenTable(JSON.parse(UTF8ToString(ptr)));
  },
  zoq_web_clock: function (ms) {
    if (Module.zoqHost.clock) Module.zoqHost.clock(ms);
  },
  // A network game's data channels (Module.zoqHost.net, web/netplay.js; 0
  // the other player's, others spectators'): bytes out whole or not at
  // all, bytes in as they came, -1 once closed.
  zoq_web_net_write: function (id, ptr, bytes) {
    return Module.zoqHost.net.write(id, HEAPU8.slice(ptr, ptr + bytes));
  },
  zoq_web_net_read: function (id, ptr, room) {
    var got = Module.zoqHost.net.read(id, room);
    if (got === null) return -1;
    HEAPU8.set(got, ptr);
    return got.length;
  },
  zoq_web_net_wait__deps: ['$Asyncify'],
  zoq_web_net_wait: function (id, ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.zoqHost.net.wait(id, ms, wakeUp);
    });
  },
  zoq_web_net_end: function (id) {
    Module.zoqHost.net.end(id);
  },
  zoq_web_net_watcher: function () {
    return Module.zoqHost.net.watcher();
  },
  zoq_web_net_say: function (ptr) {
    Module.zoqHost.net.say(UTF8ToString(ptr));
  },
  zoq_web_net_playing: function () {
    Module.zoqHost.net.playing(function () {
      Module.ccall('zoq_page_net_keep_alive', null, [], []);
    });
  },
});
