#include "host/sdl/window.h"
#include "host/words/words.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "check/question_check.h"
#include "host/core/core.h"
#include "host/core/help.h"
#include "host/core/keytable.h"
#include "host/io/message_cap.h"
#include "host/io/output_file.h"
#include "host/io/signals.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/net/net_play.h"
#include "host/render/frame.h"
#include "host/runner/runner.h"
#include "host/sdl/gamepad.h"
#include "host/sdl/library.h"
#include "host/sdl/saved_game.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/sound.h"
#include "host/sdl/video.h"
#include "host/sdl/virtual_pad.h"
#include "host/session/session.h"
#include "host/setup/config.h"
#include "pc98/host_file.h"
#include "pc98/scancodes.h"

namespace host {

namespace {

// SDL's scancodes are the USB HID usages of the keyboard page.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RETURN == HID_RETURN &&
              SDL_SCANCODE_F11 == HID_F11 && SDL_SCANCODE_F12 == HID_F12 &&
              SDL_SCANCODE_KP_ENTER == HID_KP_ENTER && SDL_SCANCODE_KP_1 == 0x59 &&
              SDL_SCANCODE_INTERNATIONAL3 == 0x89 && SDL_SCANCODE_RALT == 0xE6);

constexpr int64_t NS_PER_MS = 1'000'000;
constexpr int64_t PAD_LOOK_NS = 4'000'000;
constexpr int64_t LONG_WAIT_NS = 5 * NS_PER_MS;
constexpr int64_t TITLE_NOTE_NS = 2'000'000'000; // the volume shown in the title
constexpr int64_t DROP_NOTE_NS = 5'000'000'000;  // why a dropped file is not played

// Over the picture while a dropped file waits to be played.
std::vector<std::string> drop_prompt(const std::string& path) {
    const std::string name = escape_text(std::filesystem::path(path).filename().string());
    return {
        "",
        // cells: 78
        "  " + trf("Play %s instead of this game?", {name}),
        "",
        // cells: 67
        "    RETURN   " + std::string(tr("play it (this game stays to be resumed)")),
        // cells: 67
        "    ESC      " + std::string(tr("go on with this game")),
    };
}

struct SdlHost final : PacedHost {
    const Options& opts;
    Video video;
    Sound sound;
    SDL_Event pending{};
    bool has_pending = false;
    std::deque<InputEvent> queue; // what one SDL event became
    Gamepads pads;
    VirtualPads virtual_pads;
    // Why the machine stands still: any of these pauses it.
    bool pause_key = false, unfocused = false, hidden = false, help = false;
    bool paused = false;
    std::vector<uint8_t> last_frame; // the machine's, under the help
    std::vector<std::pair<uint16_t, KeyList>> bound;
    int volume = 50;
    bool muted = false;
    bool told_link = false; // that the settings go through a symbolic link
    // --event-log: written as it goes (the benchmarks read it while the
    // window runs), and first opened with the window: a run that shows only
    // the usage screen leaves an older log alone.
    OutputFile event_log;
    int64_t title_until = 0;
    // Shown over the picture, where full screen has no title: the volume or
    // the mode for a moment, "paused" while the machine stands still.
    std::string note;
    int64_t note_until = 0;
    // A network game's wait for the other side, over the picture while it lasts.
    std::string waiting;
    bool net_game = false;
    // A question file dropped on the window: asked about while a game is
    // on (the machine paused), then played in place of this one.
    std::string drop_ask, next_file;
    bool played = false; // a key has reached the game
    FileIds inputs;
    // The font is read while SDL opens the window: the core's load of it
    // then finds it ready (or, should this one fail, tries and says why).
    std::thread font_reader;

