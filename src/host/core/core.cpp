#include "host/core/core.h"

#include <algorithm>

#include "host/core/keytable.h"
#include "host/render/font.h"
#include "host/render/frame.h"
#include "host/runner/runner.h"
#include "host/session/session.h"
#include "host/words/words.h"

namespace host {

namespace {

constexpr int POSITIONS = 0x100; // sources from here on are PC-98 scan codes
constexpr int64_t INPUT_EVERY_NS = 1'000'000;
constexpr int64_t FRAME_WAIT_TOLERANCE_NS = 1'000'000;

// The player chose not to resume: the machine starts again.
struct StartAfresh {};

std::vector<std::string> resume_prompt() {
    return {
        "",
        // cells: 78
        "  " + std::string(tr("This quiz was left in the middle of a game.")),
        "",
        // cells: 67
        "    RETURN   " + std::string(tr("resume the game")),
        // cells: 67
        "    ESC      " + std::string(tr("start afresh")),
    };
}

} // namespace

PacedLink::PacedLink(const Options& o, PacedHost& platform, const Font* font)
    : opts_(o), platform_(platform), font_(font) {}

void PacedLink::start(pc98::Machine& m, pc98::WakeSlot slot) {
    platform_.power_on(pc98::beeper_clock_hz(m));
    blank_visible_ = m.visible_changes;
    blank_text_ = m.console.changes;
    slot_ = slot;
    pc98::set_wake(m, slot_, UINT64_MAX);
}

void PacedLink::error_output(std::string_view text) {
    show_program_error(text);
}

void PacedLink::log_event(const char* what, long long arg) {
    if (opts_.event_log.empty()) return;
    std::string line = what;
    if (arg >= 0) line += " " + std::to_string(arg);
    platform_.log(line + " " + std::to_string(platform_.now_ns()));
}

// Tight while a note sounds, so its edges come on time, and after a key, so
// the machine answers it at once and stays within 2 ms of the wall clock
// instead of running a frame ahead after the wait the key cut short.
bool PacedLink::tight(const pc98::Machine& m) const {
    return sounding_ || (beeper_ever_ && m.now - last_beeper_ns_ < TIGHT_AFTER_NS) ||
           (key_ever_ && m.now - last_key_ns_ < TIGHT_AFTER_NS);
}

void PacedLink::schedule(pc98::Machine& m) {
    uint64_t at = UINT64_MAX;
    if (shown_ && tight(m)) at = m.now + TIGHT_STEP_NS;
    if (ups_pending_ > 0)
        for (int s = 0; s < SOURCES; ++s)
            if (sources_[s].up_pending) at = std::min(at, sources_[s].down_at + MIN_HOLD_NS);
    pc98::set_wake(m, slot_, std::max(at, m.now + 1));
}

void PacedLink::show(pc98::Machine& m) {
    // The screen first: a host may be reading the font meanwhile.
    platform_.show();
    for (const auto& [usage, t] : platform_.key_bindings())
        if (usage < POSITIONS) bound_[usage] = t;
    if (!font_) font_ = &load_font(opts_.font.empty() ? default_font_path() : opts_.font);
    shown_ = true;
    shown_ns_ = m.now;
    // Showing took wall time the machine did not see pass.
    pacer_start(pacer_, platform_.now_ns(), m.now);
    last_input_ = platform_.now_ns();
}

void PacedLink::frame(pc98::Machine& m) {
    if (replaying_) {
        // Asked over the record's first screen, which a fresh game shows too.
        if (asking_ && (m.visible_changes != blank_visible_ || m.console.changes != blank_text_)) {
            show(m);
            ask_resume(m);
        }
        return;
    }
    if (recorder_) recorder_->frame(m);
    if (!shown_) {
        // Nothing on the screen yet: a run that ends now (the usage
        // message) never shows a window.
        if (m.visible_changes == blank_visible_ && m.console.changes == blank_text_) return;
        show(m);
    }
    const bool close_to_clock = tight(m) && pictured_;
    if (!pictured_ && m.now - shown_ns_ >= UNPACED_BLACK_NS) pictured_ = true;
    if ((close_to_clock || !pictured_) && platform_.now_ns() - last_input_ >= INPUT_EVERY_NS)
        take_input(m);
    deferred_releases(m);
    present(m);
    if (!close_to_clock && pictured_) {
        pacer_lag(pacer_, platform_.now_ns(), m.now);
        // A screen that has stood still for a while is looked at every few
        // frames; a change shows late by those at most, and a key still
        // ends the wait at once.
        // A host's clock may count whole milliseconds (SDL's, a browser's
        // timers): a frame's wait that ends within one of its end is done.
        int64_t deadline = pacer_due(pacer_, m.next_frame_ns) - FRAME_WAIT_TOLERANCE_NS;
        if (m.now - last_change_ns_ >= STILL_AFTER_NS && platform_.now_ns() < deadline)
            deadline += STILL_EXTRA_NS;
        wait(m, deadline, pacer_due(pacer_, m.now));
    }
    platform_.idle(m.now);
    schedule(m);
}

void PacedLink::wake(pc98::Machine& m, pc98::WakeSet) {
    if (replaying_) return;
    if (shown_) {
        deferred_releases(m);
        if (tight(m) && pictured_) {
            const int64_t now = platform_.now_ns();
            if (pacer_lag(pacer_, now, m.now) < 0)
                wait(m, pacer_due(pacer_, m.now) + TIGHT_SLACK_NS, pacer_due(pacer_, m.now));
            else if (now - last_input_ >= INPUT_EVERY_NS)
                take_input(m);
        }
    }
    schedule(m);
}

// Waits for the wall clock to reach deadline, taking input as it comes. A
// key change ends the wait so the program sees it before the next one; the
// machine still runs no earlier than due, so it stays at most a frame ahead.
// Input is read when the host says some is waiting: each look costs a trip
// to the display server.
void PacedLink::wait(pc98::Machine& m, int64_t deadline, int64_t due) {
    if (platform_.now_ns() >= deadline) {
        // Behind the clock: a look at the input now and then, and on.
        if (platform_.now_ns() - last_input_ >= INPUT_EVERY_NS) take_input(m);
        return;
    }
    for (;;) {
        ++waits_;
        if (platform_.wait_until(deadline, true) && take_input(m)) {
            if (platform_.now_ns() < due) {
                ++waits_;
                platform_.wait_until(due, false);
            }
            return;
        }
        if (platform_.now_ns() >= deadline) return;
    }
}

// Takes waiting input events up to the first that changes a key; true then.
bool PacedLink::take_input(pc98::Machine& m) {
    last_input_ = platform_.now_ns();
    InputEvent e;
    while (platform_.next_event(e))
        if (handle(m, e)) {
            key_ever_ = true;
            last_key_ns_ = m.now;
            last_change_ns_ = m.now;
            return true;
        }
    return false;
}

bool PacedLink::handle(pc98::Machine& m, const InputEvent& e) {
    switch (e.kind) {
    case InputKind::key_down: return e.code < POSITIONS && press(m, e.code, e.code);
    case InputKind::key_up: return e.code < POSITIONS && lift(m, e.code);
    case InputKind::position_down:
        return e.code < SCAN_CODES && press(m, POSITIONS + e.code, e.code);
    case InputKind::position_up: return e.code < SCAN_CODES && lift(m, POSITIONS + e.code);
    case InputKind::focus_lost: release_all(m); return true;
    case InputKind::redraw: redraw_ = true; return false;
    case InputKind::screenshot:
        if (font_) {
            render_frame(m, *font_, rgb_);
            platform_.save_frame(rgb_);
        }
        return false;
    case InputKind::pause: pause(m); return true;
    case InputKind::quit:
        closed_ = true;
        if (recorder_) recorder_->mark(m); // a game resumed goes on from here
        throw pc98::SwitchedOff{e.code};
    }
    return false;
}

KeyList PacedLink::targets(int source) const {
    if (source >= POSITIONS) return one_key(static_cast<uint8_t>(source - POSITIONS));
    if (bound_[source]) return *bound_[source];
    return pc98_keys_for(static_cast<uint16_t>(source));
}

bool PacedLink::press(pc98::Machine& m, int source, uint16_t code) {
    Source& s = sources_[source];
    if (s.down) {
        s.up_pending = false; // pressed again before a deferred release
        return false;
    }
    s.down = true;
    s.down_at = m.now;
    const KeyList t = targets(source);
    for (int i = 0; i < t.count; ++i)
        if (held_[t.scan[i]]++ == 0) machine_key(m, true, t.scan[i]);
    log_event(source < POSITIONS ? "key-down" : "position-down", code);
    return t.count > 0;
}

bool PacedLink::lift(pc98::Machine& m, int source) {
    Source& s = sources_[source];
    if (!s.down) return false;
    if (m.now - s.down_at < MIN_HOLD_NS) {
        if (!s.up_pending) ++ups_pending_;
        s.up_pending = true;
        return false;
    }
    release(m, source);
    return true;
}

void PacedLink::release(pc98::Machine& m, int source) {
    Source& s = sources_[source];
    if (!s.down) return;
    if (s.up_pending) --ups_pending_;
    s = Source{};
    const KeyList t = targets(source);
    for (int i = 0; i < t.count; ++i)
        if (held_[t.scan[i]] > 0 && --held_[t.scan[i]] == 0) machine_key(m, false, t.scan[i]);
}

void PacedLink::release_all(pc98::Machine& m) {
    if (keys_.relay) {
        // A network game: only this side's keys come up, each a change of its own.
        for (int s = 0; s < SOURCES; ++s)
            if (sources_[s].down) release(m, s);
        return;
    }
    sources_.fill(Source{});
    held_.fill(0);
    ups_pending_ = 0;
    keys_.release_all(m);
}

void PacedLink::machine_key(pc98::Machine& m, bool down, uint8_t scan) {
    keys_.key(m, down, scan);
}

void PacedLink::deferred_releases(pc98::Machine& m) {
    for (int s = 0; s < SOURCES && ups_pending_ > 0; ++s)
        if (sources_[s].up_pending && m.now - sources_[s].down_at >= MIN_HOLD_NS) release(m, s);
}

// Machine time stands still until the next pause event; the speaker is
// quiet meanwhile and the clock picks up where it stopped.
void PacedLink::pause(pc98::Machine& m) {
    // A game left while paused goes on from here.
    if (recorder_ && mark_pauses_) recorder_->mark(m);
    // The keys stay as they were while the machine stands still (an answer
    // key held is not judged at the pause); what the player holds at the
    // going on is compared with them then.
    std::array<bool, SOURCES> held_now{};
    for (int s = 0; s < SOURCES; ++s) held_now[s] = sources_[s].down && !sources_[s].up_pending;
    paused_ = true;
    log_event("pause", static_cast<long long>(m.now));
    if (sounding_) platform_.beeper(m.now, false, divisor_);
    InputEvent e;
    while (paused_) {
        while (paused_ && platform_.next_event(e)) {
            switch (e.kind) {
            case InputKind::pause: paused_ = false; break;
            case InputKind::quit: closed_ = true; throw pc98::SwitchedOff{e.code};
            case InputKind::redraw:
            case InputKind::screenshot: handle(m, e); break;
            case InputKind::key_down:
            case InputKind::key_up:
                if (e.code < POSITIONS) held_now[e.code] = e.kind == InputKind::key_down;
                break;
            case InputKind::position_down:
            case InputKind::position_up:
                if (e.code < SCAN_CODES)
                    held_now[POSITIONS + e.code] = e.kind == InputKind::position_down;
                break;
            default: break;
            }
        }
        if (redraw_ && !shown_rgb_.empty()) {
            platform_.present(shown_rgb_);
            redraw_ = false;
        }
        if (paused_) {
            ++waits_;
            platform_.wait_until(platform_.now_ns() + 1'000'000'000, true);
            if (while_paused) while_paused(m);
        }
    }
    if (sounding_) platform_.beeper(m.now, true, divisor_);
    pacer_start(pacer_, platform_.now_ns(), m.now);
    log_event("resume", static_cast<long long>(m.now));
    for (int s = 0; s < SOURCES; ++s) {
        const bool was = sources_[s].down && !sources_[s].up_pending;
        const uint16_t code = static_cast<uint16_t>(s < POSITIONS ? s : s - POSITIONS);
        if (held_now[s] && !was) press(m, s, code);
        if (!held_now[s] && was) lift(m, s);
    }
}

void PacedLink::stand_by(pc98::Machine& m, int64_t until_ns) {
    ++waits_;
    if (platform_.wait_until(until_ns, true)) take_input(m);
    if (redraw_ && !shown_rgb_.empty()) {
        platform_.present(shown_rgb_);
        redraw_ = false;
    }
}

void PacedLink::beeper(pc98::Machine& m, uint64_t ns, bool on, uint16_t divisor) {
    sounding_ = on;
    divisor_ = divisor;
    beeper_ever_ = true;
    last_beeper_ns_ = ns;
    last_change_ns_ = ns;
    if (replaying_) return; // notes long past: the speaker picks up at the end
    platform_.beeper(ns, on, divisor);
    if (shown_) schedule(m);
}

bool PacedLink::content_changed(const pc98::Machine& m) {
    if (m.visible_changes != drawn_visible_) return true;
    if (m.console.changes != drawn_text_) {
        if (m.console.key_line != drawn_key_line_ || m.console.cells != drawn_cells_) return true;
        drawn_text_ = m.console.changes;
    }
    // Blinking text changes with the clock alone; those frames are rendered
    // and compared.
    for (const auto& row : m.console.cells)
        for (const pc98::Cell& c : row)
            if ((c.attr & (pc98::ATTR_BLINK | pc98::ATTR_VISIBLE)) ==
                (pc98::ATTR_BLINK | pc98::ATTR_VISIBLE))
                return true;
    return false;
}

void PacedLink::present(const pc98::Machine& m) {
    if (content_changed(m)) {
        render_frame(m, *font_, rgb_);
        ++renders_;
        drawn_visible_ = m.visible_changes;
        drawn_text_ = m.console.changes;
        drawn_cells_ = m.console.cells;
        drawn_key_line_ = m.console.key_line;
        if (rgb_ != shown_rgb_) {
            shown_rgb_ = rgb_;
            last_change_ns_ = m.now;
            redraw_ = true;
        }
    }
    if (!redraw_) return;
    platform_.present(shown_rgb_);
    redraw_ = false;
    if (!first_presented_) log_event("first-frame", -1);
    first_presented_ = true;
    if (!pictured_ &&
        std::any_of(shown_rgb_.begin(), shown_rgb_.end(), [](uint8_t v) { return v; })) {
        // The clock follows the wall clock from the first picture on.
        pictured_ = true;
        pacer_start(pacer_, platform_.now_ns(), m.now);
        log_event("first-picture", -1);
    }
}

// What stays on the screen when the program has ended (its exit banner, as
// on the DOS screen): a page keeps showing it; a closed window has gone.
void PacedLink::finish(const pc98::Machine& m) {
    if (shown_ && !closed_) present(m);
}

// The machine stands still while the player chooses; nothing of it is
// recorded, and the keys that come after wait for the game.
void PacedLink::ask_resume(pc98::Machine& m) {
    asking_ = false;
    render_frame(m, *font_, rgb_);
    std::vector<uint8_t> over = rgb_;
    draw_text_over(over, *font_, resume_prompt());
    platform_.present(over);
    InputEvent e;
    for (;;) {
        while (platform_.next_event(e)) {
            if (e.kind == InputKind::quit) {
                closed_ = true;
                throw pc98::SwitchedOff{e.code};
            }
            if (e.kind == InputKind::redraw) platform_.present(over);
            if (e.kind != InputKind::key_down) continue;
            if (e.code == HID_RETURN || e.code == HID_KP_ENTER) {
                redraw_ = true;
                return;
            }
            if (e.code == HID_ESCAPE) throw StartAfresh{};
        }
        ++waits_;
        platform_.wait_until(platform_.now_ns() + 1'000'000'000, true);
    }
}

void PacedLink::end_replay(pc98::Machine& m) {
    if (!replaying_) return;
    replaying_ = asking_ = false;
    if (recorder_) recorder_->replayed_to(m.now);
    // A key the record leaves held has long been let go.
    release_all(m);
    if (sounding_) platform_.beeper(m.now, true, divisor_);
    if (shown_) {
        pacer_start(pacer_, platform_.now_ns(), m.now);
        last_input_ = platform_.now_ns();
        redraw_ = true;
    }
    schedule(m);
}

namespace {

// The one composition of the core, the runner and the host's own links:
// every frame to the host's links, then the core; each wake-up to whose it
// is.
struct SessionLink final : pc98::HostLink {
    PacedLink& paced;
    const std::vector<pc98::HostLink*>& clients;
    runner::Runner runner;

    SessionLink(PacedLink& p, const std::vector<pc98::HostLink*>& c) : paced(p), clients(c) {}
    void frame(pc98::Machine& m) override {
        for (pc98::HostLink* c : clients) c->frame(m);
        paced.frame(m);
    }
    void wake(pc98::Machine& m, pc98::WakeSet due) override {
        if (due & pc98::wake_bit(runner.slot)) runner.wake(m);
        if (due & pc98::wake_bit(paced.keys().slot)) paced.keys().wake(m);
        if (due & pc98::wake_bit(paced.slot())) paced.wake(m, due);
        for (pc98::HostLink* c : clients) c->wake(m, due);
    }
    void beeper(pc98::Machine& m, uint64_t ns, bool on, uint16_t divisor) override {
        paced.beeper(m, ns, on, divisor);
    }
    void error_output(std::string_view text) override { paced.error_output(text); }
};

int run_once(const Options& o, PacedHost& platform, PacedSession& session) {
    Options run = o;
    RecordPlan* plan = session.script ? nullptr : session.plan;
    runner::Script record;
    const bool resume = plan && !plan->resume.empty() && !record.load(plan->resume);
    if (resume) take_record_start(record, run, false);
    pc98::Machine m(machine_config(run));
    PacedLink link(run, platform, session.font);
    SessionLink both(link, session.clients);
    runner::Runner& r = both.runner;
    // The steps' keys and the player's through one timeline; a replayed
    // record's are in the record already.
    r.keys = &link.keys();
    r.keys_recorded = !resume;
    // Once its steps are done the player carries on.
    r.limit_ns = UINT64_MAX;
    r.after_steps_ns = UINT64_MAX;
    if (session.report) r.report = session.report;
    r.snap = session.snap;
    runner::Recorder recorder;
    if (plan) {
        recorder.sink = plan->sink;
        link.record(&recorder);
    }
    if (resume) {
        recorder.resume(plan->resume);
        link.begin_replay(plan->ask);
        r.script = std::move(record);
        r.script_name = tr("the record");
        r.steps_done_hook = [&link](pc98::Machine& mm) { link.end_replay(mm); };
    } else if (session.script) {
        r.script = *session.script;
    } else if (plan) {
        recorder.begin(record_start(run, m));
    }
    const bool steps = resume || session.script;
    link.start(m);
    if (steps) r.start(m);
    if (session.plugged) {
        link.mark_pauses(false);
        session.plugged(m, link);
    }
    const int status = run_session(m, run, both);
    if (session.ended) session.ended(m, link.closed() || r.status >= 0);
    link.finish(m);
    if (plan) {
        plan->program_ended = !link.closed() && r.status < 0;
        if (plan->program_ended) recorder.ended(m);
    }
    if (session.finished) session.finished(m);
    return status;
}

} // namespace

int run_paced(const Options& o, PacedHost& platform, PacedSession& session) {
    for (;;) {
        try {
            return run_once(o, platform, session);
        } catch (const StartAfresh&) {
            session.plan->resume.clear();
            if (session.plan->declined) session.plan->declined();
        }
    }
}

int run_paced(const Options& o, PacedHost& platform, RecordPlan* plan) {
    PacedSession session;
    session.plan = plan;
    return run_paced(o, platform, session);
}

} // namespace host
