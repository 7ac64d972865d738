// The page's host: the machine paced to the browser's clock. The program
// busy-polls; whenever its clock runs ahead of the page's, the host yields to
// the page on a timer (asyncify unwinds the program's stack meanwhile) and
// presents the frame, the text mirror and the beeper's changes there.
#include <array>
#include <cmath>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/font.h"
#include "host/frame.h"
#include "host/options.h"
#include "host/run.h"
#include "host/runner/runner.h"
#include "host/web/page_keys.h"
#include "pc98/host_file.h"
#include "pc98/machine.h"

extern "C" {
// page_lib.js
double zoq_web_now_ms();
int zoq_web_wait(double ms); // 1 when the page was hidden meanwhile
void zoq_web_present(const uint8_t* rgba, int bytes);
void zoq_web_text(const char* utf8);
void zoq_web_beep(double at_ms, int on, double hz);
int zoq_web_next_key(); // usage | down << 16 (usage 0: all keys up), or -1 for none
void zoq_web_snap(const char* name, const char* text, const uint8_t* rgba, int bytes);
void zoq_web_exit(int status);
}

namespace host {

namespace {

constexpr uint64_t NS_PER_MS = 1'000'000;
// Control comes back every millisecond of machine time; once the machine is
// ahead of the page's clock it yields until it is about one frame behind,
// so the page runs the machine in bursts of a frame, some sixty a second.
constexpr uint64_t WAKE_STEP_NS = 1'000'000;
constexpr double YIELD_BEHIND_MS = 16.0;
// A stall longer than this (a debugger, a busy page) is not caught up.
constexpr double MAX_LAG_MS = 100.0;
// As in the window: every key reaches the machine held at least this long.
constexpr uint64_t MIN_HOLD_NS = 30'000'000;

struct HostKey {
    bool down = false;
    bool up_pending = false;
    uint64_t down_at = 0;
};

struct PageLink final : pc98::HostLink {
    const Font& font;
    double origin_ms = 0; // page time of machine time 0
    std::vector<uint8_t> rgb, rgba, shown;
    uint64_t drawn_visible = UINT64_MAX, drawn_text = UINT64_MAX, mirrored_text = UINT64_MAX;
    std::array<HostKey, KEY_USAGES> keys{};
    std::array<int, 128> held{}; // host keys holding each PC-98 key
    int ups_pending = 0;

    // A script from the page's address plays against machine time; when its
    // steps are done the player carries on.
    bool scripted = false;
    runner::Runner steps;

    explicit PageLink(const Font& f) : font(f) {
        steps.limit_ns = UINT64_MAX;
        steps.after_steps_ns = UINT64_MAX;
        steps.snap = [this](const pc98::Machine& m, const std::string& name, std::string&) {
            show(m);
            zoq_web_snap(name.c_str(), screen_text(m).c_str(), rgba.data(),
                         static_cast<int>(rgba.size()));
            return true;
        };
    }

    static std::string screen_text(const pc98::Machine& m) {
        std::string text;
        for (int r = 0; r < pc98::TEXT_ROWS; ++r)
            text += pc98::console_row_utf8(m.console, r) + "\n";
        return text;
    }

    double ahead_ms(const pc98::Machine& m) const {
        return origin_ms + static_cast<double>(m.now) / NS_PER_MS - zoq_web_now_ms();
    }
    void restart_clock(const pc98::Machine& m) {
        origin_ms = zoq_web_now_ms() - static_cast<double>(m.now) / NS_PER_MS;
    }

    void wake(pc98::Machine& m) override {
        if (scripted) steps.wake(m);
        if (!scripted || m.wake_at > m.now + WAKE_STEP_NS) m.wake_at = m.now + WAKE_STEP_NS;
        const double ahead = ahead_ms(m);
        if (ahead < -MAX_LAG_MS) restart_clock(m);
        if (ahead <= 0) return;
        show(m);
        if (zoq_web_wait(ahead + YIELD_BEHIND_MS)) {
            // Hidden: the machine stood still; it goes on from where it was.
            release_all(m);
            restart_clock(m);
        }
        take_keys(m);
    }

    void beeper(pc98::Machine& m, uint64_t ns, bool on, uint16_t divisor) override {
        const double hz =
            pc98::beeper_clock_hz(m) / (divisor == 0 ? 65536.0 : static_cast<double>(divisor));
        zoq_web_beep(origin_ms + static_cast<double>(ns) / NS_PER_MS, on ? 1 : 0, hz);
    }

