// The page's host: the paced core on the browser. The core's waits yield to
// the page on timers (asyncify unwinds the program's stack meanwhile), its
// frames go to the page's canvas, the text screen to the page's mirror, the
// beeper's edges to WebAudio. A key script from the page's address plays
// against machine time beside the player's keys.
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "host/core/core.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/render/font.h"
#include "host/render/frame.h"
#include "host/runner/runner.h"
#include "host/session/session.h"
#include "host/setup/options.h"
#include "host/web/rgba.h"
#include "pc98/host_file.h"
#include "pc98/machine.h"

extern "C" {
// page_lib.js
double zoq_web_now_ms();
int zoq_web_wait(double ms, int input); // 1 when an input event is waiting
void zoq_web_show();
void zoq_web_present(const uint8_t* rgba, int bytes);
// The next input event: 0 key down, 1 key up (code: KeyboardEvent.code),
// 2 focus lost, 3 pause; -1 when none waits.
int zoq_web_next_event(char* code, int size);
void zoq_web_text(const char* utf8);
void zoq_web_clock(int seconds_left); // -1: no answer clock on the screen
void zoq_web_beep(double at_ms, int on, double hz);
void zoq_web_snap(const char* name, const uint8_t* rgba, int bytes);
void zoq_web_exit(int status);
}

namespace host {

namespace {

constexpr double NS_PER_MS = 1e6;
// The beeper's edges keep their machine spacing; the page's clock and the
// machine's may drift apart this far before the two are set together again.
constexpr int64_t BEEP_RESYNC_NS = 5'000'000;

struct PageHost final : PacedHost {
    double timer_hz = 0;
    int64_t beep_offset = 0; // wall ns minus machine ns of the beeper's edges
    bool beep_synced = false;
    std::vector<uint8_t> rgba;

    void power_on(double beeper_clock_hz) override { timer_hz = beeper_clock_hz; }
    int64_t now_ns() override { return std::llround(zoq_web_now_ms() * NS_PER_MS); }
    bool wait_until(int64_t deadline_ns, bool input) override {
        const double ms = static_cast<double>(deadline_ns - now_ns()) / NS_PER_MS;
        return zoq_web_wait(ms > 0 ? ms : 0, input ? 1 : 0) != 0;
    }
    void show() override { zoq_web_show(); }
    void present(const std::vector<uint8_t>& rgb) override {
        to_rgba(rgb, rgba);
        zoq_web_present(rgba.data(), static_cast<int>(rgba.size()));
    }
    bool next_event(InputEvent& e) override {
        char code[32];
        for (int kind; (kind = zoq_web_next_event(code, sizeof code)) >= 0;) {
            switch (kind) {
            case 0:
            case 1:
                if (auto usage = key_usage_by_code(code)) {
                    e = {kind == 0 ? InputKind::key_down : InputKind::key_up, *usage};
                    return true;
                }
                break; // a key the machine has not
            case 2: e = {InputKind::focus_lost, 0}; return true;
            case 3: e = {InputKind::pause, 0}; return true;
            default: break;
            }
        }
        return false;
    }
    void beeper(uint64_t ns, bool on, uint16_t divisor) override {
        const int64_t offset = now_ns() - static_cast<int64_t>(ns);
        if (!beep_synced || std::llabs(offset - beep_offset) > BEEP_RESYNC_NS) beep_offset = offset;
        beep_synced = true;
        const double hz = timer_hz / (divisor == 0 ? 65536.0 : static_cast<double>(divisor));
        zoq_web_beep(static_cast<double>(static_cast<int64_t>(ns) + beep_offset) / NS_PER_MS,
                     on ? 1 : 0, hz);
    }
};

std::string screen_text(const pc98::Machine& m) {
    std::string text;
    for (int r = 0; r < pc98::TEXT_ROWS; ++r) text += pc98::console_row_utf8(m.console, r) + "\n";
    return text;
}

// The answer clock as the game draws it (print_timer_bar): ten blocks on row
// 20 after a six-cell label, red for the seconds left, white for those gone.
// Its text never changes, only its colours. -1 when the row holds no clock.
int clock_seconds_left(const pc98::Console& c) {
    constexpr int ROW = 19, FIRST = 26, SECONDS = 10;
    constexpr uint16_t BLOCK = 0x81A1; // ■
    constexpr uint8_t COLOUR = 0xE0, RED = 0x40;
    int left = 0;
    for (int s = 0; s < SECONDS; ++s) {
        const pc98::Cell& cell = c.cells[ROW][FIRST + 2 * s];
        if (cell.code != BLOCK || cell.kind != pc98::CellKind::left) return -1;
        left += (cell.attr & COLOUR) == RED;
    }
    return left;
}

// The core, and beside it the script's runner, each on its own wake-up.
// The text mirror follows the screen a frame at a time, and is written only
// when its text differs: the clock redraws the same characters many times a
// second.
struct PageLink final : pc98::HostLink {
    PacedLink paced;
    runner::Runner runner;
    uint64_t seen = UINT64_MAX;
    std::string mirrored; // never empty once written: 25 rows of at least "\n"
    int clock = -1;