    explicit SdlHost(const Options& o) : opts(o) {
        font_reader = std::thread([path = o.font.empty() ? default_font_path() : o.font] {
            try {
                load_font(path);
            } catch (const std::exception&) {
            }
        });
    }
    ~SdlHost() override {
        if (font_reader.joinable()) font_reader.join();
        std::string why;
        if (event_log.is_open() && !event_log.commit(why))
            write_stderr(
                "zoq: " + trf("cannot write %s: %s", {escape_text(opts.event_log), host::tr(why)}) +
                "\n");
        sound_close(sound);
        virtual_pads_close(virtual_pads);
        gamepads_stop(pads);
        video_close(video);
        if (SDL_WasInit(0) != 0) SDL_Quit();
    }

    void power_on(double beeper_clock_hz) override {
        // The audio device itself opens at the first note.
        volume = opts.volume;
        muted = opts.mute;
        sound_init(sound, !opts.mute, beeper_clock_hz, opts.volume);
        sound.verbose = opts.verbose;
    }

    int64_t now_ns() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }

    // SDL's wait sleeps in the display connection and wakes on its events;
    // it counts whole milliseconds. A frame's wait is rounded up, so it
    // ends with one wake-up; a short one sleeps its last fraction of a
    // millisecond to the nanosecond.
    bool wait_until(int64_t deadline, bool input) override {
        if (input && ending_signal()) return true;
        if (input && video.window) {
            virtual_pads_poll(virtual_pads); // its events are SDL's from here
            gamepads_update(pads);           // pads plugged in or out, and their buttons
            if (has_pending || !queue.empty()) return true;
            const int64_t left = deadline - now_ns();
            const bool pads_in = gamepads_unwatched(pads);
            if (left >= LONG_WAIT_NS && !pads_in) {
                has_pending = SDL_WaitEventTimeout(
                    &pending, static_cast<int>((left + NS_PER_MS - 1) / NS_PER_MS));
                return has_pending;
            }
            if (left >= NS_PER_MS && !pads_in) {
                has_pending = SDL_WaitEventTimeout(&pending, static_cast<int>(left / NS_PER_MS));
                if (has_pending) return true;
            }
            // A pad the watch cannot wait on is asked every few
            // milliseconds; SDL's own wait would look every one.
            if (left >= NS_PER_MS && pads_in) {
                if ((has_pending = SDL_PollEvent(&pending))) return true;
                deadline = std::min(deadline, now_ns() + PAD_LOOK_NS);
            }
        }
        // An absolute deadline, so an interrupted sleep resumes to the same end.
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR)
            if (input && ending_signal()) return true;
        return false;
    }

    void show() override {
        if (video.window) return; // a game started afresh after the resume question
        std::string error;
        if (!video_open(video, opts, error))
            throw std::runtime_error(trf("cannot open a window: %s", {error}));
        // Without pads the game plays on; the keyboard is enough.
        if (!gamepads_start(pads, opts.bindings.pads, error))
            write_stderr("zoq: " + trf("no gamepads: %s", {error}) + "\n");
        if (!opts.virtual_pad.empty()) {
            if (virtual_pads_open(virtual_pads, opts.virtual_pad, error))
                gamepads_watch_file(pads, opts.virtual_pad);
            else
                write_stderr(
                    "zoq: " +
                    trf("cannot read %s: %s", {escape_text(opts.virtual_pad), host::tr(error)}) +
                    "\n");
        }
        if (!opts.event_log.empty()) {
            inputs = run_inputs(opts);
            if (!event_log.open(opts.event_log, OutputMode::live, inputs, error))
                write_stderr(
                    "zoq: " +
                    trf("cannot write %s: %s", {escape_text(opts.event_log), host::tr(error)}) +
                    "\n");
        }
    }

    void log(const std::string& line) override {
        if (!event_log.is_open()) return;
        event_log.write(line + "\n");
        event_log.flush();
    }

    void present(const std::vector<uint8_t>& rgb) override {
        last_frame = rgb;
        const std::string shown = !waiting.empty()  ? waiting
                                  : !note.empty()   ? note
                                  : paused && !help ? std::string(tr("paused"))
                                                    : "";
        if (!help && drop_ask.empty() && shown.empty()) return video_present(video, rgb);
        const Font& font = load_font(opts.font.empty() ? default_font_path() : opts.font);
        std::vector<uint8_t> over = rgb;
        if (!drop_ask.empty()) {
            draw_text_over(over, font, drop_prompt(drop_ask));
            return video_present(video, over);
        }
        if (!help) {
            draw_note_over(over, font, shown);
            return video_present(video, over);
        }
        std::array<bool, PADS> plugged{};
        for (int i = 0; i < PADS; ++i) plugged[i] = pads.slots[i].pad != nullptr;
        const std::vector<std::string> lines =
            help_lines(bound, opts.bindings.pads, plugged, [](uint16_t usage) {
                return std::string(
                    SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(usage))));
            });
        draw_text_over(over, font, lines);
        if (!note.empty()) draw_note_over(over, font, note);
        video_present(video, over);
    }

    bool next_event(InputEvent& out) override {
        // A signal is seen at the next wake-up: within a frame or so, within
        // a second while paused (SDL's wait sleeps through it).
        if (int sig = ending_signal()) {
            out = {InputKind::quit, static_cast<uint16_t>(128 + sig)};
            return true;
        }
        if (note_until && now_ns() >= note_until) {
            note.clear();
            note_until = 0;
            push(InputKind::redraw);
        }
        virtual_pads_poll(virtual_pads);
        gamepads_update(pads);
        SDL_Event e;
        while (queue.empty()) {
            if (has_pending) {
                e = pending;
                has_pending = false;
            } else if (!SDL_PollEvent(&e)) {
                return false;
            }
            translate(e);
        }
        out = queue.front();
        queue.pop_front();
        if (out.kind == InputKind::key_down || out.kind == InputKind::position_down) played = true;
        return true;
    }

    void push(InputKind kind, uint16_t code = 0) { queue.push_back({kind, code}); }

    void translate(const SDL_Event& e) {
        std::array<bool, PADS> had{};
        for (int i = 0; i < PADS; ++i) had[i] = pads.slots[i].pad != nullptr;
        if (gamepads_event(pads, e, queue)) {
            for (int i = 0; i < PADS; ++i)
                if (had[i] != (pads.slots[i].pad != nullptr))
                    log((had[i] ? "pad-out " : "pad-in ") + std::to_string(i + 1) + " " +
                        std::to_string(now_ns()));
            return;
        }
        switch (e.type) {
        case SDL_QUIT: push(InputKind::quit); break;
        case SDL_DROPFILE:
        case SDL_DROPTEXT: {
            // SDL hands the text over: ours to free.
            const std::string what = e.drop.file ? e.drop.file : "";
            SDL_free(e.drop.file);
            if (e.type == SDL_DROPFILE) dropped(what);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: key(e.key); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: push(InputKind::quit); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                push(InputKind::focus_lost);
                gamepads_forget_held(pads);
                unfocused = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused = false; break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: hidden = true; break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                hidden = false;
                push(InputKind::redraw);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: push(InputKind::redraw); break;
            default: break;
            }
            break;
        default: break;
        }
        update_pause();
    }

    // The core pauses and resumes on each pause event: one each way.
    void update_pause() {
        const bool want =
            pause_key || help || !drop_ask.empty() || (opts.pause && (unfocused || hidden));
        if (want == paused) return;
        paused = want;
        push(InputKind::pause);
        if (video.window)
            SDL_SetWindowTitle(video.window,
                               paused ? std::string(tr("zoq (paused)")).c_str() : "zoq");
        push(InputKind::redraw);
    }

    void show_note(std::string text, int64_t for_ns = TITLE_NOTE_NS) {
        note = std::move(text);
        note_until = now_ns() + for_ns;
        push(InputKind::redraw);
    }

    // A word over the last picture until the player closes the window or
    // presses ESC or RETURN (a pad's Back or Start); the machine stands
    // still meanwhile.
    void hold_note(const std::string& text) {
        if (!video.window) return;
        waiting = text;
        if (!last_frame.empty()) present(last_frame);
        InputEvent e;
        for (;;) {
            while (next_event(e)) {
                if (e.kind == InputKind::quit) return;
                if (e.kind == InputKind::redraw && !last_frame.empty()) present(last_frame);
                if (e.kind == InputKind::key_down &&
                    (e.code == HID_ESCAPE || e.code == HID_RETURN || e.code == HID_KP_ENTER))
                    return;
                if (e.kind == InputKind::position_down &&
                    (e.code == pc98::SCAN_ESC || e.code == pc98::SCAN_RETURN))
                    return;
            }
            wait_until(now_ns() + 1'000'000'000, true);
        }
    }

    // A file dropped on the window: a question file plays (asked first
    // while a game is on); anything else is said, and the game goes on.
    void dropped(const std::string& path) {
        const std::string name = escape_text(std::filesystem::path(path).filename().string());
        auto refuse = [&](const std::string& why) {
            write_stderr("zoq: " + why + "\n");
            show_note(why, DROP_NOTE_NS);
        };
        if (net_game)
            return refuse(trf("%s is not played: a network game plays on to its end", {name}));
        if (!drop_ask.empty()) return;
        std::string raw, why;
        if (!pc98::read_regular_file(path, pc98::DOS_MAX_FILE_BYTES, raw, &why))
            return refuse(trf("cannot play %s: %s; the game goes on", {name, tr(why)}));
        if (check::check_questions(path, raw).questions == 0)
            return refuse(trf("%s is no question file (no question in it that the game would "
                              "ask); the game goes on",
                              {name}));
        if (!played) {
            next_file = path;
            return push(InputKind::quit);
        }
        drop_ask = path;
        update_pause();
    }

    void key(const SDL_KeyboardEvent& e) {
        const SDL_Scancode sc = e.keysym.scancode;
        if (sc <= SDL_SCANCODE_UNKNOWN || sc > 0xFF) return;
        const auto usage = static_cast<uint16_t>(sc);
        const bool down = e.type == SDL_KEYDOWN && !e.repeat;
        // The question over a dropped file: RETURN plays it, ESC goes on.
        if (!drop_ask.empty()) {
            if (!down) return;
            if (usage == HID_RETURN || usage == HID_KP_ENTER) {
                next_file = drop_ask;
                drop_ask.clear();
                update_pause();
                return push(InputKind::quit);
            }
            if (usage == HID_ESCAPE) {
                drop_ask.clear();
                update_pause();
            }
            return;
        }
        // Any key ends the help, and does nothing else.
        if (help) {
            if (down) show_help(false);
            return;
        }
        const WindowKey what =
            window_key(usage, (e.keysym.mod & KMOD_SHIFT) != 0, (e.keysym.mod & KMOD_ALT) != 0);
        if (what == WindowKey::pause) {
            if (down) pause_key = !pause_key;
            return;
        }
        if (e.type == SDL_KEYUP) return push(InputKind::key_up, usage);
        if (e.repeat) return; // a held key is one press, as on the machine
        switch (what) {
        case WindowKey::none: return push(InputKind::key_down, usage);
        case WindowKey::help: return show_help(true);
        case WindowKey::fullscreen:
            video_toggle_fullscreen(video);
            keep_setting("fullscreen", video.fullscreen ? "yes" : "no");
            show_note(std::string(video.fullscreen ? tr("full screen (F11: back to the window)")
                                                   : tr("window")));
            return push(InputKind::redraw);
        case WindowKey::screenshot: return push(InputKind::screenshot);
        case WindowKey::mute: return set_sound(volume, !muted);
        case WindowKey::volume_down: return set_sound(std::max(0, volume - VOLUME_STEP), muted);
        case WindowKey::volume_up:
            return set_sound(std::min(VOLUME_MAX, volume + VOLUME_STEP), muted);
        case WindowKey::pause: return;
        }
    }

    // Over the last frame, with the machine paused: the core's redraw
    // presents it again, with or without the page.
    void show_help(bool on) {
        help = on;
        update_pause();
        push(InputKind::redraw);
    }

    // A change of the volume or the mute is kept in the settings file, the
    // one line rewritten and the rest of the file as it was.
    void set_sound(int v, bool mute) {
        const bool volume_changed = v != volume, mute_changed = mute != muted;
        volume = v;
        muted = mute;
        sound_set(sound, !muted, volume);
        if (video.window)
            SDL_SetWindowTitle(video.window,
                               muted ? std::string(tr("zoq (sound off)")).c_str()
                                     : trf("zoq (volume %s)", {std::to_string(volume)}).c_str());
        title_until = now_ns() + TITLE_NOTE_NS;
        show_note(muted ? std::string(tr("sound off"))
                        : trf("volume %s", {std::to_string(volume)}));
        if (volume_changed) keep_setting("volume", std::to_string(volume));
        if (mute_changed) keep_setting("mute", muted ? "yes" : "no");
    }

    // A setting the window's keys change (volume, mute, full screen) stays
    // for the next start, the one line rewritten and the rest as it was.
    void keep_setting(std::string_view name, const std::string& value) {
        std::string why, followed;
        if (!save_setting(opts, name, value, why, &followed))
            write_stderr("zoq: " + trf("the settings were not saved: %s", {why}) + "\n");
        if (!followed.empty() && !told_link) {
            told_link = true;
            write_stderr("zoq: " + followed + "\n");
        }
    }

    // key.NAME lines name a key as it is labelled: what it types on this
    // keyboard's layout, or SDL's name for it ("Keypad 1", "Return").
    std::vector<std::pair<uint16_t, KeyList>> key_bindings() override {
        std::vector<std::pair<uint16_t, KeyList>> out;
        MessageCap cap;
        for (const KeyBinding& b : opts.bindings.keys) {
            const SDL_Keycode k = SDL_GetKeyFromName(b.key.c_str());
            const SDL_Scancode sc =
                k == SDLK_UNKNOWN ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromKey(k);
            const auto usage = static_cast<uint16_t>(sc);
            std::string why;
            if (k == SDLK_UNKNOWN)
                why = trf("no key is named '%s'", {escape_text(b.key)});
            else if (sc == SDL_SCANCODE_UNKNOWN || usage > 0xFF)
                why = trf("no key types '%s' on this keyboard", {escape_text(b.key)});
            else if (window_key(usage, false, false) != WindowKey::none)
                why = trf("'%s' belongs to the window", {escape_text(b.key)});
            if (!why.empty()) {
                if (cap.show(b.line, why))
                    write_stderr("zoq: " + escape_text(opts.bindings.file) + ":" +
                                 std::to_string(b.line) + ": " + why + "\n");
                continue;
            }
            out.emplace_back(usage, b.targets);
        }
        write_stderr(cap.unshown("zoq: " + escape_text(opts.bindings.file)));
        bound = out;
        return out;
    }

    void beeper(uint64_t ns, bool on, uint16_t divisor) override {
        sound_beeper(sound, ns, on, divisor);
    }

    void idle(uint64_t virtual_ns) override {
        sound_idle(sound, virtual_ns);
        if (title_until && now_ns() >= title_until && video.window) {
            title_until = 0;
            if (!paused) SDL_SetWindowTitle(video.window, "zoq");
        }
    }

    void save_frame(const std::vector<uint8_t>& rgb) override {
        std::string error;
        const std::string path = save_screenshot(rgb, error, screenshot_folder());
        if (path.empty())
            write_stderr("zoq: " + trf("screenshot not saved: %s", {error}) + "\n");
        else
            write_stderr("zoq: " + trf("screenshot saved as %s", {escape_text(path)}) + "\n");
    }
};

