// Pads through SDL's own controller layer, fed by the virtual pads that
// --virtual-pad drives: what each button, stick move and plug does to the
// PC-98 keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/sdl/gamepad.h"
#include "host/sdl/virtual_pad.h"
#include "pc98/scancodes.h"

namespace {

class Pads : public testing::Test {
  protected:
    std::string feed;
    host::Gamepads pads;
    host::VirtualPads virt;

    void start(const host::PadMap& map = host::default_pad_map()) {
        feed = (std::filesystem::temp_directory_path() /
                ("zoq-pads-" + std::to_string(getpid()) + ".txt"))
                   .string();
        std::ofstream(feed).flush();
        std::string error;
        ASSERT_TRUE(host::gamepads_start(pads, map, error)) << error;
        ASSERT_TRUE(host::virtual_pads_open(virt, feed, error)) << error;
    }
    void TearDown() override {
        host::virtual_pads_close(virt);
        host::gamepads_stop(pads);
        if (SDL_WasInit(0) != 0) SDL_Quit();
        std::remove(feed.c_str());
    }

  public:
    // The PC-98 key changes the lines make, as "+NAME" and "-NAME".
    std::string run(const std::string& lines) {
        std::ofstream(feed, std::ios::app) << lines << "\n";
        host::virtual_pads_poll(virt);
        std::deque<host::InputEvent> out;
        SDL_Event e;
        SDL_PumpEvents();
        while (SDL_PollEvent(&e)) host::gamepads_event(pads, e, out);
        std::string s;
        for (const host::InputEvent& k : out) {
            if (!s.empty()) s += " ";
            s += k.kind == host::InputKind::position_down ? "+" : "-";
            s += std::string(pc98::key_name(static_cast<uint8_t>(k.code)).value_or("?"));
        }
        return s;
    }
};

struct Step {
    const char* lines;
    const char* keys;
};

// Within one step the order is SDL's (an unplugged pad's buttons and stick
// come up in its order), so the changes are compared as sets.
std::multiset<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::multiset<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

void play(Pads& t, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        const std::string got = t.run(s.lines);
        EXPECT_EQ(words(got), words(s.keys)) << s.lines << "\ngave: " << got;
    }
}

TEST_F(Pads, ButtonsAndTheStickPressThePlayersKeys) {
    start();
    play(*this, {
                    {"attach 1", ""},
                    {"down 1 x", "+Z"},
                    {"up 1 x", "-Z"},
                    {"down 1 a\ndown 1 b", "+X +C"},
                    {"up 1 a\nup 1 b", "-X -C"},
                    {"down 1 y\nup 1 y\ndown 1 guide", ""}, // bound to nothing
                    {"attach 2", ""},
                    {"down 2 x\ndown 2 a\ndown 2 b", "+KP1 +KP2 +KP3"},
                    {"up 2 x\nup 2 a\nup 2 b", "-KP1 -KP2 -KP3"},
                    {"down 1 back\nup 1 back", "+ESC -ESC"},
                    // One key held by two pads comes up with the last.
                    {"down 1 start\ndown 2 start", "+RETURN"},
                    {"up 1 start", ""},
                    {"up 2 start", "-RETURN"},
                    {"down 2 dpdown\nup 2 dpdown", "+DOWN -DOWN"},
                    // The stick: pushed past the middle, back near the centre.
                    {"axis 1 lefty -20000", "+UP"},
                    {"axis 1 lefty -10000", ""},
                    {"axis 1 lefty -5000", "-UP"},
                    {"axis 1 leftx 32767", "+RIGHT"},
                    {"down 1 dpright", ""},
                    {"axis 1 leftx 0", ""},
                    {"up 1 dpright", "-RIGHT"},
                    {"axis 2 leftx -32768\naxis 2 leftx 32767", "+LEFT -LEFT +RIGHT"},
                });
}