    PageLink(const Options& o, PageHost& platform) : paced(o, platform) {
        // When its steps are done the player carries on.
        runner.limit_ns = UINT64_MAX;
        runner.after_steps_ns = UINT64_MAX;
        // A failed step quotes its script line, which the page shows.
        runner.report = [](const std::string& message) {
            write_stderr(escape_text(message, true) + "\n");
        };
    }

    void mirror(const pc98::Machine& m) {
        if (m.console.changes == seen) return;
        seen = m.console.changes;
        std::string text = screen_text(m);
        if (text != mirrored) {
            mirrored = std::move(text);
            zoq_web_text(mirrored.c_str());
        }
        const int left = clock_seconds_left(m.console);
        if (left != clock) zoq_web_clock(clock = left);
    }

    void frame(pc98::Machine& m) override {
        mirror(m);
        paced.frame(m);
    }
    void wake(pc98::Machine& m, pc98::WakeSet due) override {
        if (due & pc98::wake_bit(pc98::WAKE_RUNNER)) runner.wake(m);
        if (due & pc98::wake_bit(pc98::WAKE_PACER)) paced.wake(m, due);
    }
    void beeper(pc98::Machine& m, uint64_t ns, bool on, uint16_t divisor) override {
        paced.beeper(m, ns, on, divisor);
    }
};

// A key script longer than this is no script.
constexpr uint64_t SCRIPT_MAX_BYTES = 16u << 20;

int run_page(const Options& o, const std::string& script) {
    PageHost platform;
    PageLink link(o, platform);
    if (!script.empty()) {
        std::string text, why;
        if (!pc98::read_regular_file(script, SCRIPT_MAX_BYTES, text, &why)) {
            write_stderr("zoq: cannot read script: " + escape_text(why) + "\n");
            return runner::STATUS_BAD_INPUT;
        }
        if (auto e = link.runner.script.load(std::move(text))) {
            write_stderr("script:" + std::to_string(e->line) + ": " + escape_text(e->message) +
                         "\n    " + escape_text(e->source) + "\n");
            return runner::STATUS_BAD_INPUT;
        }
    }
    // A snap shows its frame at once and keeps it on the page.
    std::vector<uint8_t> rgb, rgba;
    link.runner.snap = [&](const pc98::Machine& m, const std::string& name, std::string&) {
        render_frame(m, load_font(o.font.empty() ? default_font_path() : o.font), rgb);
        to_rgba(rgb, rgba);
        zoq_web_present(rgba.data(), static_cast<int>(rgba.size()));
        link.mirror(m);
        zoq_web_snap(name.c_str(), rgba.data(), static_cast<int>(rgba.size()));
        return true;
    };

    pc98::Machine m(machine_config(o));
    link.paced.start(m);
    if (!script.empty()) link.runner.start(m);
    const int status = run_session(m, o, link);
    // What stays on the screen, the usage message too (a run that never
    // drew is never shown by the core).
    render_frame(m, load_font(o.font.empty() ? default_font_path() : o.font), rgb);
    platform.present(rgb);
    link.mirror(m);
    return status;
}

} // namespace

} // namespace host

// The page's arguments: "--script FILE" first when it has one (the common
// options give --script to the headless host alone), then zoq's own.
int main(int argc, char** argv) {
    std::string script;
    if (argc >= 3 && std::string(argv[1]) == "--script") {
        script = argv[2];
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    host::Options options;
    int status = 2;
    if (host::parse_options(argc, argv, options) == host::ParseResult::run) {
        try {
            status = host::run_page(options, script);
        } catch (const std::exception& e) {
            host::write_stderr("zoq: " + host::escape_text(e.what()) + "\n");
            status = 1;
        }
    }
    zoq_web_exit(status);
    return status;
}