constexpr int64_t NET_NOTE_NS = 5'000'000'000; // the input delay, shown at the start
constexpr int64_t NET_WAIT_STEP_NS = 2'000'000;

// The network game on the window: the lockstep's wake-ups, its waits with
// the window live, and how it ends.
struct NetLink final : pc98::HostLink {
    net::NetGame& game;
    SdlHost& platform;
    std::string start_note; // what connect() said of the delay
    bool stopped = false;   // the game ended the run
    NetLink(net::NetGame& g, SdlHost& p) : game(g), platform(p) {}
    void wake(pc98::Machine& m, pc98::WakeSet due) override {
        if (due & pc98::wake_bit(game.slot)) game.wake(m);
    }

    void plug(pc98::Machine& m, PacedLink& link) {
        link.keys().relay = [this](pc98::Machine& mm, bool down, uint8_t scan) {
            // The other player's keys do nothing here.
            game.local_key(mm, down, scan);
        };
        game.apply = [&link](pc98::Machine& mm, const net::KeyChange& c) {
            link.keys().add(mm, c.at_ns, c.down, c.scan);
        };
        game.stop = [this](pc98::Machine&, int status, const std::string& why) {
            stopped = true;
            if (!why.empty()) write_stderr(escape_text(why, true) + "\n");
            // The game stands where it stopped, saying why, until the
            // player closes the window.
            const std::string who(game.watching()                     ? tr("the host")
                                  : game.player() == net::Player::one ? tr("player 2")
                                                                      : tr("player 1"));
            if (status == net::STATUS_PEER_GONE && !game.ended_by_player())
                platform.hold_note(
                    trf("%s has left: the game stopped, its record kept (ESC closes the window)",
                        {who}));
            else if (status == net::STATUS_OUT_OF_STEP)
                platform.hold_note(std::string(
                    tr("the two machines went out of step: the game stopped, its record kept")));
            throw pc98::SwitchedOff{status};
        };
        game.wait_turn = [this, &link](pc98::Machine& mm, const std::string& waiting) {
            if (waiting != platform.waiting) {
                platform.waiting = waiting;
                platform.push(InputKind::redraw);
            }
            link.stand_by(mm, platform.now_ns() + NET_WAIT_STEP_NS);
        };
        game.turn_came = [this, &link](pc98::Machine& mm) {
            platform.waiting.clear();
            platform.push(InputKind::redraw);
            link.stand_by(mm, 0);
        };
        link.while_paused = [this](pc98::Machine& mm) { game.idle(mm); };
        game.start(m);
    }
};

} // namespace