TEST_F(Pads, UnpluggedPadsLetGoAndTheFirstFreePlaceIsPlayerOne) {
    start();
    play(*this, {
                    {"attach 1\nattach 2", ""},
                    {"down 2 b\naxis 2 lefty 32767", "+KP3 +DOWN"},
                    {"detach 2", "-KP3 -DOWN"},
                    {"detach 1", ""},
                    // Plugged in alone, the other pad now plays as player 1.
                    {"attach 2", ""},
                    {"down 2 x\nup 2 x", "+Z -Z"},
                    {"attach 1", ""},
                    {"down 1 x\nup 1 x", "+KP1 -KP1"},
                });
}

TEST_F(Pads, AfterTheMachineLetGoOfEveryKeyTheNextPressIsAPress) {
    start();
    play(*this,
         {{"attach 1\nattach 2", ""}, {"down 1 start\naxis 1 leftx 32767", "+RETURN +RIGHT"}});
    host::gamepads_forget_held(pads); // the window lost the focus
    play(*this, {
                    {"down 2 start", "+RETURN"},
                    {"up 1 start\naxis 1 leftx 0", ""},
                    {"up 2 start", "-RETURN"},
                    {"axis 1 leftx 32767", "+RIGHT"},
                });
}

TEST_F(Pads, TheSettingsMapDecides) {
    host::PadMap map = host::default_pad_map();
    map[0][static_cast<int>(host::PadButton::y)] = {{pc98::SCAN_RETURN, 0}, 1};
    map[0][static_cast<int>(host::PadButton::x)] = {};
    map[0][static_cast<int>(host::PadButton::a)] = {{pc98::SCAN_KP2, pc98::SCAN_X}, 2};
    start(map);
    play(*this, {
                    {"attach 1", ""},
                    {"down 1 y\nup 1 y", "+RETURN -RETURN"},
                    {"down 1 x\nup 1 x", ""},
                    {"down 1 a\nup 1 a", "+KP2 +X -KP2 -X"},
                });
}

// SDL looks at plugged-in pads only when asked: a thread waits on their
// devices (here the pads' file) and its event ends SDL's wait, which would
// otherwise run to its end; until the file is watched, the pad is asked
// for every few milliseconds.
TEST_F(Pads, ALineForAPluggedInPadEndsSdlsWait) {
    start();
    run("attach 1");
    EXPECT_TRUE(host::gamepads_unwatched(pads));
    host::gamepads_watch_file(pads, feed);
    EXPECT_FALSE(host::gamepads_unwatched(pads));
    run(""); // what the watch made of the lines so far
    std::ofstream(feed, std::ios::app) << "down 1 a\n";
    SDL_Event e{};
    ASSERT_EQ(SDL_WaitEventTimeout(&e, 10'000), 1);
    EXPECT_EQ(e.type, pads.wake_type);
    std::deque<host::InputEvent> out;
    EXPECT_TRUE(host::gamepads_event(pads, e, out));
    host::virtual_pads_poll(virt);
    host::gamepads_update(pads);
    // SDL's wait left its mark of a look in the queue: a first look ends there.
    for (int look = 0; look < 2; ++look)
        while (SDL_PollEvent(&e)) host::gamepads_event(pads, e, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, host::InputKind::position_down);
    EXPECT_EQ(out[0].code, pc98::SCAN_X);
}

} // namespace

namespace {

TEST_F(Pads, TheFeedsFaultsAreNamedByLineAndSkipped) {
    start();
    testing::internal::CaptureStderr();
    const std::string keys =
        run("bogus 1\nattach 3\ndown 1 x\nattach 1\ndown 1 trigger\naxis 1 leftx 40000\n" +
            std::string(5000, 'a') + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(keys, "");
    for (const char* says :
         {":1: expected attach, detach", ":2: expected attach PAD", ":3: pad 1 is not",
          ":5: no button 'trigger'", ":6: expected attach N", ":7: line too long"})
        EXPECT_NE(err.find(says), std::string::npos) << says << "\n" << err;
    EXPECT_EQ(err.find(":4:"), std::string::npos) << err;
    EXPECT_EQ(run("down 1 x"), "+Z"); // and it goes on
}

} // namespace
