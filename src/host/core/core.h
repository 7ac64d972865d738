// The paced host core: what a live host (the SDL window, the web page) does
// besides putting pixels on a screen, samples in a speaker and reading its
// own events. It paces the machine's virtual clock to the wall clock, turns
// host keys into PC-98 keys (holding even the quickest tap long enough for
// the program to see it), renders and presents a frame only when the
// picture changed (blinking text included), and switches the machine off
// when the host is closed.
//
// A host implements PacedHost and calls run_paced(). The program runs on
// the calling thread; the core gets control back at each frame start and
// wake-up of the machine, and every PacedHost call comes from there. The
// only place the core blocks is PacedHost::wait_until: the window sleeps
// in it, a web page built with ASYNCIFY yields to the browser there.
//
// Timing, as the core drives it:
// - Until the program first draws, the machine runs unpaced: nothing can
//   be seen or pressed yet. At that frame the core calls show(); while the
//   frames stay all black (the program loading its pictures) the machine
//   still runs unpaced, and the clock follows the wall clock from the
//   first picture on.
// - While all is quiet the core presents each frame as the machine reaches
//   it and then waits until the next frame is due: about 56 waits a second,
//   the machine up to a frame behind the wall clock and each frame shown on
//   time. Once the screen has stood still for a second it waits four frames
//   at a time (a change then shows up to three frames late). An input
//   event ends the wait at once: the key reaches the machine then and the
//   machine runs on, so it is sensed and answered without waiting for the
//   wall clock. One key change a wait, so the program senses two keys in
//   the order they came.
// - While the beeper sounds, and for half a second after a note or a key,
//   it waits every millisecond of machine time and keeps the machine within
//   2 ms of the wall clock: a note's edges reach the host on time.
// - The machine never runs more than 2 ms ahead of the wall clock, and
//   after a stall it carries on from where it stands.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/core/input.h"
#include "host/core/keytable.h"
#include "host/core/pacer.h"
#include "host/runner/record.h"
#include "host/runner/runner.h"
#include "host/runner/script.h"
#include "host/runner/timeline.h"
#include "host/setup/options.h"
#include "pc98/machine.h"

namespace host {

struct Font;

struct PacedHost {
    virtual ~PacedHost() = default;