// One question file's run in the window; a file dropped on it to play
// next is left in the host's next_file.
int play_file(Options& o, std::optional<SdlHost>& window) {
    const bool net_game = net_game_wanted(o);
    // The other side plays on: a window that is away does not stop the game.
    if (net_game) o.pause = false;
    // Every run of the window host needs SDL, even one that shows only the
    // usage screen, and fails as a window that does not open; a machine
    // without SDL can still play headless.
    std::string why;
    if (!load_sdl(why))
        throw std::runtime_error(trf(
            "cannot open a window: SDL2 did not load: %s (zoq --headless runs without it)", {why}));
    const bool runs = question_file_opens(o);
    if (net_game && !runs) {
        write_stderr("zoq: " + std::string(tr("a network game needs a question file that opens")) +
                     "\n");
        return runner::STATUS_BAD_INPUT;
    }
    std::string state = o.resume && runs ? saved_game_path(o) : "";
    std::vector<PlannedOutput> outputs = planned_outputs(o);
    if (!state.empty()) outputs.push_back({state, trf("the saved game %s", {escape_text(state)})});
    if (std::string both = runs ? shared_output(outputs) : ""; !both.empty()) {
        write_stderr("zoq: " + both + "\n");
        return runner::STATUS_BAD_INPUT;
    }
    // The event log is opened with the window, but held to the outputs'
    // rules before anything starts: a run that could not write it is
    // refused; one that shows only the usage screen leaves it alone.
    if (!o.event_log.empty() && runs &&
        !output_allowed(o.event_log, OutputMode::live, run_inputs(o), why)) {
        write_stderr(
            "zoq: " + trf("cannot write %s: %s", {escape_text(o.event_log), host::tr(why)}) + "\n");
        return runner::STATUS_BAD_INPUT;
    }
    // Ours end the run as headless does (128 + N); SDL's would quit with 0.
    catch_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!o.font.empty() && !preload_font(o.font, why)) {
        write_stderr("zoq: " + escape_text(why) + "\n");
        return runner::STATUS_BAD_INPUT;
    }
    // The game's record: kept for resuming, and to --record's file.
    OutputFile record;
    if (!o.record.empty() && runs && !record.open(o.record, OutputMode::live, run_inputs(o), why)) {
        write_stderr("zoq: " + trf("cannot write %s: %s", {escape_text(o.record), host::tr(why)}) +
                     "\n");
        return runner::STATUS_BAD_INPUT;
    }
    if (std::string unsafe = state.empty() ? "" : saved_game_unsafe(state); !unsafe.empty()) {
        write_stderr("zoq: the game is not kept for resuming: " + unsafe + "\n");
        state.clear();
    }
    SavedGameLock lock;
    if (!state.empty() && !lock.take(state)) {
        write_stderr("zoq: " +
                     std::string(tr("another zoq is playing this question file and keeps its "
                                    "game: this one neither resumes it nor keeps one")) +
                     "\n");
        state.clear();
    }
    RecordPlan plan;
    if (auto left = saved_game(state); left && net_game) {
        // A network game starts where the other side does: a game left
        // here stays for another time, and this one keeps none.
        write_stderr("zoq: " +
                     std::string(tr("a game left unfinished on this question file stays to be "
                                    "resumed; this network game is not kept for resuming")) +
                     "\n");
        state.clear();
    } else if (left) {
        plan.resume = *left;
        plan.ask = true;
    }
    SavedGame saved(state, run_inputs(o));
    bool first = true;
    plan.sink = [&](std::string_view text) {
        // The first lines come once the player has chosen: a resumed game's
        // record is the one left with the new lines after it, a game
        // started afresh a new one.
        if (first) {
            saved.begin(plan.resume);
            if (record.is_open()) record.write(plan.resume);
            first = false;
        }
        saved.write(text);
        if (!record.is_open()) return;
        record.write(text);
        record.flush();
    };
    net::NetGame game;
    if (!window) window.emplace(o);
    SdlHost& platform = *window;
    platform.net_game = net_game;
    NetLink net_link(game, platform);
    PacedSession session;
    session.plan = &plan;
    if (net_game) {
        const auto say = [&net_link](const std::string& line) {
            write_stderr(escape_text(line, true) + "\n");
            if (line.find(" input delay ") != std::string::npos)
                net_link.start_note = line.starts_with("zoq: ") ? line.substr(5) : line;
        };
        game.say = say;
        if (int st = connect_net_game(o, game); st >= 0) return st;
        session.clients = {&net_link};
        session.plugged = [&](pc98::Machine& m, PacedLink& link) {
            net_link.plug(m, link);
            if (!net_link.start_note.empty()) platform.show_note(net_link.start_note, NET_NOTE_NS);
        };
        session.ended = [&](pc98::Machine& m, bool closed) {
            if (!net_link.stopped) game.finish(m, closed ? net::Reason::left : net::Reason::ended);
        };
    }
    const int status = run_paced(o, platform, session);
    // A network game that stopped short (the other side gone) stays to be resumed.
    if (plan.program_ended && !net_link.stopped) saved.remove();
    // Closed while it asked: the game left is the record still.
    if (first && record.is_open()) record.write(plan.resume);
    if (record.is_open() && !record.commit(why))
        write_stderr("zoq: " + trf("cannot write %s: %s", {escape_text(o.record), host::tr(why)}) +
                     "\n");
    return status;
}

int run_window(const Options& given) {
    Options o = given;
    std::optional<SdlHost> window;
    for (;;) {
        const int status = play_file(o, window);
        if (!window || window->next_file.empty()) return status;
        // The game left stays to be resumed; the dropped file plays from
        // its first screen, in the same window. --record was the first's.
        o.program_args = {window->next_file};
        window->next_file.clear();
        o.record.clear();
    }
}

} // namespace host
