#include "host/sdl/window.h"

#include <SDL.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/frame.h"
#include "host/output_file.h"
#include "host/run.h"
#include "host/sdl/keymap.h"
#include "host/sdl/pacer.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/sound.h"
#include "host/sdl/video.h"
#include "host/text_escape.h"

namespace host {

namespace {

// The host gets control back every millisecond of machine time. Once the
// machine is ahead of the wall clock it sleeps until it is this far behind,
// so the process wakes a few hundred times a second rather than a thousand:
// the machine stays between 4 ms behind and 1 ms ahead of real time.
constexpr uint64_t WAKE_STEP_NS = 1'000'000;
constexpr uint64_t SLEEP_SLACK_NS = 4'000'000;
// Host events are taken at least this often in wall time.
constexpr int64_t PUMP_EVERY_NS = 1'000'000;
// A tap shorter than one polling pass of the menu (a few key tests of 1 ms
// each) could fall between two senses and be lost; the machine sees every
// key held at least this long.
constexpr uint64_t MIN_HOLD_NS = 30'000'000;

struct HostKey {
    bool down = false;
    uint64_t down_at = 0;
    bool up_pending = false;
};

struct WindowLink final : pc98::HostLink {
    const Options& opts;
    Pacer pacer;
    Video video;
    Sound sound;
    const Font* font = nullptr;
    bool opened = false;
    std::vector<uint8_t> rgb, shown;
    uint64_t drawn_visible = UINT64_MAX, drawn_text = UINT64_MAX;
    bool redraw = true;
    int64_t last_pump = 0;

    // --event-log FILE: monotonic times of the first frame shown and of
    // each key reaching the machine, for the benchmarks.
    // Written as it goes (the benchmarks read it while the window runs), and
    // first opened with the window: a run that shows only the usage screen
    // leaves an older log alone.
    OutputFile log;
    FileIds inputs;
    bool shown_once = false;

    std::array<HostKey, SDL_NUM_SCANCODES> keys{};
    std::array<int, 128> held{}; // host keys holding each PC-98 key
    int ups_pending = 0;

    explicit WindowLink(const Options& o) : opts(o) {}
    ~WindowLink() override {
        std::string why;
        if (log.is_open() && !log.commit(why))
            std::cerr << "zoq: cannot write " << escape_text(opts.event_log) << ": " << why << "\n";
        sound_close(sound);
        video_close(video);
        if (SDL_WasInit(0) != 0) SDL_Quit();
    }

    void frame(pc98::Machine& m) override {
        if (!opened) {
            // Nothing on the screen yet: a run that ends now (the usage
            // message) never shows a window.
            if (m.visible_changes == 0 && m.console.changes == 0) return;
            open(m);
        }
        pump(m);
        present(m);
        sound_idle(sound, m.now);
    }

    void wake(pc98::Machine& m) override {
        if (pacer_ahead_ns(pacer, m.now) > 0) pacer_wait(pacer, m.now + SLEEP_SLACK_NS);
        if (opened && wall_now_ns() - last_pump >= PUMP_EVERY_NS) pump(m);
        m.wake_at = m.now + WAKE_STEP_NS;
    }

    void beeper(pc98::Machine&, uint64_t ns, bool on, uint16_t divisor) override {
        sound_beeper(sound, ns, on, divisor);
    }

    void open(pc98::Machine& m) {
        font = &load_font(opts.font.empty() ? default_font_path() : opts.font);
        std::string error;
        if (!video_open(video, opts, error))
            throw std::runtime_error("cannot open a window: " + error);
        opened = true;
        if (!opts.event_log.empty()) {
            inputs = run_inputs(opts);
            if (!log.open(opts.event_log, OutputMode::live, inputs, error))
                std::cerr << "zoq: cannot write " << escape_text(opts.event_log) << ": " << error
                          << "\n";
        }
        // Opening took wall time the machine did not see pass.
        pacer_start(pacer, m.now);
    }

    bool content_changed(const pc98::Machine& m) const {
        if (m.visible_changes != drawn_visible || m.console.changes != drawn_text) return true;
        // Blinking text changes with the clock alone; those frames are
        // rendered and compared.
        for (const auto& row : m.console.cells)
            for (const pc98::Cell& c : row)
                if ((c.attr & (pc98::ATTR_BLINK | pc98::ATTR_VISIBLE)) ==
                    (pc98::ATTR_BLINK | pc98::ATTR_VISIBLE))
                    return true;
        return false;
    }

