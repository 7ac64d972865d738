#include "host/headless/headless.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/headless/script.h"
#include "host/headless/snapshot.h"
#include "host/headless/trace.h"
#include "host/run.h"
#include "pc98/host_file.h"
#include "pc98/scancodes.h"

namespace host {

namespace {

constexpr uint64_t NS_PER_MS = 1'000'000;
constexpr int WAV_RATE = 44'100;

std::string key_label(uint8_t scan) {
    if (auto name = pc98::key_name(scan)) return std::string(*name);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", scan);
    return hex;
}

struct HeadlessLink : pc98::HostLink {
    const Options& options;
    std::vector<Step> steps;
    bool scripted = false;
    size_t pos = 0;
    bool armed = false; // the current wait or until has its deadline
    uint64_t deadline = 0;
    uint64_t text_seen = UINT64_MAX; // console changes at the last until test
    TraceFile trace;
    std::vector<BeeperEvent> sound;
    Snapshots snaps;

    explicit HeadlessLink(const Options& o) : options(o) {}

    void note(const pc98::Machine& m, const std::string& event) { trace.write(m.now, event); }

    [[noreturn]] void switch_off(pc98::Machine& m, int status, const std::string& why) {
        std::cerr << why << "\n";
        m.watch_text = false;
        m.wake_at = UINT64_MAX;
        note(m, "switch off " + std::to_string(status));
        throw pc98::SwitchedOff{status};
    }

    [[noreturn]] void step_failed(pc98::Machine& m, int status, const Step& s,
                                  const std::string& why) {
        switch_off(m, status,
                   options.script + ":" + std::to_string(s.line) + ": " + why + "\n    " +
                       s.source);
    }

    void wake(pc98::Machine& m) override {
        if (!scripted) {
            if (m.now >= UNSCRIPTED_LIMIT_NS)
                switch_off(m, STATUS_SCRIPT_OUT,
                           "zoq: the program still ran after 10 minutes of machine time");
            m.wake_at = UNSCRIPTED_LIMIT_NS;
            return;
        }
        run_steps(m);
    }

    // Runs the script from where it stands until it has to wait for the machine.
    void run_steps(pc98::Machine& m) {
        m.wake_at = UINT64_MAX;
        while (pos < steps.size()) {
            const Step& s = steps[pos];
            switch (s.kind) {
            case StepKind::wait:
                if (!armed) deadline = m.now + s.ms * NS_PER_MS;
                armed = true;
                if (m.now < deadline) {
                    m.wake_at = deadline;
                    return;
                }
                break;
            case StepKind::until: {
                if (!armed) {
                    deadline = m.now + s.ms * NS_PER_MS;
                    text_seen = UINT64_MAX;
                    m.watch_text = true;
                }
                armed = true;
                if (m.console.changes != text_seen) {
                    text_seen = m.console.changes;
                    if (pc98::console_contains(m.console, s.text)) {
                        m.watch_text = false;
                        note(m, "until " + s.text);
                        break;
                    }
                }
                if (m.now >= deadline)
                    step_failed(m, STATUS_UNTIL_FAILED, s,
                                "'" + s.text + "' did not appear within " + std::to_string(s.ms) +
                                    " ms");
                m.wake_at = deadline;
                return;
            }
            case StepKind::down:
                note(m, "key down " + key_label(s.scan));
                pc98::key_down(m, s.scan);
                break;
            case StepKind::up:
                note(m, "key up " + key_label(s.scan));
                pc98::key_up(m, s.scan);
                break;
            case StepKind::snap: {
                std::string error;
                if (!snaps.take(m, s.text, error))
                    step_failed(m, STATUS_BAD_INPUT, s, "snapshot failed: " + error);
                note(m, "snap " + s.text);
                break;
            }
            }
            armed = false;
            ++pos;
        }
        switch_off(m, STATUS_SCRIPT_OUT, "zoq: the script ended while the program still ran");
    }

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
        if (auto e = parse_script(text, link.steps)) {
            std::cerr << o.script << ":" << e->line << ": " << e->message << "\n    " << e->source
                      << "\n";
            return false;
        }
        link.scripted = true;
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
    HeadlessLink link(o);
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
    // The script's first steps run at the program's first platform call.
    m.wake_at = link.scripted ? 0 : UNSCRIPTED_LIMIT_NS;

    int status = run_program(m, o, link);
    if (!exit_recorded) link.note(m, "exit " + std::to_string(status));
    link.trace.close();

    if (!o.wav.empty()) {
        std::vector<int16_t> samples =
            synth_beeper(link.sound, pc98::beeper_clock_hz(m), WAV_RATE, m.now);
        std::string error;
        if (!write_wav(o.wav, samples, WAV_RATE, &error)) {
            fail(error);
            return STATUS_BAD_INPUT;
        }
    }
    return status;
}

} // namespace host
