#include "host/headless/headless.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/headless/snapshot.h"
#include "host/headless/trace.h"
#include "host/run.h"
#include "pc98/host_file.h"

namespace host {

namespace {

constexpr int WAV_RATE = 44'100;

struct HeadlessLink : pc98::HostLink {
    runner::Runner steps;
    TraceFile trace;
    std::vector<BeeperEvent> sound;
    Snapshots snaps;

    HeadlessLink() {
        steps.note = [this](const pc98::Machine& m, std::string_view event) {
            trace.write(m.now, event);
        };
        steps.snap = [this](const pc98::Machine& m, const std::string& name, std::string& error) {
            return snaps.take(m, name, error);
        };
        steps.report = [](const std::string& message) { std::cerr << message << "\n"; };
    }

    void wake(pc98::Machine& m) override { steps.wake(m); }

    void beeper(pc98::Machine&, uint64_t ns, bool on, uint16_t divisor) override {
        trace.write(ns, on ? "beep on " + std::to_string(divisor) : std::string("beep off"));
        sound.push_back({ns, on, divisor});
    }

    void error_output(std::string_view text) override { std::cerr << text << std::flush; }
};

// A key script longer than this is no script.
constexpr uint64_t SCRIPT_MAX_BYTES = 16u << 20;

bool fail(const std::string& message) {
    std::cerr << "zoq: " << message << "\n";
    return false;
}

// Everything that can be refused is refused before the machine starts.
bool prepare(const Options& o, HeadlessLink& link) {
    if (!o.script.empty()) {
        std::string text;
        std::string why;
        if (!pc98::read_regular_file(o.script, SCRIPT_MAX_BYTES, text, &why))
            return fail("cannot read script " + o.script + ": " + why);
        if (auto e = runner::parse_script(text, link.steps.steps)) {
            std::cerr << o.script << ":" << e->line << ": " << e->message << "\n    " << e->source
                      << "\n";
            return false;
        }
        link.steps.script_name = o.script;
    } else {
        // Without a script the program runs until it ends, but no longer than the limit.
        link.steps.limit_ns = UNSCRIPTED_LIMIT_NS;
        link.steps.limit_message = "zoq: the program still ran after 10 minutes of machine time";
        link.steps.after_steps_ns = UINT64_MAX;
    }
    if (!o.snapshots.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.snapshots, ec);
        if (ec || !std::filesystem::is_directory(o.snapshots))
            return fail("cannot make snapshot folder " + o.snapshots + ": " + ec.message());
        link.snaps.dir = o.snapshots;
    }
    link.snaps.font_path = o.font;
    if (!o.trace.empty() && !link.trace.open(o.trace))
        return fail("cannot write trace " + o.trace + ": " + std::strerror(errno));
    if (!o.wav.empty()) {
        std::ofstream probe(o.wav, std::ios::binary);
        if (!probe) return fail("cannot write " + o.wav + ": " + std::strerror(errno));
    }
    return true;
}

} // namespace

int run_headless(const Options& o) {
    HeadlessLink link;
    if (!prepare(o, link)) return STATUS_BAD_INPUT;

    pc98::Machine m(machine_config(o));
    // The machine records the program's exit call itself; the host adds the
    // exit line only for the other ends (switch-off, a return from main).
    bool exit_recorded = false;
    if (link.trace.file)
        m.trace = [&link, &exit_recorded](uint64_t ns, std::string_view event) {
            exit_recorded = event.starts_with("exit ");
            link.trace.write(ns, event);
        };
    link.steps.start(m);

    int status = run_program(m, o, link);
    if (!exit_recorded) link.trace.write(m.now, "exit " + std::to_string(status));
    link.trace.close();

    if (!o.wav.empty()) {
        std::vector<int16_t> samples =
            synth_beeper(link.sound, pc98::beeper_clock_hz(m), WAV_RATE, m.now, o.volume);
        std::string error;
        if (!write_wav(o.wav, samples, WAV_RATE, &error)) {
            fail(error);
            return STATUS_BAD_INPUT;
        }
    }
    return status;
}

} // namespace host