    bool content_changed(const pc98::Machine& m) const {
        if (m.visible_changes != drawn_visible || m.console.changes != drawn_text) return true;
        for (const auto& row : m.console.cells)
            for (const pc98::Cell& c : row)
                if ((c.attr & (pc98::ATTR_BLINK | pc98::ATTR_VISIBLE)) ==
                    (pc98::ATTR_BLINK | pc98::ATTR_VISIBLE))
                    return true;
        return false;
    }

    void show(const pc98::Machine& m) {
        if (m.console.changes != mirrored_text) {
            mirrored_text = m.console.changes;
            std::string text;
            for (int r = 0; r < pc98::TEXT_ROWS; ++r)
                text += pc98::console_row_utf8(m.console, r) + "\n";
            zoq_web_text(text.c_str());
        }
        if (!content_changed(m)) return;
        drawn_visible = m.visible_changes;
        drawn_text = m.console.changes;
        render_frame(m, font, rgb);
        if (rgb == shown) return;
        shown = rgb;
        rgba.resize(static_cast<size_t>(FRAME_W) * FRAME_H * 4);
        for (size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
            rgba[o] = rgb[i];
            rgba[o + 1] = rgb[i + 1];
            rgba[o + 2] = rgb[i + 2];
            rgba[o + 3] = 255;
        }
        zoq_web_present(rgba.data(), static_cast<int>(rgba.size()));
    }

    void press(pc98::Machine& m, int usage) {
        HostKey& k = keys[static_cast<size_t>(usage)];
        if (k.down) {
            k.up_pending = false;
            return;
        }
        k.down = true;
        k.down_at = m.now;
        const PageKeys t = page_keys_for(usage);
        for (int i = 0; i < t.count; ++i)
            if (held[t.scan[i]]++ == 0) pc98::key_down(m, t.scan[i]);
    }

    void release(pc98::Machine& m, int usage) {
        HostKey& k = keys[static_cast<size_t>(usage)];
        if (!k.down) return;
        k = HostKey{};
        const PageKeys t = page_keys_for(usage);
        for (int i = 0; i < t.count; ++i)
            if (held[t.scan[i]] > 0 && --held[t.scan[i]] == 0) pc98::key_up(m, t.scan[i]);
    }

    void release_all(pc98::Machine& m) {
        keys.fill(HostKey{});
        held.fill(0);
        ups_pending = 0;
        pc98::release_all_keys(m);
    }

    void take_keys(pc98::Machine& m) {
        if (ups_pending > 0) {
            ups_pending = 0;
            for (int u = 0; u < KEY_USAGES; ++u) {
                HostKey& k = keys[static_cast<size_t>(u)];
                if (!k.up_pending) continue;
                if (m.now - k.down_at >= MIN_HOLD_NS)
                    release(m, u);
                else
                    ++ups_pending;
            }
        }
        for (int e; (e = zoq_web_next_key()) >= 0;) {
            const int usage = e & 0xFFFF;
            if (usage == 0) { // the page lost the keyboard
                release_all(m);
                continue;
            }
            if (usage >= KEY_USAGES) continue;
            if (e >> 16) {
                press(m, usage);
                continue;
            }
            HostKey& k = keys[static_cast<size_t>(usage)];
            if (!k.down) continue;
            if (m.now - k.down_at >= MIN_HOLD_NS) {
                release(m, usage);
            } else if (!k.up_pending) {
                k.up_pending = true;
                ++ups_pending;
            }
        }
    }
};

} // namespace

// A key script longer than this is no script.
constexpr uint64_t SCRIPT_MAX_BYTES = 16u << 20;

int run_page(const Options& o, const std::string& script) {
    PageLink link(load_font(o.font.empty() ? default_font_path() : o.font));
    if (!script.empty()) {
        std::string text, why;
        if (!pc98::read_regular_file(script, SCRIPT_MAX_BYTES, text, &why)) {
            std::cerr << "zoq: cannot read script: " << why << "\n";
            return runner::STATUS_BAD_INPUT;
        }
        if (auto e = runner::parse_script(text, link.steps.steps)) {
            std::cerr << "script:" << e->line << ": " << e->message << "\n    " << e->source
                      << "\n";
            return runner::STATUS_BAD_INPUT;
        }
        link.scripted = true;
    }
    pc98::Machine m(machine_config(o));
    link.restart_clock(m);
    m.wake_at = WAKE_STEP_NS;
    if (link.scripted) link.steps.start(m);
    const int status = run_program(m, o, link);
    link.show(m);
    pc98::set_current_machine(nullptr);
    return status;
}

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
            std::cerr << "zoq: " << e.what() << "\n";
            status = 1;
        }
    }
    zoq_web_exit(status);
    return status;
}
