// The page's host: the paced core on the browser. The core's waits yield to
// the page on timers (asyncify unwinds the program's stack meanwhile), its
// frames go to the page's canvas, the text screen to the page's mirror, the
// beeper's edges to WebAudio. A key script from the page's address plays
// against machine time beside the player's keys. A game the player plays is
// recorded for the page to keep; a game resumed replays its record at
// machine speed first. The machine starts on the font less its kanji while
// the page fetches the whole.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>

#include "host/core/core.h"
#include "host/core/screen_facts.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/render/font.h"
#include "host/render/frame.h"
#include "host/runner/clock.h"
#include "host/runner/record.h"
#include "host/runner/runner.h"
#include "host/session/session.h"
#include "host/setup/options.h"
#include "host/web/net_page.h"
#include "host/web/page_events.h"
#include "host/web/rgba.h"
#include "host/web/screen_table.h"
#include "host/words/words.h"
#include "pc98/digest.h"
#include "pc98/host_file.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"

extern "C" {
// page_lib.js
double zoq_web_now_ms();
int zoq_web_wait(double ms, int input); // 1 when an input event is waiting
void zoq_web_show();
void zoq_web_present(const uint8_t* rgba, int bytes);
// The next input event's kind (page_events.h), with a key's
// KeyboardEvent.code; -1 when none waits.
int zoq_web_next_event(char* code, int size);
void zoq_web_text(const char* utf8);
void zoq_web_time_left(int seconds_left); // -1: no answer clock on the screen
void zoq_web_beep(double at_ms, int on, double hz);
void zoq_web_snap(const char* name, const uint8_t* rgba, int bytes);
void zoq_web_exit(int status);
// Waits until the page has written the whole font to its path; 0 when it
// could not fetch it.
int zoq_web_font_wait();
void zoq_web_record(const char* text); // the record's next lines
void zoq_web_clock(double ms);         // the machine's clock, at each frame of a recorded game
void zoq_web_screen_table(const char* json); // screen_table.h, once before the first text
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
            switch (static_cast<PageEvent>(kind)) {
            case PageEvent::key_down:
            case PageEvent::key_up:
                if (auto usage = key_usage_by_code(code)) {
                    e = {static_cast<PageEvent>(kind) == PageEvent::key_down ? InputKind::key_down
                                                                             : InputKind::key_up,
                         *usage};
                    return true;
                }
                break; // a key the machine has not
            case PageEvent::focus_lost: e = {InputKind::focus_lost, 0}; return true;
            case PageEvent::pause: e = {InputKind::pause, 0}; return true;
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

// The glyphs the frames are drawn with: the start's, until a screen holds a
// character they lack; then the whole font, waited for if it is still on
// its way. No frame is drawn with a glyph missing that the whole font has.
struct PageFont {
    Font font;
    std::string whole_path;
    bool whole = true;
    uint64_t covered = UINT64_MAX; // console.changes when last looked at

    PageFont(const std::string& start, const std::string& whole_font) : whole_path(whole_font) {
        if (start.empty()) {
            read_font(whole_path, font);
            return;
        }
        read_font(start, font);
        whole = false;
    }

    // Before any frame is drawn.
    const Font& cover(const pc98::Machine& m) {
        if (whole || m.console.changes == covered) return font;
        covered = m.console.changes;
        for (int r = 0; r < pc98::console_rows(m.console); ++r)
            for (const pc98::Cell& c : m.console.cells[r]) {
                const char32_t ch = pc98::sjis_to_unicode(c.code);
                int width = 0;
                if ((c.attr & pc98::ATTR_VISIBLE) && ch >= 0x20 && ch != 0x7F &&
                    !font_glyph(font, ch, width)) {
                    if (!zoq_web_font_wait())
                        throw std::runtime_error("cannot fetch font " + whole_path);
                    read_font(whole_path, font);
                    whole = true;
                    return font;
                }
            }
        return font;
    }
};

std::string screen_text(const pc98::Machine& m) {
    std::string text;
    for (int r = 0; r < pc98::TEXT_ROWS; ++r) text += pc98::console_row_utf8(m.console, r) + "\n";
    return text;
}

// What the page adds to each frame: the text mirror follows the screen a
// frame at a time, written only when its text differs (the clock redraws the
// same characters many times a second); the font covers the screen; a
// recorded game's clock goes to the page.
struct PageClient final : pc98::HostLink {
    PageFont& fonts;
    std::string mirrored;
    uint64_t seen = UINT64_MAX;
    int clock = -1;
    bool recording = false;

    explicit PageClient(PageFont& f) : fonts(f) {}

    void mirror(const pc98::Machine& m) {
        if (m.console.changes == seen) return;
        seen = m.console.changes;
        std::string text = screen_text(m);
        if (text != mirrored) {
            mirrored = std::move(text);
            zoq_web_text(mirrored.c_str());
        }
        // The clock the machine was started with: a record's, when resumed.
        const int left =
            clock_seconds_left(m.console, runner::environment_clock(m.config.environment));
        if (left != clock) zoq_web_time_left(clock = left);
    }

    void frame(pc98::Machine& m) override {
        mirror(m);
        fonts.cover(m);
        // The page adds the clock to the record as it is left, so a
        // reloaded game goes on at the frame it was left at.
        if (recording) zoq_web_clock(static_cast<double>(m.now / 1'000'000));
    }
};

// A key script longer than this is no script.
constexpr uint64_t SCRIPT_MAX_BYTES = 16u << 20;

// A script= run is the script's; a game the player plays is recorded, and
// one resumed replays its record (a script too) before the player goes on.
int run_page(const Options& given, const std::string& script, const std::string& resume,
             const std::string& font_start, const std::string& net_role) {
    Options o = given;
    if (std::string both = shared_output(planned_outputs(o)); !both.empty()) {
        write_stderr("zoq: " + both + "\n");
        return runner::STATUS_BAD_INPUT;
    }
    PageHost platform;
    PageFont fonts(font_start, o.font.empty() ? default_font_path() : o.font);
    PageClient client(fonts);
    PacedSession session;
    session.font = &fonts.font;
    session.clients = {&client};
    // A failed step quotes its script line, which the page shows.
    session.report = [](const std::string& message) {
        write_stderr(escape_text(message, true) + "\n");
    };
    const bool resuming = script.empty() && !resume.empty();
    const std::string& steps = resuming ? resume : script;
    runner::Script loaded;
    std::string text;
    if (!steps.empty()) {
        std::string why;
        if (!pc98::read_regular_file(steps, SCRIPT_MAX_BYTES, text, &why)) {
            write_stderr("zoq: cannot read script: " + escape_text(why) + "\n");
            return runner::STATUS_BAD_INPUT;
        }
        // Only a record the page wrote is resumed; record.js drops one refused.
        if (resuming) {
            if (auto e = runner::record_fault(text)) {
                write_stderr("zoq: the game left on this quiz is no record of a game, line " +
                             std::to_string(e->line) + ": " + escape_text(e->message) + "\n    " +
                             escape_text(e->source) + "\n");
                return runner::STATUS_BAD_INPUT;
            }
        }
        if (auto e = loaded.load(text)) {
            write_stderr("script:" + std::to_string(e->line) + ": " + escape_text(e->message) +
                         "\n    " + escape_text(e->source) + "\n");
            return runner::STATUS_BAD_INPUT;
        }
    }
    RecordPlan plan;
    if (script.empty()) {
        // The record's start time and language, whatever the address says.
        plan.resume = resuming ? text : "";
        plan.sink = [](std::string_view t) { zoq_web_record(std::string(t).c_str()); };
        session.plan = &plan;
        client.recording = true;
    } else {
        session.script = std::move(loaded);
        // A snap shows its frame at once and keeps it on the page.
        session.snap = [&](const pc98::Machine& m, const std::string& name, std::string&) {
            std::vector<uint8_t> rgb, rgba;
            render_frame(m, fonts.cover(m), rgb);
            to_rgba(rgb, rgba);
            zoq_web_present(rgba.data(), static_cast<int>(rgba.size()));
            client.mirror(m);
            zoq_web_snap(name.c_str(), rgba.data(), static_cast<int>(rgba.size()));
            return true;
        };
    }
    // What stays on the screen, the usage message too (a run that never
    // drew is never shown by the core).
    session.finished = [&](const pc98::Machine& m) {
        std::vector<uint8_t> rgb;
        render_frame(m, fonts.cover(m), rgb);
        platform.present(rgb);
        client.mirror(m);
    };
    // A network game agrees its start before the machine starts.
    net::NetGame game;
    NetLink net(game);
    if (!net_role.empty()) {
        if (int status = connect_page_net(o, game, net_role); status >= 0) return status;
        plug_page_net(session, net);
    }
    return run_paced(o, platform, session);
}

} // namespace

} // namespace host

