// The paced core against a host of its own: a wall clock that moves only when
// the core waits, and input events that arrive at set wall times. The
// program is a busy poll of key senses, as the game's waits are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "hardware.h"
#include "host/core/core.h"
#include "host/core/help.h"
#include "host/core/keytable.h"
#include "host/core/pacer.h"
#include "host/render/font.h"

namespace {

using host::InputEvent;
using host::InputKind;

constexpr int64_t MS = 1'000'000;
constexpr int64_t FRAME_NS = pc98::FRAME_NS_MAX;

const host::Font& block_font() {
    static const host::Font font = [] {
        host::Font f;
        host::parse_hex_font("0020:00000000000000000000000000000000\n"
                             "0041:FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n",
                             "test", f);
        return f;
    }();
    return font;
}

struct FakeHost final : host::PacedHost {
    struct Timed {
        int64_t at;
        InputEvent e;
    };
    int64_t t = 5'000 * MS;
    std::deque<Timed> events;
    const pc98::Machine* machine = nullptr;
    int shows = 0, presents = 0, saved = 0, waits = 0;
    int64_t shown_wall = 0;
    uint64_t shown_virtual = 0;
    std::vector<std::pair<bool, uint16_t>> beeps;
    std::vector<std::pair<uint16_t, host::KeyList>> bindings;

    int64_t now_ns() override { return t; }
    bool wait_until(int64_t deadline, bool input) override {
        ++waits;
        if (input && !events.empty() && events.front().at <= deadline) {
            t = std::max(t, events.front().at);
            return true;
        }
        t = std::max(t, deadline);
        return false;
    }
    bool next_event(InputEvent& e) override {
        if (events.empty() || events.front().at > t) return false;
        e = events.front().e;
        events.pop_front();
        return true;
    }
    void show() override {
        ++shows;
        shown_wall = t;
        shown_virtual = machine->now;
    }
    void present(const std::vector<uint8_t>&) override { ++presents; }
    std::vector<std::pair<uint16_t, host::KeyList>> key_bindings() override { return bindings; }
    void beeper(uint64_t, bool on, uint16_t divisor) override { beeps.emplace_back(on, divisor); }
    void save_frame(const std::vector<uint8_t>& rgb) override {
        saved += rgb.size() == 640u * 400 * 3;
    }
};

class Core : public testing::Test {
  protected:
    host::Options opts;
    FakeHost host;
    pc98::Machine m;
    std::unique_ptr<host::PacedLink> link;

    void SetUp() override {
        link = std::make_unique<host::PacedLink>(opts, host, &block_font());
        m.host = link.get();
        host.machine = &m;
        link->start(m);
    }