    // Before the program starts: the machine's timer clock, which the
    // beeper's divisors count.
    virtual void power_on(double /*beeper_clock_hz*/) {}
    // A monotonic wall clock in nanoseconds.
    virtual int64_t now_ns() = 0;
    // Returns once now_ns() >= deadline_ns. With input, it returns as soon
    // as an input event is waiting, too, and says so: true when next_event()
    // may have one (the core reads input only then, or once a millisecond
    // while it keeps close to the clock). Returning early for no reason is
    // fine, the core looks at the clock again. A wait of several
    // milliseconds may end up to a millisecond late (a timer of whole
    // milliseconds rounded up): the core waits that long only between
    // frames. The web page yields to the browser here.
    virtual bool wait_until(int64_t deadline_ns, bool input) = 0;
    // The program has drawn for the first time: make the screen visible.
    // Throw std::runtime_error when it cannot; the run ends with its message.
    // A run that ends before it draws (the usage message) never shows.
    virtual void show() = 0;
    // A frame: FRAME_W x FRAME_H pixels of 8-bit RGB (render_frame()). Only
    // when the picture changed, or after a redraw event.
    virtual void present(const std::vector<uint8_t>& rgb) = 0;
    // The next waiting input event; false when there is none. Never blocks.
    virtual bool next_event(InputEvent& e) = 0;
    // The beeper started or stopped at virtual time ns, or changed its
    // divisor. Pacing keeps virtual time within 2 ms of the wall clock
    // while it sounds.
    virtual void beeper(uint64_t /*ns*/, bool /*on*/, uint16_t /*divisor*/) {}
    // Once a frame, after presenting (an audio device closes after silence).
    virtual void idle(uint64_t /*virtual_ns*/) {}
    // Host keys the settings rebind, by HID usage: asked once the screen
    // shows (a host may need its keyboard to know them).
    virtual std::vector<std::pair<uint16_t, KeyList>> key_bindings() { return {}; }
    // The frame a screenshot event asked for.
    virtual void save_frame(const std::vector<uint8_t>& /*rgb*/) {}
    // With --event-log: a line ("first-frame WALL_NS", "first-picture
    // WALL_NS", "key-down USAGE WALL_NS") as the first frame and the first
    // that is not all black are presented and as each key reaches the machine, and "pause
    // VIRTUAL_NS WALL_NS" and "resume ..." around a pause, for the benchmarks and tests. No
    // newline.
    virtual void log(const std::string& /*line*/) {}
};

// A game's record as a live host keeps it (the window's state file, the
// page's storage).
struct RecordPlan {
    // A record to resume: replayed at machine speed from power-on, its
    // start-time and lang lines the run's, then the game goes on live.
    std::string resume;
    // Ask on the first screen whether to resume it (RETURN) or start afresh
    // (ESC); afresh, the machine starts again without it.
    bool ask = false;
    // The record's text as it is written; after a resume, only what follows it.
    std::function<void(std::string_view text)> sink;
    // The player chose to start afresh.
    std::function<void()> declined;
    // Set by run_paced: the program ended by itself, so the game is over.
    bool program_ended = false;
};

// What a live host adds to the one paced session besides its platform:
// the window gives a record plan, the page a record plan or a script, its
// own font and a link of its own that sees each frame.
class PacedLink;

struct PacedSession {
    // Keys recorded as they reach the machine, and a record to resume.
    RecordPlan* plan = nullptr;
    // A key script played against machine time (the page's script=): no
    // record is kept then, and when its steps are done the player goes on.
    std::optional<runner::Script> script;
    // Its snapshots, and how a failed step is told (default: standard error).
    std::function<bool(const pc98::Machine&, const std::string& name, std::string& error)> snap;
    std::function<void(const std::string& message)> report;
    // The host's own links: each frame reaches them before the core.
    std::vector<pc98::HostLink*> clients;
    // The host's font (nullptr: the options' font, loaded when the screen
    // first shows).
    const Font* font = nullptr;
    // Once the program has ended, with the machine as it was left.
    std::function<void(const pc98::Machine&)> finished;
    // Before the program starts, with the core in place: a network game
    // takes over the core's key timeline here (each client's wake-ups come
    // to it too). Its record is both sides' and must read the same on both:
    // a pause of one side's marks nothing in it.
    std::function<void(pc98::Machine&, PacedLink&)> plugged;
    // Once the program has ended or the host was closed (closed: true),
    // before the last screen.
    std::function<void(pc98::Machine&, bool closed)> ended;
};

// Runs the program paced by the host; returns the process exit status.
int run_paced(const Options& o, PacedHost& platform, PacedSession& session);
// With a plan, the keys are recorded as they reach the machine.
int run_paced(const Options& o, PacedHost& platform, RecordPlan* plan = nullptr);

// How the core decides, as numbers.
constexpr uint64_t TIGHT_STEP_NS = 1'000'000;    // wake-ups while the beeper sounds
constexpr int64_t TIGHT_SLACK_NS = 2'000'000;    // ... and how far behind it may fall
constexpr uint64_t TIGHT_AFTER_NS = 500'000'000; // ... and for this long after a note or a key
// After this long with nothing new on the screen, no key and no note, the
// core waits this much longer than a frame: some 14 wake-ups a second. Short
// enough for a screen that changes once a second (a question's clock bar)
// to stand still most of that second.
constexpr uint64_t STILL_AFTER_NS = 70'000'000;
constexpr uint64_t STILL_EXTRA_NS = 3 * pc98::FRAME_NS_MAX;
// A tap shorter than one polling pass of the menu (a few key tests of 1 ms
// each) could fall between two senses and be lost; the machine sees every
// key held at least this long.
constexpr uint64_t MIN_HOLD_NS = 30'000'000;
// Until the first frame that is not all black (the program loading its
// pictures behind a black screen), the machine runs unpaced, for at most
// this much machine time.
constexpr uint64_t UNPACED_BLACK_NS = 2'000'000'000;

// The core as the machine's host link; run_paced() makes one. Tests drive
// it with a machine and a host of their own.
class PacedLink final : public pc98::HostLink {
  public:
    // font: nullptr loads the options' font when the screen first shows.
    PacedLink(const Options& o, PacedHost& platform, const Font* font = nullptr);
    PacedLink(const PacedLink&) = delete;
    PacedLink& operator=(const PacedLink&) = delete;

    // Before the program runs. The core keeps its wake-ups in `slot` of the
    // machine's (a runner beside it keeps its own in slot 0).
    void start(pc98::Machine& m, pc98::WakeSlot slot = 1);
    // After the program: the exit frame, the last screen, presented if it
    // changed since the last frame (run_paced() does it).
    void finish(const pc98::Machine& m);

    void frame(pc98::Machine& m) override;
    void wake(pc98::Machine& m, pc98::WakeSet due) override;
    void beeper(pc98::Machine& m, uint64_t ns, bool on, uint16_t divisor) override;
    void error_output(std::string_view text) override;