// For the page's scripts while the machine runs, as
// Module.ccall("zoq_page_layout", "string") and the like.
extern "C" {
// Where the play screen's parts stand, as JSON (host/core/screen_facts.h):
// a view of the screen of the page's own finds the question and the choices
// there.
EMSCRIPTEN_KEEPALIVE const char* zoq_page_layout() {
    static const std::string json = host::layout_json();
    return json.c_str();
}
// The machine's state digest as 16 hex digits (pc98/digest.h); "" while no
// machine runs.
EMSCRIPTEN_KEEPALIVE const char* zoq_page_state_digest() {
    static char hex[17];
    hex[0] = 0;
    if (pc98::detail::current)
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(pc98::state_digest(*pc98::detail::current)));
    return hex;
}
}

// The page's arguments first: "--script FILE" or "--resume FILE" (a
// record) when it has one (the common options give --script to the headless
// host alone), "--font-start FILE" when --font is still on its way,
// "--words LANG" for the page's words where they differ from --lang's,
// "--net host", "--net guest" or "--net watch" for a network game over the page's data
// channel and "--net-delay MS" for its input delay (zoq's own option is the
// native --host's and --join's); then zoq's own.
int main(int argc, char** argv) {
    std::string script, resume, font_start, words, net_role, net_delay;
    for (std::string* page_arg; argc >= 3; argv += 2, argc -= 2) {
        const std::string name = argv[1];
        if (name == "--script")
            page_arg = &script;
        else if (name == "--resume")
            page_arg = &resume;
        else if (name == "--font-start")
            page_arg = &font_start;
        else if (name == "--words")
            page_arg = &words;
        else if (name == "--net")
            page_arg = &net_role;
        else if (name == "--net-delay")
            page_arg = &net_delay;
        else
            break;
        *page_arg = argv[2];
        argv[2] = argv[0];
    }
    zoq_web_screen_table(host::screen_table_json().c_str());
    host::Options options;
    int status = runner::STATUS_BAD_INPUT;
    if (host::parse_options(argc, argv, options) == host::ParseResult::run) {
        if (!words.empty()) host::choose_words(words);
        // netplay.js gives whole milliseconds, 1..1000.
        if (const long ms = std::strtol(net_delay.c_str(), nullptr, 10); ms > 0 && ms <= 1000)
            options.net_delay_ms = static_cast<uint64_t>(ms);
        try {
            status = host::run_page(options, script, resume, font_start, net_role);
        } catch (const std::exception& e) {
            host::write_stderr("zoq: " + host::escape_text(e.what()) + "\n");
            status = 1;
        }
    }
    zoq_web_exit(status);
    return status;
}