    // The program polling the keyboard until virtual time ns; probe after each sense.
    void run_to(uint64_t ns, const std::function<void()>& probe = {}) {
        while (m.now < ns) {
            pc98::tick(m, pc98::COST_KEY_SENSE);
            if (probe) probe();
        }
    }
    void draw() { pc98::console_write(m.console, 'A'); }
    bool held(uint8_t scan) const {
        return (m.memory[pc98::BIOS_KEY_STATE + (scan >> 3)] >> (scan & 7)) & 1;
    }
    void at(int64_t wall, InputKind kind, uint16_t code = 0) {
        host.events.push_back({wall, InputEvent{kind, code}});
    }
    // How far the machine stands behind the wall clock (negative: ahead),
    // measured from the moment the screen showed.
    int64_t lag() const {
        return host.t - (host.shown_wall + static_cast<int64_t>(m.now - host.shown_virtual));
    }
};

TEST_F(Core, RunsUnpacedUntilTheProgramDrawsThenShowsOnce) {
    run_to(2'000 * MS);
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.shows, 0);
    EXPECT_EQ(host.t, 5'000 * MS);
    draw();
    run_to(2'100 * MS);
    EXPECT_EQ(host.shows, 1);
    EXPECT_EQ(host.presents, 1);
    EXPECT_GT(host.waits, 0);
}

// A program that clears a black screen and loads its pictures behind it:
// the machine runs unpaced until the first frame that is not all black,
// and from that frame on with the wall clock; a screen that stays black
// is paced after a while all the same.
TEST_F(Core, RunsUnpacedWhileTheFramesAreBlackThenFromTheFirstPictureOnPaced) {
    pc98::port_out(m, pc98::PORT_MODE_FF2, pc98::MODE_FF2_16_COLOURS); // drawn, and black
    run_to(FRAME_NS + 1);
    ASSERT_EQ(host.shows, 1);
    EXPECT_EQ(host.presents, 1);
    run_to(500 * MS);
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.t, host.shown_wall);
    draw();
    run_to(m.now + FRAME_NS + 1);
    const int64_t pictured = host.t;
    EXPECT_EQ(host.presents, 2);
    run_to(m.now + 500 * MS);
    EXPECT_GT(host.waits, 0);
    EXPECT_GE(host.t - pictured, 500 * MS - 5 * FRAME_NS);
}

TEST_F(Core, AScreenThatStaysBlackIsPacedAfterAWhile) {
    pc98::port_out(m, pc98::PORT_MODE_FF2, pc98::MODE_FF2_16_COLOURS);
    run_to(host::UNPACED_BLACK_NS - FRAME_NS);
    EXPECT_EQ(host.waits, 0);
    run_to(host::UNPACED_BLACK_NS + 500 * MS);
    EXPECT_GE(host.waits, 5); // a still screen: a wait every four frames
}

struct StillCase {
    const char* what;
    uint64_t from_ms, to_ms; // after the last change on the screen
    int64_t frames_a_wait;
};

TEST_F(Core, SilentMachineWaitsOnceAFrameThenEveryFourOnceTheScreenStandsStill) {
    constexpr uint64_t STILL_MS = host::STILL_AFTER_NS / MS;
    const StillCase cases[] = {
        {"just drawn", 20, STILL_MS - 10, 1},
        {"standing still", STILL_MS + 100, 10'000, 4},
    };
    draw();
    run_to(1 * MS); // the first frame: shown and drawn
    for (const StillCase& c : cases) {
        SCOPED_TRACE(c.what);
        run_to(c.from_ms * MS);
        const uint64_t virt0 = m.now;
        const int waits0 = host.waits;
        int64_t most_behind = 0, most_ahead = 0;
        run_to(c.to_ms * MS, [&] {
            most_behind = std::max(most_behind, lag());
            most_ahead = std::min(most_ahead, lag());
        });
        const int64_t frames = static_cast<int64_t>(m.now - virt0) / FRAME_NS;
        EXPECT_LE(std::abs(host.waits - waits0 - frames / c.frames_a_wait), 2);
        EXPECT_LE(most_behind, c.frames_a_wait * FRAME_NS + MS);
        EXPECT_GE(most_ahead, -MS);
    }
    EXPECT_EQ(host.presents, 1); // nothing changed after the first frame
}

TEST_F(Core, AKeyReachesTheMachineWhenItArrivesAndTwoKeysInTheirOrder) {
    draw();
    run_to(200 * MS);
    const int64_t z_at = host.t + 5 * MS + 123'456, kp1_at = z_at + 3 * MS;
    at(z_at, InputKind::key_down, 0x1D);   // Z
    at(kp1_at, InputKind::key_down, 0x59); // keypad 1
    int64_t z_seen = 0, kp1_seen = 0;
    int senses_of_z_alone = 0; // the program saw Z before keypad 1 came
    int64_t most_ahead = 0;
    run_to(m.now + 200 * MS, [&] {
        most_ahead = std::min(most_ahead, lag());
        if (!z_seen && held(pc98::SCAN_Z)) z_seen = host.t;
        if (!kp1_seen && held(pc98::SCAN_KP1)) kp1_seen = host.t;
        if (held(pc98::SCAN_Z) && !held(pc98::SCAN_KP1)) ++senses_of_z_alone;
    });
    EXPECT_EQ(z_seen, z_at);
    EXPECT_GE(kp1_seen, kp1_at);
    EXPECT_LE(kp1_seen, kp1_at + FRAME_NS);
    EXPECT_GT(senses_of_z_alone, 0);
    EXPECT_GE(most_ahead, -2 * MS); // a key cut the wait short; the machine ran on time
}

TEST_F(Core, AKeyEndsTheLongWaitOfAStillScreenAtOnce) {
    draw();
    run_to(3'000 * MS);
    const int64_t z_at = host.t + 40 * MS + 1'234;
    at(z_at, InputKind::key_down, 0x1D);
    int64_t z_seen = 0;
    run_to(m.now + 200 * MS, [&] {
        if (!z_seen && held(pc98::SCAN_Z)) z_seen = host.t;
    });
    EXPECT_EQ(z_seen, z_at);
}

TEST_F(Core, QuickTapIsHeldThirtyMillisecondsOfMachineTimeAndNoLonger) {
    draw();
    run_to(200 * MS);
    const int64_t t0 = host.t + 2 * MS;
    at(t0, InputKind::key_down, 0x36); // comma: COMMA and keypad 2
    at(t0 + MS / 2, InputKind::key_up, 0x36);
    uint64_t down_at = 0, up_at = 0;
    run_to(m.now + 300 * MS, [&] {
        if (!down_at && held(pc98::SCAN_KP2)) down_at = m.now;
        if (down_at && !up_at && !held(pc98::SCAN_KP2)) up_at = m.now;
    });
    ASSERT_NE(down_at, 0u);
    EXPECT_FALSE(held(pc98::SCAN_COMMA));
    EXPECT_GE(up_at - down_at, host::MIN_HOLD_NS);
    EXPECT_LE(up_at - down_at, host::MIN_HOLD_NS + static_cast<uint64_t>(MS));
}

TEST_F(Core, HostEventsTable) {
    draw();
    run_to(200 * MS);
    // Two host keys on one PC-98 key: it stays down until both are up.
    at(host.t + MS, InputKind::key_down, 0x5A);     // keypad 2
    at(host.t + 2 * MS, InputKind::key_down, 0x0E); // K: K and keypad 2
    at(host.t + 100 * MS, InputKind::key_up, 0x5A);
    run_to(m.now + 150 * MS);
    EXPECT_TRUE(held(pc98::SCAN_KP2));
    EXPECT_TRUE(held(pc98::SCAN_K));
    // Focus lost: all up.
    at(host.t + MS, InputKind::focus_lost);
    run_to(m.now + 50 * MS);
    EXPECT_FALSE(held(pc98::SCAN_KP2));
    EXPECT_FALSE(held(pc98::SCAN_K));
    // A pad button bound to a key position.
    at(host.t + MS, InputKind::position_down, pc98::SCAN_RETURN);
    run_to(m.now + 50 * MS);
    EXPECT_TRUE(held(pc98::SCAN_RETURN));
    at(host.t + MS, InputKind::position_up, pc98::SCAN_RETURN);
    run_to(m.now + 50 * MS);
    EXPECT_FALSE(held(pc98::SCAN_RETURN));
    // Redraw presents the same frame again; a screenshot gets the frame.
    const int presents = host.presents;
    at(host.t + MS, InputKind::redraw);
    at(host.t + MS, InputKind::screenshot);
    run_to(m.now + 50 * MS);
    EXPECT_EQ(host.presents, presents + 1);
    EXPECT_EQ(host.saved, 1);
    // Closing the host switches the machine off.
    at(host.t + MS, InputKind::quit);
    EXPECT_THROW(run_to(m.now + 50 * MS), pc98::SwitchedOff);
}

TEST_F(Core, KeysTheSettingsRebindPressTheirNewKeysInsteadOfTheirOwn) {
    const host::KeyList z = host::one_key(pc98::SCAN_Z), none;
    host.bindings = {{0x1C, z}, {0x1D, none}}; // Y presses Z; Z presses nothing
    draw();
    run_to(200 * MS);
    at(host.t + MS, InputKind::key_down, 0x1C);
    run_to(m.now + 50 * MS);
    EXPECT_TRUE(held(pc98::SCAN_Z));
    EXPECT_FALSE(held(pc98::SCAN_Y));
    at(host.t + MS, InputKind::key_up, 0x1C);
    at(host.t + 2 * MS, InputKind::key_down, 0x1D);
    run_to(m.now + 50 * MS);
    EXPECT_FALSE(held(pc98::SCAN_Z));
    // Keys nobody rebound keep the table's keys.
    at(host.t + MS, InputKind::key_down, 0x1B);
    run_to(m.now + 50 * MS);
    EXPECT_TRUE(held(pc98::SCAN_X));
}

TEST_F(Core, WhileTheBeeperSoundsTheMachineKeepsWithinTwoMilliseconds) {
    draw();
    run_to(200 * MS);
    pc98::port_out(m, pc98::PORT_SYSTEM_PORT_C_SET, 0x06); // buzzer on
    ASSERT_EQ(host.beeps.size(), 1u);
    run_to(m.now + 100 * MS); // catch up from up to four frames behind
    const uint64_t virt0 = m.now;
    const int waits0 = host.waits;
    int64_t most_behind = 0, most_ahead = 0;
    run_to(virt0 + 200 * MS, [&] {
        most_behind = std::max(most_behind, lag());
        most_ahead = std::min(most_ahead, lag());
    });
    EXPECT_LE(most_behind, host::TIGHT_SLACK_NS + MS);
    EXPECT_GE(most_ahead, -MS);
    EXPECT_GE(host.waits - waits0, 200 * MS / (host::TIGHT_SLACK_NS + MS));
    // Silence: a moment later it is back to the waits of a still screen.
    pc98::port_out(m, pc98::PORT_SYSTEM_PORT_C_SET, 0x07);
    run_to(m.now + host::TIGHT_AFTER_NS + host::STILL_AFTER_NS + 50 * MS);
    const int waits1 = host.waits;
    run_to(m.now + 300 * MS);
    EXPECT_LE(std::abs(host.waits - waits1 - 300 * MS / (4 * FRAME_NS)), 2);
}

TEST_F(Core, PauseStopsMachineTimeAndTheClockPicksUpAfterwards) {
    draw();
    run_to(200 * MS);
    at(host.t + MS, InputKind::key_down, 0x1D);
    at(host.t + 2 * MS, InputKind::pause);
    at(host.t + 3'000 * MS, InputKind::pause);
    uint64_t v_paused = 0;
    int64_t wall_resumed = 0;
    run_to(m.now + 100 * MS, [&] {
        if (!wall_resumed && host.t >= host.events.back().at) {
            wall_resumed = host.t;
            v_paused = m.now;
        }
    });
    EXPECT_TRUE(held(pc98::SCAN_Z)); // held through the pause, not let go by it
    EXPECT_LT(v_paused, 200 * MS + 50 * MS);
    // After the pause the machine is near the wall clock, not 3 s behind.
    const int64_t w = host.t;
    run_to(m.now + 500 * MS);
    EXPECT_LE(std::abs(host.t - w - 500 * MS), FRAME_NS + MS);
}

// An answer key held when the player pauses is not judged at the pause:
// the machine sees it held throughout; a key let go during the pause goes
// up at the going on, and one pressed during it goes down then.
TEST_F(Core, KeysHeldAcrossAPauseAreComparedAtTheGoingOn) {
    draw();
    run_to(200 * MS);
    at(host.t + MS, InputKind::key_down, 0x1D); // Z, held throughout
    at(host.t + MS, InputKind::key_down, 0x1B); // X, let go during the pause
    at(host.t + 100 * MS, InputKind::pause);
    at(host.t + 500 * MS, InputKind::key_up, 0x1B);
    at(host.t + 600 * MS, InputKind::key_down, 0x06); // C, pressed during it
    at(host.t + 1'000 * MS, InputKind::pause);
    uint64_t paused_at = 0, x_up = 0, c_down = 0;
    bool z_seen = false, x_seen = false, z_let_go = false;
    run_to(m.now + 400 * MS, [&] {
        if (!paused_at && host.t >= host.events.back().at) paused_at = m.now;
        z_seen = z_seen || held(pc98::SCAN_Z);
        x_seen = x_seen || held(pc98::SCAN_X);
        if (x_seen && !x_up && !held(pc98::SCAN_X)) x_up = m.now;
        if (!c_down && held(pc98::SCAN_C)) c_down = m.now;
        if (z_seen && !held(pc98::SCAN_Z)) z_let_go = true;
    });
    EXPECT_TRUE(z_seen);
    EXPECT_FALSE(z_let_go);
    ASSERT_NE(paused_at, 0u);
    ASSERT_NE(x_up, 0u);
    ASSERT_NE(c_down, 0u);
    // At the going on: machine time stood still in between.
    EXPECT_LE(x_up - paused_at, 2 * MS);
    EXPECT_LE(c_down - paused_at, 2 * MS);
    EXPECT_TRUE(held(pc98::SCAN_C));
}

TEST_F(Core, BlinkingTextIsPresentedOnlyWhenItsPictureChanges) {
    pc98::console_write(m.console, 0x1B);
    for (char c : std::string("[5mA")) pc98::console_write(m.console, static_cast<uint8_t>(c));
    run_to(10'000 * MS);
    // Blink steps of 30 frames, dark one step in four: two changes a cycle
    // of 120 frames.
    EXPECT_LE(std::abs(host.presents - 1 - 2 * (10'000 * MS / FRAME_NS) / 120), 2);
}

// Text printed again as it stood (the answer clock's bar, many times a
// second) moves the console's count and shows nothing new: no frame is
// rendered for it, and the next real change is.
TEST_F(Core, TextPrintedAgainAsItStoodRendersNoFrame) {
    auto print = [&](const char* bytes) {
        for (const char* p = bytes; *p; ++p)
            pc98::console_write(m.console, static_cast<uint8_t>(*p));
    };
    print("\x1b[1;1H\x81\xA1"); // a double-width square
    run_to(100 * MS);
    const uint64_t renders = link->renders(), changes = m.console.changes;
    for (int i = 0; i < 50; ++i) {
        print("\x1b[1;1H\x81\xA1");
        run_to(m.now + 5 * MS);
    }
    EXPECT_GT(m.console.changes, changes); // its pair broken and made again each time
    EXPECT_EQ(link->renders(), renders);
    print("\x1b[1;1HA");
    run_to(m.now + 50 * MS);
    EXPECT_EQ(link->renders(), renders + 1);
    EXPECT_EQ(host.presents, 2);
}

TEST_F(Core, TheExitFrameShowsTheLastScreenUnlessTheHostWasClosed) {
    draw();
    run_to(200 * MS);
    const int presents = host.presents;
    link->finish(m); // nothing new since the last frame
    EXPECT_EQ(host.presents, presents);
    draw(); // the program's last words, after the last frame
    link->finish(m);
    EXPECT_EQ(host.presents, presents + 1);
    at(host.t + MS, InputKind::quit);
    EXPECT_THROW(run_to(m.now + 50 * MS), pc98::SwitchedOff);
    const int closed = host.presents;
    draw();
    link->finish(m);
    EXPECT_EQ(host.presents, closed);
}

TEST(Pacer, AfterAStallTheClockPicksUpInsteadOfRacing) {
    host::Pacer p;
    host::pacer_start(p, 1'000 * MS, 0);
    EXPECT_EQ(host::pacer_lag(p, 6'000 * MS, MS), 0); // stopped for 5 s: forgiven
    EXPECT_EQ(host::pacer_due(p, MS), 6'000 * MS);
    // A small lag is made up, not forgiven.
    host::pacer_start(p, 1'000 * MS, 0);
    EXPECT_EQ(host::pacer_lag(p, 1'020 * MS, 0), 20 * MS);
    EXPECT_EQ(host::pacer_lag(p, 1'020 * MS, 0), 20 * MS);
    EXPECT_EQ(host::pacer_lag(p, 1'000 * MS, 3 * MS), -3 * MS);
}

struct CodeCase {
    const char* code;
    std::vector<uint8_t> pc98;
};

TEST(KeyTable, BrowserCodesLandOnTheSameKeysAsTheirUsages) {
    const CodeCase cases[] = {
        {"KeyZ", {0x29}},        {"KeyX", {0x2A}},        {"KeyC", {0x2B}},
        {"Numpad1", {0x4A}},     {"Numpad2", {0x4B}},     {"Numpad3", {0x4C}},
        {"KeyM", {0x2F, 0x4A}},  {"Comma", {0x30, 0x4B}}, {"Period", {0x31, 0x4C}},
        {"KeyI", {0x17, 0x43}},  {"KeyJ", {0x23, 0x46}},  {"KeyL", {0x25, 0x48}},
        {"Enter", {0x1C}},       {"NumpadEnter", {0x1C}}, {"Space", {0x34}},
        {"Escape", {0x00}},      {"ArrowUp", {0x3A}},     {"ArrowDown", {0x3D}},
        {"BracketLeft", {0x1A}}, {"Quote", {0x27}},       {"IntlYen", {0x0D}},
        {"Convert", {0x35}},     {"AltRight", {0x73}},    {"ScrollLock", {0x60}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        const auto usage = host::key_usage_by_code(c.code);
        ASSERT_TRUE(usage.has_value());
        const host::KeyList t = host::pc98_keys_for(*usage);
        ASSERT_EQ(t.count, static_cast<int>(c.pc98.size()));
        for (int i = 0; i < t.count; ++i) EXPECT_EQ(t.scan[i], c.pc98[i]);
    }
    for (const char* none : {"F11", "F12", "Pause", "", "KeyÄ", "MetaLeft"})
        EXPECT_FALSE(host::key_usage_by_code(none).has_value()) << none;
    EXPECT_EQ(host::pc98_keys_for(host::HID_F11).count, 0);
    EXPECT_EQ(host::pc98_keys_for(host::HID_F12).count, 0);
    EXPECT_EQ(host::pc98_keys_for(host::HID_PAUSE).count, 0);
}

// The keys page follows the setup: the key table, the settings' rebinds,
// the window's keys, and the pads only while they are plugged in.
TEST(Help, ListsTheKeysOfTheCurrentSetup) {
    // The browser's names; F11 and F12 are not in the table, being the hosts'.
    const host::KeyNamer code = [](uint16_t u) {
        return u == host::HID_F11   ? "F11"
               : u == host::HID_F12 ? "F12"
                                    : std::string(host::key_code_of(u));
    };
    auto row = [](const std::vector<std::string>& lines, const std::string& what) {
        for (const std::string& l : lines)
            if (l.rfind("  " + what + " ", 0) == 0) return l.substr(26);
        return std::string("(missing)");
    };
    const host::PadMap pads = host::default_pad_map();
    const auto plain = host::help_lines({}, pads, {false, false}, code);
    EXPECT_LE(plain.size(), 25u);
    for (const std::string& l : plain) EXPECT_LE(l.size(), 80u) << l;
    EXPECT_EQ(row(plain, "player 1: answer 1"), "KeyZ");
    EXPECT_EQ(row(plain, "player 2: answer 1"), "KeyM, Numpad1");
    EXPECT_EQ(row(plain, "player 2: answer 2"), "KeyK, Comma, Numpad2");
    EXPECT_EQ(row(plain, "menu: up"), "KeyI, ArrowUp, Numpad8");
    EXPECT_EQ(row(plain, "choose, go on"), "Enter, Space, NumpadEnter");
    EXPECT_EQ(row(plain, "window: these keys"), "F1, Shift+Slash");
    EXPECT_EQ(row(plain, "window: full screen"), "F11, Alt+Enter, Alt+NumpadEnter");
    EXPECT_EQ(row(plain, "window: volume up"), "F10");

    // key.m = none, key.q = KP1, and pad 2 plugged in.
    const std::vector<std::pair<uint16_t, host::KeyList>> bound{
        {0x10, host::KeyList{}}, {0x14, host::one_key(pc98::SCAN_KP1)}};
    const auto set = host::help_lines(bound, pads, {false, true}, code);
    EXPECT_EQ(row(set, "player 2: answer 1"), "KeyQ, Numpad1, pad 2 x");
    EXPECT_EQ(row(set, "player 1: answer 1"), "KeyZ");
    EXPECT_EQ(row(set, "menu: down"), "KeyK, Comma, ArrowDown, Numpad2, pad 2 a, pad 2 dpdown");
}

// The page lists its keys from the same tables (keys-data.js, made by the
// build); both are held to one fixture, with the key labelled Y rebound to
// line 1 and the second pad plugged in, the page's tests reading it too.
TEST(Help, ListsWhatThePageLists) {
    const host::KeyNamer code = [](uint16_t u) { return std::string(host::key_code_of(u)); };
    const std::vector<std::pair<uint16_t, host::KeyList>> bound{
        {*host::key_usage_by_code("KeyY"), host::one_key(pc98::SCAN_Z)}};
    const auto lines = host::help_lines(bound, host::default_pad_map(), {false, true}, code);
    std::string got;
    for (size_t i = 0; i < 2 + host::HELP_ROWS.size(); ++i) got += lines.at(i) + "\n";
    std::ifstream f(ZOQ_TEST_FIXTURES "/keys/help-rebound.txt", std::ios::binary);
    const std::string want((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, want);
}

} // namespace