    void present(const pc98::Machine& m) {
        if (content_changed(m)) {
            render_frame(m, *font, rgb);
            drawn_visible = m.visible_changes;
            drawn_text = m.console.changes;
            if (rgb != shown) {
                shown = rgb;
                redraw = true;
            }
        }
        if (!redraw) return;
        video_present(video, shown);
        redraw = false;
        if (!shown_once) log_line("first-frame " + std::to_string(wall_now_ns()));
        shown_once = true;
    }

    void log_line(const std::string& line) {
        if (!log.is_open()) return;
        log.write(line + "\n");
        log.flush();
    }

    void press(pc98::Machine& m, SDL_Scancode sc, uint64_t now) {
        HostKey& k = keys[sc];
        if (k.down) {
            k.up_pending = false; // pressed again before a deferred release
            return;
        }
        k.down = true;
        k.down_at = now;
        const KeyTargets t = pc98_keys_for(sc);
        for (int i = 0; i < t.count; ++i)
            if (held[t.scan[i]]++ == 0) pc98::key_down(m, t.scan[i]);
        log_line("key-down " + std::to_string(static_cast<int>(sc)) + " " +
                 std::to_string(wall_now_ns()));
    }

    void release(pc98::Machine& m, SDL_Scancode sc) {
        HostKey& k = keys[sc];
        if (!k.down) return;
        k.down = false;
        k.up_pending = false;
        const KeyTargets t = pc98_keys_for(sc);
        for (int i = 0; i < t.count; ++i)
            if (held[t.scan[i]] > 0 && --held[t.scan[i]] == 0) pc98::key_up(m, t.scan[i]);
    }

    void release_all(pc98::Machine& m) {
        for (auto& k : keys) k = HostKey{};
        held.fill(0);
        ups_pending = 0;
        pc98::release_all_keys(m);
    }

    void key_event(pc98::Machine& m, const SDL_KeyboardEvent& e) {
        const SDL_Scancode sc = e.keysym.scancode;
        if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
        if (e.type == SDL_KEYDOWN) {
            if (e.repeat) return;
            const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
            if (sc == SDL_SCANCODE_F11 ||
                (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER))) {
                video_toggle_fullscreen(video);
                redraw = true;
                return;
            }
            if (sc == SDL_SCANCODE_F12) {
                screenshot(m);
                return;
            }
            press(m, sc, m.now);
            return;
        }
        HostKey& k = keys[sc];
        if (!k.down) return;
        if (m.now - k.down_at < MIN_HOLD_NS) {
            if (!k.up_pending) ++ups_pending;
            k.up_pending = true;
            return;
        }
        release(m, sc);
    }

    void deferred_releases(pc98::Machine& m) {
        if (ups_pending == 0) return;
        ups_pending = 0;
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
            HostKey& k = keys[sc];
            if (!k.up_pending) continue;
            if (m.now - k.down_at >= MIN_HOLD_NS)
                release(m, static_cast<SDL_Scancode>(sc));
            else
                ++ups_pending;
        }
    }

    void screenshot(const pc98::Machine& m) {
        render_frame(m, *font, rgb);
        std::string error;
        const std::string path = save_screenshot(rgb, error);
        if (path.empty())
            std::cerr << "zoq: screenshot not saved: " << error << "\n";
        else
            std::cerr << "zoq: screenshot saved as " << path << "\n";
    }

    void pump(pc98::Machine& m) {
        last_pump = wall_now_ns();
        deferred_releases(m);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: throw pc98::SwitchedOff{0};
            case SDL_KEYDOWN:
            case SDL_KEYUP: key_event(m, e.key); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: throw pc98::SwitchedOff{0};
                case SDL_WINDOWEVENT_FOCUS_LOST: release_all(m); break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED: redraw = true; break;
                default: break;
                }
                break;
            default: break;
            }
        }
        if (redraw && !shown.empty()) {
            video_present(video, shown);
            redraw = false;
        }
    }
};

} // namespace

int run_window(const Options& o) {
    pc98::Machine m(machine_config(o));
    WindowLink link(o);
    // The audio device itself opens at the first note.
    sound_init(link.sound, !o.mute, pc98::beeper_clock_hz(m), o.volume);
    pacer_start(link.pacer, 0);
    m.wake_at = WAKE_STEP_NS;
    const int status = run_program(m, o, link);
    pc98::set_current_machine(nullptr);
    return status;
}

} // namespace host
