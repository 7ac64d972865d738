/*
 * Plays script steps against the machine's clock and runs the program on that machine. start()
 * sets the first wake; each wake() then runs steps until one has to wait, and that step sets the
 * next wake before it returns. The position, the armed flag and the deadline carry a waiting step
 * from one wake to the next. A failed step or a time limit ends in stop(), which throws
 * SwitchedOff, and run_zoq_main() turns that into the exit status when it comes up through the
 * program.
 */
#include "host/runner/runner.h"

#include <cstdio>

#include "pc98/digest.h"
#include "pc98/scancodes.h"
#include "program.h"

namespace runner {

namespace {

// Sums stick at UINT64_MAX: a wrapped one would be a deadline already past, so an endless wait
// would end at once.
uint64_t after(uint64_t now, uint64_t ns) {
    return ns > UINT64_MAX - now ? UINT64_MAX : now + ns;
}

// Only rows changed since the last test are searched again: a long text
// printed under an until costs one row a byte, not the screen.
// UINT64_MAX for seen: not looked yet, the whole screen is searched.
bool text_appeared(const pc98::Console& c, const pc98::ConsoleSearch& text, uint64_t& seen) {
    // The change count is compared first, so a wake with the screen unchanged costs no search.
    if (c.changes == seen) return false;
    const uint64_t since = seen;
    seen = c.changes;
    return since == UINT64_MAX ? pc98::console_contains(c, text)
                               : pc98::console_contains_since(c, text, since);
}

} // namespace

void Runner::start(pc98::Machine& m) {
    pc98::set_wake(m, slot, m.now);
    // With nothing to run, the time allowed after the steps counts from here.
    if (done()) {
        steps_done = true;
        steps_done_at = m.now;
        if (steps_done_hook) steps_done_hook(m);
    }
}

KeyTimeline& Runner::timeline() {
    if (keys) return *keys;
    // Set at each use, so a recorder attached after the start is still picked up.
    own_keys.recorder = recorder;
    return own_keys;
}

std::optional<ScriptError> Runner::append(pc98::Machine& m, std::string_view more) {
    if (auto e = script.append(more)) return e;
    if (!script.done()) {
        // With steps to run again, the time allowed after them starts afresh once they are
        // finished.
        steps_done = false;
        arm_wake(m, m.now);
    }
    return std::nullopt;
}

void Runner::insert_next(std::vector<Step>&& more) {
    // Right behind the step now running, which wake() has not yet passed. A second call from the
    // same act therefore puts its steps ahead of the first call's.
    const size_t at = pos < steps.size() ? pos + 1 : steps.size();
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(at),
                 std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    more.clear();
}

// Does not return. The result is stored and the slot's watches and wake are cleared before the
// throw, so none of them is left set for a run that is over.
void Runner::stop(pc98::Machine& m, int st, const std::string& why) {
    status = st;
    failure = why;
    if (report)
        report(why);
    else
        std::fprintf(stderr, "%s\n", why.c_str());
    m.watch_text &= static_cast<pc98::WakeSet>(~pc98::wake_bit(slot));
    m.watch_quiet_sense &= static_cast<pc98::WakeSet>(~pc98::wake_bit(slot));
    pc98::set_wake(m, slot, UINT64_MAX);
    if (note) note(m, "switch off " + std::to_string(st));
    throw pc98::SwitchedOff{st};
}

void Runner::step_failed(pc98::Machine& m, int st, const Step& s, const std::string& why) {
    // Steps with a line number are reported with script name, line and source; others give the
    // reason alone.
    if (s.line > 0)
        stop(m, st, script_name + ":" + std::to_string(s.line) + ": " + why + "\n    " + s.source);
    stop(m, st, why);
}

// Never later than the limit: with a limit of 3 s, a wait until 5 s wakes at 3 s and wake() stops
// the run there.
void Runner::arm_wake(pc98::Machine& m, uint64_t at) {
    pc98::set_wake(m, slot, at < limit_ns ? at : limit_ns);
}

void Runner::wake(pc98::Machine& m) {
    // Tested before the steps, so a step due exactly at the limit does not run.
    if (m.now >= limit_ns) stop(m, STATUS_SCRIPT_OUT, limit_message);
    while (pos < steps.size() || next_lines()) {
        // An unfinished step keeps its place and stays armed, so the next wake looks at it again
        // with the same deadline.
        if (!run_step(m, steps[pos])) return;
        armed = false;
        ++pos;
    }
    if (!steps_done) {
        steps_done = true;
        steps_done_at = m.now;
        if (steps_done_hook) steps_done_hook(m);
    }
    // With 2 s allowed and the steps done at 5 s, a wake at 6 s has 1 s left and sets the next for
    // 7 s, which stops the run.
    if (m.now - steps_done_at >= after_steps_ns) stop(m, STATUS_SCRIPT_OUT, ran_out_message);
    const uint64_t left = after_steps_ns - (m.now - steps_done_at);
    arm_wake(m, after(m.now, left));
}

// Called once the held steps are used up, since it discards them. When it returns true there must
// be at least one new step: wake() reads steps[pos] straight away.
bool Runner::next_lines() {
    if (script.done()) return false;
    steps.clear();
    pos = 0;
    return script.next(steps);
}

// True when the step is finished and the next may run at the same clock time; false when it waits,
// with its wake set.
bool Runner::run_step(pc98::Machine& m, const Step& s) {
    auto event = [&](const std::string& e) {
        if (note && note_steps) note(m, e);
    };
    switch (s.kind) {
    case StepKind::wait:
        // Fixed on the first look only; otherwise every early wake would start the wait over.
        if (!armed) deadline = after(m.now, s.ns);
        armed = true;
        if (m.now < deadline) {
            arm_wake(m, deadline);
            return false;
        }
        return true;
    case StepKind::at:
        // A point on the machine's clock, not a length of time: one already reached passes at
        // once.
        if (m.now < s.ns) {
            arm_wake(m, s.ns);
            return false;
        }
        return true;
    case StepKind::until: {
        if (!armed) {
            deadline = after(m.now, s.ns);
            // Makes the first look search the whole screen, so text already there when the step
            // begins counts.
            text_seen = UINT64_MAX;
            if (!s.test) search = pc98::console_search(s.text);
            m.watch_text |= pc98::wake_bit(slot);
        }
        armed = true;
        // Looked at before the deadline, so text that is there at the very last moment still
        // passes. A step with its own test uses its text only in messages.
        if (s.test ? s.test(m) : text_appeared(m.console, search, text_seen)) {
            m.watch_text &= static_cast<pc98::WakeSet>(~pc98::wake_bit(slot));
            event("until " + s.text);
            return true;
        }
        if (m.now >= deadline)
            step_failed(m, STATUS_UNTIL_FAILED, s,
                        "'" + clip_quote(s.text) + "' did not appear within " +
                            std::to_string(s.ns / NS_PER_MS) + " ms");
        arm_wake(m, deadline);
        return false;
    }
    case StepKind::settle:
        if (!armed) {
            deadline = after(m.now, s.ns);
            // Only a change of the count after this point finishes the step; earlier quiet moments
            // do not.
            quiet_seen = m.quiet_senses;
            m.watch_quiet_sense |= pc98::wake_bit(slot);
        }
        armed = true;
        if (m.quiet_senses != quiet_seen) {
            m.watch_quiet_sense &= static_cast<pc98::WakeSet>(~pc98::wake_bit(slot));
            event("settle");
            return true;
        }
        if (m.now >= deadline)
            step_failed(m, STATUS_UNTIL_FAILED, s,
                        "the program did not wait for a key with the screen finished within " +
                            std::to_string(s.ns / NS_PER_MS) + " ms");
        arm_wake(m, deadline);
        return false;
    case StepKind::down:
        event("key down " + key_label(s.scan));
        timeline().key(m, true, s.scan, keys_recorded);
        return true;
    case StepKind::up:
        event("key up " + key_label(s.scan));
        timeline().key(m, false, s.scan, keys_recorded);
        return true;
    case StepKind::snap: {
        // Stays the reason when no snap function is set; otherwise the function may replace it.
        std::string error = "this host takes no snapshots";
        if (!snap || !snap(m, s.text, error))
            step_failed(m, STATUS_BAD_INPUT, s, "snapshot failed: " + error);
        event("snap " + s.text);
        return true;
    }
    case StepKind::digest: {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(pc98::state_digest(m)));
        event(std::string("digest ") + hex);
        return true;
    }
    case StepKind::act: {
        // The act may insert steps, which moves s: nothing of it is used after.
        auto act = s.act;
        if (act) act(m);
        return true;
    }
    }
    return true;
}

int run_zoq_main(pc98::Machine& m, pc98::HostLink& link, const std::vector<std::string>& args) {
    pc98::PoweredOn on(m);
    m.host = &link;

    // DOS hands the program its command line as it was typed; argv[0] is its name.
    std::vector<std::string> words{"zoq"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Taken only after the list is complete, as growing it could move the strings and leave these
    // pointers dangling.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    try {
        // Returning from main is exit(status) in DOS C; its status is one byte.
        return zoq_main(static_cast<int>(words.size()), argv.data()) & 0xFF;
    } catch (const pc98::ProgramExit& e) {
        return e.status;
    } catch (const pc98::SwitchedOff& e) {
        return e.status;
    }
}

} // namespace runner