    // Each key change the machine sees goes into r.
    void record(runner::Recorder* r) {
        recorder_ = r;
        keys_.recorder = r;
    }
    // Whether a pause marks the clock in the record (a game left paused goes
    // on from there); not in a record that both sides of a network game keep.
    void mark_pauses(bool on) { mark_pauses_ = on; }
    // The one timeline every key change goes through: the host's keys, and
    // a script's or a record's beside them.
    runner::KeyTimeline& keys() { return keys_; }
    // Before start(): a record replays until end_replay(), the machine
    // unpaced and unseen meanwhile (ask: its first screen asks whether to).
    void begin_replay(bool ask) {
        replaying_ = true;
        asking_ = ask;
    }
    // The record is done: the player's keys and the wall clock from here.
    void end_replay(pc98::Machine& m);

    // The machine waits on something outside it (the other side of a
    // network game): until the wall clock reaches until_ns or input comes,
    // the input taken and a redraw presented, so the host stays live.
    void stand_by(pc98::Machine& m, int64_t until_ns);
    // Called while the machine stands paused, about once a second.
    std::function<void(pc98::Machine&)> while_paused;

    pc98::WakeSlot slot() const { return slot_; }
    bool shown() const { return shown_; }
    bool closed() const { return closed_; }
    bool paused() const { return paused_; }
    uint64_t waits() const { return waits_; }     // wait_until calls, for the benchmarks
    uint64_t renders() const { return renders_; } // frames rendered, for the tests

  private:
    struct Source {
        bool down = false;
        bool up_pending = false;
        uint64_t down_at = 0; // virtual
    };
    static constexpr int SOURCES = 0x200; // HID usages, then 0x100 + PC-98 scan codes
    static constexpr int SCAN_CODES = pc98::KEY_GROUPS * 8;

    bool tight(const pc98::Machine& m) const;
    void schedule(pc98::Machine& m);
    void show(pc98::Machine& m);
    void wait(pc98::Machine& m, int64_t deadline, int64_t due);
    bool take_input(pc98::Machine& m);
    bool handle(pc98::Machine& m, const InputEvent& e);
    KeyList targets(int source) const;
    bool press(pc98::Machine& m, int source, uint16_t code);
    bool lift(pc98::Machine& m, int source);
    void release(pc98::Machine& m, int source);
    void release_all(pc98::Machine& m);
    void deferred_releases(pc98::Machine& m);
    void pause(pc98::Machine& m);
    void present(const pc98::Machine& m);
    bool content_changed(const pc98::Machine& m);
    void log_event(const char* what, long long arg);
    void machine_key(pc98::Machine& m, bool down, uint8_t scan);
    void ask_resume(pc98::Machine& m);

    const Options& opts_;
    PacedHost& platform_;
    pc98::WakeSlot slot_ = 0;
    const Font* font_;
    Pacer pacer_;
    bool shown_ = false;
    bool closed_ = false;                         // the host was closed (quit)
    uint64_t blank_visible_ = 0, blank_text_ = 0; // the screen at power-on
    bool paused_ = false;
    bool mark_pauses_ = true;
    bool sounding_ = false;
    uint64_t last_beeper_ns_ = 0;
    bool beeper_ever_ = false;
    bool key_ever_ = false;
    uint64_t last_key_ns_ = 0;
    uint64_t last_change_ns_ = 0; // a new picture, a key or a note
    uint16_t divisor_ = 0;
    std::vector<uint8_t> rgb_, shown_rgb_;
    uint64_t drawn_visible_ = UINT64_MAX, drawn_text_ = UINT64_MAX;
    // The text the last frame rendered: a program that prints the same text
    // again (the answer clock's bar) moves the console's count without
    // changing what shows.
    decltype(pc98::Console::cells) drawn_cells_{};
    bool drawn_key_line_ = false;
    bool redraw_ = false;
    bool first_presented_ = false;
    bool pictured_ = false; // a frame that is not all black has been presented
    uint64_t shown_ns_ = 0; // machine time when the screen first showed
    int64_t last_input_ = 0;
    uint64_t waits_ = 0;
    uint64_t renders_ = 0;
    std::array<Source, SOURCES> sources_{};
    std::array<int, SCAN_CODES> held_{};                // sources holding each PC-98 key
    std::array<std::optional<KeyList>, 0x100> bound_{}; // by HID usage
    int ups_pending_ = 0;
    runner::Recorder* recorder_ = nullptr;
    runner::KeyTimeline keys_;
    bool replaying_ = false, asking_ = false;
};

} // namespace host
