// A game played on the paced core is recorded as its keys reach the
// machine: the record replayed by the script runner gives the same notes at
// the same nanoseconds and the same last screen, and a game resumed from it
// replays it at machine speed and goes on live from where it was left.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include "host/core/core.h"
#include "host/core/keytable.h"
#include "host/runner/runner.h"
#include "host/session/session.h"
#include "pc98/console.h"

namespace {

using host::InputEvent;
using host::InputKind;

constexpr int64_t MS = 1'000'000;
constexpr int64_t T0 = 5'000 * MS;
constexpr uint16_t HID_Z = 0x1D, HID_X = 0x1B;
const std::string ASSETS = std::string(ZOQ_SOURCE_DIR) + "/assets";

using Beep = std::tuple<uint64_t, bool, uint16_t>;

// A wall clock that moves only when the core waits, and input events at set
// wall times after the screen shows.
struct Host final : host::PacedHost {
    int64_t t = T0;
    std::deque<std::pair<int64_t, InputEvent>> events; // at: after the show
    int shows = 0, waits = 0, waits_at_first_present = -1;
    int64_t shown_at = 0;
    std::vector<uint8_t> first, last; // frames presented
    std::vector<Beep> beeps;

    int64_t now_ns() override { return t; }
    bool wait_until(int64_t deadline, bool input) override {
        ++waits;
        if (input && !events.empty() && shown_at + events.front().first <= deadline) {
            t = std::max(t, shown_at + events.front().first);
            return true;
        }
        t = std::max(t, deadline);
        return false;
    }
    bool next_event(InputEvent& e) override {
        if (!shows || events.empty() || shown_at + events.front().first > t) return false;
        e = events.front().second;
        events.pop_front();
        return true;
    }
    void show() override {
        if (shows++ == 0) shown_at = t;
    }
    void present(const std::vector<uint8_t>& rgb) override {
        if (first.empty()) {
            first = rgb;
            waits_at_first_present = waits;
        }
        last = rgb;
    }
    void beeper(uint64_t ns, bool on, uint16_t divisor) override {
        beeps.emplace_back(ns, on, divisor);
    }
    void at(int64_t ms, InputKind kind, uint16_t code = 0) {
        events.push_back({ms * MS, InputEvent{kind, code}});
    }
};

host::Options options() {
    host::Options o;
    o.program_args = {ASSETS + "/sample-mini.txt"};
    o.start_time = 1'000'000;
    o.data_dir = ASSETS;
    return o;
}

// Into the first question, a key held as the window loses the focus, a
// pause, a tap shorter than the core's least hold, then the window closes.
void play(Host& h) {
    h.at(1'500, InputKind::key_down, host::HID_RETURN);
    h.at(1'580, InputKind::key_up, host::HID_RETURN);
    h.at(2'450, InputKind::key_down, HID_Z);
    h.at(2'500, InputKind::focus_lost);
    h.at(2'510, InputKind::key_up, HID_Z);
    h.at(3'000, InputKind::pause);
    h.at(3'700, InputKind::pause);
    h.at(4'200, InputKind::key_down, HID_X);
    h.at(4'205, InputKind::key_up, HID_X);
    h.at(6'333, InputKind::quit);
}

struct Played {
    std::string record, screen;
    Host host;
    int status = -1;
};

Played play_paced(host::RecordPlan plan, const std::function<void(Host&)>& input) {
    Played p;
    input(p.host);
    plan.sink = [&p](std::string_view text) { p.record += text; };
    testing::internal::CaptureStdout();
    p.status = host::run_paced(options(), p.host, &plan);
    p.screen = testing::internal::GetCapturedStdout();
    return p;
}

struct Replay : runner::RunnerLink {
    std::vector<Beep> beeps;
    void beeper(pc98::Machine&, uint64_t ns, bool on, uint16_t divisor) override {
        beeps.emplace_back(ns, on, divisor);
    }
};

TEST(Record, APacedGameReplaysToTheSameNotesAndScreen) {
    Played live = play_paced({}, play);
    ASSERT_EQ(live.status, 0);
    for (const char* line : {"\nstart-time 1000000.000000000\n", "\ndown RETURN\n", "\nup Z\n"})
        EXPECT_NE(live.record.find(line), std::string::npos) << line << live.record;
    ASSERT_FALSE(live.host.beeps.empty());

    host::Options o = options();
    pc98::Machine m(host::machine_config(o));
    Replay replay;
    replay.runner.report = [](const std::string&) {}; // it ends where the game was left
    ASSERT_FALSE(replay.runner.script.load(live.record));
    replay.runner.start(m);
    testing::internal::CaptureStdout();
    host::run_session(m, o, replay);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), live.screen);
    EXPECT_EQ(replay.beeps, live.host.beeps);
}

TEST(Record, AResumedGameGoesOnWhereItWasLeft) {
    Played left = play_paced({}, play);
    host::RecordPlan plan;
    plan.resume = left.record;
    bool declined = false;
    plan.declined = [&declined] { declined = true; };
    Played resumed = play_paced(plan, [](Host& h) { h.at(1'000, InputKind::quit); });
    EXPECT_FALSE(declined);
    EXPECT_FALSE(plan.program_ended);
    // At machine speed: nothing waited for the wall clock before the screen
    // showed where the game was left.
    EXPECT_EQ(resumed.host.shows, 1);
    EXPECT_EQ(resumed.host.shown_at, T0);
    EXPECT_EQ(resumed.host.waits_at_first_present, 0);
    EXPECT_EQ(resumed.host.first, left.host.last);
    // Its record goes on after the one it resumed.
    ASSERT_FALSE(resumed.record.empty());
    EXPECT_TRUE(resumed.record.starts_with("at ")) << resumed.record;
}

// The window asks over the first screen: RETURN resumes, ESC starts the
// machine again without the record.
TEST(Record, TheQuestionResumesOrStartsAfresh) {
    Played left = play_paced({}, play);
    struct Case {
        uint16_t answer;
        bool afresh;
    } cases[] = {{host::HID_RETURN, false}, {host::HID_ESCAPE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afresh ? "afresh" : "resume");
        host::RecordPlan plan;
        plan.resume = left.record;
        plan.ask = true;
        bool declined = false;
        plan.declined = [&declined] { declined = true; };
        Played p = play_paced(plan, [&c](Host& h) {
            h.at(200, InputKind::key_down, c.answer);
            h.at(260, InputKind::key_up, c.answer);
            h.at(1'500, InputKind::quit);
        });
        EXPECT_EQ(declined, c.afresh);
        EXPECT_EQ(p.record.starts_with("# "), c.afresh) << p.record;
        // The question it was left at, or the menu of a fresh start.
        EXPECT_EQ(p.screen.find("Ｅnd Programe") != std::string::npos, c.afresh) << p.screen;
    }
}

// A record cut short of its last line break: nothing reaches the sink
// before the player chose; afresh, the new record starts clean; resumed,
// the break comes first, so the record and what follows read as lines.
TEST(Record, ARecordWithoutItsLastLineBreakGoesOnOrGivesWayWhole) {
    Played left = play_paced({}, play);
    ASSERT_TRUE(left.record.ends_with("\n"));
    const std::string cut = left.record.substr(0, left.record.size() - 1);
    for (bool afresh : {false, true}) {
        SCOPED_TRACE(afresh ? "afresh" : "resume");
        host::RecordPlan plan;
        plan.resume = cut;
        plan.ask = true;
        Played p = play_paced(plan, [afresh](Host& h) {
            const uint16_t key = afresh ? host::HID_ESCAPE : host::HID_RETURN;
            h.at(200, InputKind::key_down, key);
            h.at(260, InputKind::key_up, key);
            h.at(1'500, InputKind::quit);
        });
        if (afresh) {
            EXPECT_TRUE(p.record.starts_with("# A game of zoq")) << p.record;
            continue;
        }
        EXPECT_TRUE(p.record.starts_with("\nat ")) << p.record;
        EXPECT_FALSE(runner::record_fault(cut + p.record)) << cut + p.record;
    }
}

// A record holds what a recorder writes and nothing else; the rest of the
// script language, or no script at all, is refused by its line.
TEST(Record, ARecordHoldsOnlyWhatARecorderWrites) {
    Played live = play_paced({}, play);
    EXPECT_FALSE(runner::record_fault(live.record)) << live.record;
    EXPECT_FALSE(runner::record_fault("start-time 5\nlang en\nat 12\n  down RETURN # held\r\n"));
    const std::string head = "# zoq\nstart-time 1000000\nat 1500.000000\ndown RETURN\n";
    struct Case {
        std::string line, word;
    } cases[] = {{"snap shot", "snap"},     {"until Which one", "until"}, {"wait 100", "wait"},
                 {"press RETURN", "press"}, {"timeout 10", "timeout"},    {"settle", "settle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto e = runner::record_fault(head + c.line + "\nup RETURN\n");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->line, 5);
        EXPECT_EQ(e->source, c.line);
        EXPECT_NE(e->message.find("'" + c.word + "'"), std::string::npos) << e->message;
    }
    const auto bad = runner::record_fault(head + "down NOSUCHKEY\n");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->line, 5);
}

} // namespace
