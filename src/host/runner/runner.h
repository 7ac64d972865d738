// Plays steps against a machine's virtual clock: the headless host, the
// page's scripts, the tests, the benchmarks and the fuzz targets drive the
// program through this one runner (the window, unscripted, does not). It
// needs the machine and the program only (no files, no libraries), so any
// host can carry it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/runner/record.h"
#include "host/runner/script.h"
#include "host/runner/timeline.h"
#include "pc98/machine.h"

namespace runner {

// Exit statuses of a run the runner ends; the program's own are 0 and 255.
constexpr int STATUS_BAD_INPUT = 2;    // bad options or script, a snap or output not written
constexpr int STATUS_UNTIL_FAILED = 3; // an until or settle did not come in time
constexpr int STATUS_SCRIPT_OUT = 4; // the script ended, or its time ran out, while the program ran

struct Runner {
    std::vector<Step> steps;
    size_t pos = 0; // the step in progress
    Script script;  // its lines become the steps once those there are done

    // The run ends (STATUS_SCRIPT_OUT) at this machine time, whatever the steps.
    uint64_t limit_ns = SCRIPT_LIMIT_MS * NS_PER_MS;
    std::string limit_message = "zoq: the program still ran at a script's limit of " +
                                std::to_string(SCRIPT_LIMIT_HOURS) + " hours of machine time";
    // Once the steps are done the program may run this much longer (to end
    // by itself) before the run ends.
    uint64_t after_steps_ns = 0;
    std::string ran_out_message = "zoq: the script ended while the program still ran";
    std::string script_name = "script"; // in messages about a step

    // What the steps hand their host: events for a trace, the snapshots.
    std::function<void(const pc98::Machine&, std::string_view event)> note;
    std::function<bool(const pc98::Machine&, const std::string& name, std::string& error)> snap;
    // The message of the run's end, when the runner ended it (also kept in
    // `failure`); by default it goes to standard error.
    std::function<void(const std::string& message)> report;
    // The keys the steps press and release go into it.
    Recorder* recorder = nullptr;
    // The timeline the steps' keys go through: a session's, shared with its
    // other sources (its recorder then, not the one above), or the runner's
    // own. recorded: whether the steps' keys go into the record (not those
    // of a record being replayed).
    KeyTimeline* keys = nullptr;
    bool keys_recorded = true;
    // The trace gets the until, settle, snap and key steps too; without,
    // only what the timeline notes (a network game's side, whose script is
    // its own and whose keys the machine sees when the lockstep gives them).
    bool note_steps = true;
    // Once, when the last step has run (a replayed record hands over there).
    std::function<void(pc98::Machine&)> steps_done_hook;

    int status = -1;     // the status the runner switched off with, or -1
    std::string failure; // and why

    // The machine's wake-up slot it keeps its wake-ups and watches in; a
    // host with other parts that keep wake-ups gives each its own.
    pc98::WakeSlot slot = 0;

    // Hooks the runner to m: the first steps run at the program's first
    // platform call.
    void start(pc98::Machine& m);
    // Runs the steps from where they stand until one has to wait for the
    // machine (its wake-up is in its slot); call it from HostLink::wake. Throws SwitchedOff to end
    // the run.
    void wake(pc98::Machine& m);
    // Steps that an act decides on go before the rest; more is left empty,
    // its room kept for the next act.
    void insert_next(std::vector<Step>&& more);
    // Lines for the script while the machine runs (script.append); the
    // runner goes on with them at its next wake-up, even after its steps
    // were done.
    std::optional<ScriptError> append(pc98::Machine& m, std::string_view more);
    bool done() const { return pos >= steps.size() && script.done(); }

    [[noreturn]] void stop(pc98::Machine& m, int status, const std::string& why);

  private:
    KeyTimeline own_keys;
    bool armed = false; // the step in progress has its deadline
    uint64_t deadline = 0;
    uint64_t text_seen = 0;     // console changes at the last until test
    pc98::ConsoleSearch search; // the until's text
    uint64_t quiet_seen = 0;    // the machine's quiet senses when a settle began
    uint64_t steps_done_at = 0;
    bool steps_done = false;

    KeyTimeline& timeline();
    bool next_lines(); // the script's next steps in place of those done
    bool run_step(pc98::Machine& m, const Step& s); // false: wait for the machine
    [[noreturn]] void step_failed(pc98::Machine& m, int status, const Step& s,
                                  const std::string& why);
    void arm_wake(pc98::Machine& m, uint64_t at);
};

// A host that only runs steps: a runner on the machine's wake-ups, the
// program's standard error kept.
struct RunnerLink : pc98::HostLink {
    Runner runner;
    std::string errors;
    void wake(pc98::Machine& m, pc98::WakeSet) override { runner.wake(m); }
    void error_output(std::string_view text) override { errors += text; }
};

// Calls the program's entry with its command line (argv[0] is "zoq") on m
// under link, catches its exit or the switch-off, and returns the exit status.
// m is the current machine meanwhile; the one before is current again after.
int run_zoq_main(pc98::Machine& m, pc98::HostLink& link, const std::vector<std::string>& args);

} // namespace runner
