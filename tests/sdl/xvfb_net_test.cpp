// Two windows of the real binary on one private X server play a network
// game on 127.0.0.1, each driven by a pad of its own: the same picture on
// both, the window live while it waits for the other side, and one record
// on both sides that a headless run replays.
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/Xatom.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "xvfb_harness.h"

namespace {

using xt::differing;
using xt::Image;
using xt::sleep_ms;

const std::string QUESTIONS = std::string(ZOQ_SDL_FIXTURES) + "/one.txt";
const std::string DATA = std::string(ZOQ_SOURCE_DIR) + "/assets";
const std::string ZOQ = xt::zoq_binary();

long differing_in(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
    long n = 0;
    for (int y = y0; y < std::min(y1, a.h); ++y)
        for (int x = x0; x < std::min(x1, a.w); ++x) {
            const size_t i = (static_cast<size_t>(y) * a.w + x) * 3;
            n += std::memcmp(&a.rgb[i], &b.rgb[i], 3) != 0;
        }
    return n;
}

// The differing pixels' box: x0, y0, x1, y1 (x1 < 0 when none differ).
std::array<int, 4> changed_box(const Image& a, const Image& b) {
    std::array<int, 4> box{a.w, a.h, -1, -1};
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const size_t i = (static_cast<size_t>(y) * a.w + x) * 3;
            if (std::memcmp(&a.rgb[i], &b.rgb[i], 3) == 0) continue;
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                   std::max(box[3], y)};
        }
    return box;
}

class NetWindows : public xt::XvfbTest {
  protected:
    NetWindows() : XvfbTest("netwindows") {}
    xt::Child host, guest;
    void TearDown() override {
        if (guest.pid > 0) ::kill(guest.pid, SIGCONT);
        xt::kill_child(guest);
        xt::kill_child(host);
    }

    xt::Child start(const std::string& name, std::vector<std::string> net) {
        std::ofstream(dir + "/" + name + ".pad").flush();
        std::vector<std::string> argv{ZOQ,
                                      "--scale",
                                      "1",
                                      "--data-dir",
                                      DATA,
                                      "--record",
                                      dir + "/" + name + ".rec",
                                      "--virtual-pad",
                                      dir + "/" + name + ".pad"};
        argv.insert(argv.end(), net.begin(), net.end());
        argv.push_back(QUESTIONS);
        // Each side's settings in a folder of its own.
        const std::string home = dir + "/" + name;
        std::filesystem::create_directories(home);
        return xt::spawn(argv,
                         {{"DISPLAY", x.display},
                          {"SDL_VIDEODRIVER", "x11"},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"XDG_CONFIG_HOME", home},
                          {"XDG_STATE_HOME", home + "/state"},
                          {"XDG_DATA_HOME", home + "/data"}},
                         dir);
    }

    // A headless guest with a script of its own.
    xt::Child headless_guest(const std::string& name, uint16_t port, const std::string& script) {
        std::ofstream(dir + "/" + name + ".txt") << script;
        return xt::spawn({ZOQ, "--headless", "--data-dir", DATA, "--join",
                          "127.0.0.1:" + std::to_string(port), "--script",
                          dir + "/" + name + ".txt", "--record", dir + "/" + name + ".rec",
                          QUESTIONS},
                         {}, dir);
    }

    uint16_t port_of(const xt::Child& c) {
        const std::string waits = "waiting for player 2 on port ";
        for (int i = 0; i < 400; ++i, sleep_ms(25))
            if (size_t at = xt::read_text(c.err).find(waits); at != std::string::npos)
                return static_cast<uint16_t>(
                    std::stoi(xt::read_text(c.err).substr(at + waits.size())));
        return 0;
    }

    bool err_has(const xt::Child& c, const std::string& text, int timeout_ms = 10000) {
        for (int i = 0; i < timeout_ms / 20; ++i, sleep_ms(20))
            if (xt::read_text(c.err).find(text) != std::string::npos) return true;
        return false;
    }

    // The host's window into the first question of a two-player game.
    void into_the_question(::Window hw) {
        pad("host", "attach 1");
        sleep_ms(500);
        xt::focus(x.dpy, hw);
        sleep_ms(300);
        press("host", "dpdown");
        press("host", "start");
        sleep_ms(2500);
    }

    void pad(const std::string& name, const std::string& line) {
        std::ofstream(dir + "/" + name + ".pad", std::ios::app) << line << "\n";
    }
    // A button held long enough for the machine (and the other side) to see.
    void press(const std::string& name, const std::string& button) {
        pad(name, "down 1 " + button);
        sleep_ms(150);
        pad(name, "up 1 " + button);
        sleep_ms(250);
    }

    // The top-level window of a process, by the _NET_WM_PID SDL sets.
    ::Window window_of(pid_t pid, int timeout_ms = 15000) {
        const Atom atom = XInternAtom(x.dpy, "_NET_WM_PID", False);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            ::Window root = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            ::Window found = 0;
            if (XQueryTree(x.dpy, DefaultRootWindow(x.dpy), &root, &parent, &kids, &n)) {
                for (unsigned i = 0; i < n && !found; ++i) {
                    Atom type = 0;
                    int format = 0;
                    unsigned long count = 0, after = 0;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(x.dpy, kids[i], atom, 0, 1, False, XA_CARDINAL, &type,
                                           &format, &count, &after, &data) == Success &&
                        data && count == 1 &&
                        *reinterpret_cast<unsigned long*>(data) ==
                            static_cast<unsigned long>(pid)) {
                        XWindowAttributes a{};
                        if (XGetWindowAttributes(x.dpy, kids[i], &a) && a.map_state == IsViewable)
                            found = kids[i];
                    }
                    if (data) XFree(data);
                }
                if (kids) XFree(kids);
            }
            if (found) return found;
            sleep_ms(20);
        }
        return 0;
    }

    Image grab(::Window w) {
        Image im;
        xt::grab(x.dpy, w, im.w, im.h, im.rgb);
        return im;
    }

    std::string title(::Window w) {
        char* t = nullptr;
        std::string out;
        if (XFetchName(x.dpy, w, &t) && t) out = t;
        if (t) XFree(t);
        return out;
    }

    void key(const std::string& name) {
        xt::Child k =
            xt::spawn({xt::find_program("xdotool"), "key", name}, {{"DISPLAY", x.display}}, dir);
        xt::wait_exit(k, 5000);
    }
};

TEST_F(NetWindows, TwoWindowsPlayOneGameWithOneRecord) {
    host = start("host", {"--start-time", "1000000", "--host", "127.0.0.1:0"});
    uint16_t port = 0;
    const std::string waits = "waiting for player 2 on port ";
    for (int i = 0; i < 400 && !port; ++i, sleep_ms(25))
        if (size_t at = xt::read_text(host.err).find(waits); at != std::string::npos)
            port =
                static_cast<uint16_t>(std::stoi(xt::read_text(host.err).substr(at + waits.size())));
    ASSERT_NE(port, 0) << xt::read_text(host.err);
    guest = start("guest", {"--join", "127.0.0.1:" + std::to_string(port)});
    const ::Window hw = window_of(host.pid), gw = window_of(guest.pid);
    ASSERT_NE(hw, 0u) << xt::read_text(host.err);
    ASSERT_NE(gw, 0u) << xt::read_text(guest.err);
    // Side by side: the server keeps no pixels of a covered window.
    XMoveWindow(x.dpy, hw, 0, 0);
    XMoveWindow(x.dpy, gw, 640, 0);
    XSync(x.dpy, False);
    EXPECT_NE(xt::read_text(guest.err).find("playing player 2 against player 1, input delay "),
              std::string::npos)
        << xt::read_text(guest.err);

    // The input delay shows over the top left of the picture at the start,
    // then goes: the two pictures are one once it has gone.
    sleep_ms(1500);
    const Image noted = grab(hw);
    Image h, g;
    for (int i = 0; i < 100; ++i, sleep_ms(100)) {
        h = grab(hw), g = grab(gw);
        if (differing(h, noted) > 0 && differing(h, g) == 0) break;
    }
    ASSERT_EQ(differing(h, g), 0) << h.w << "x" << h.h << " " << g.w << "x" << g.h;
    const auto box = changed_box(noted, h);
    ASSERT_GE(box[2], 0) << "no note over the picture at the start";
    EXPECT_LT(box[0], 16);
    EXPECT_LT(box[3] - box[1], 80);

    // The host chooses the two-player game; the guest's pad answers line 2.
    pad("host", "attach 1");
    pad("guest", "attach 1");
    sleep_ms(500);
    xt::focus(x.dpy, hw);
    sleep_ms(300);
    press("host", "dpdown");
    press("host", "start");
    sleep_ms(2500);

    // The guest stands still: the host waits, says so over the picture and
    // still answers its keys (F10's volume in the title).
    const Image before = grab(hw);
    ::kill(guest.pid, SIGSTOP);
    sleep_ms(1000);
    const Image waiting = grab(hw);
    key("F10");
    bool titled = false;
    for (int i = 0; i < 100 && !titled; ++i, sleep_ms(20)) titled = title(hw) == "zoq (volume 60)";
    EXPECT_TRUE(titled) << title(hw);
    ::kill(guest.pid, SIGCONT);
    EXPECT_GT(differing_in(waiting, before, 0, 0, 320, 48), 100)
        << "no word of the wait over the picture";
    EXPECT_NE(xt::read_text(host.err).find("zoq: waiting for player 2\n"), std::string::npos)
        << xt::read_text(host.err);

    xt::focus(x.dpy, gw);
    sleep_ms(500);
    press("guest", "a");
    sleep_ms(3000);
    // The results; the host leaves them, then the program.
    xt::focus(x.dpy, hw);
    sleep_ms(300);
    press("host", "start");
    sleep_ms(1500);
    press("host", "back");
    const auto hs = xt::wait_exit(host, 20000), gs = xt::wait_exit(guest, 20000);
    ASSERT_TRUE(hs && gs) << xt::read_text(host.err) << xt::read_text(guest.err);
    EXPECT_EQ(*hs, 0) << xt::read_text(host.err);
    EXPECT_EQ(*gs, 0) << xt::read_text(guest.err);

    const std::string record = xt::read_text(dir + "/host.rec");
    EXPECT_EQ(xt::read_text(dir + "/guest.rec"), record);
    for (const char* line : {"\ndown DOWN\n", "\ndown RETURN\n", "\ndown KP2\n", "\ndown ESC\n"})
        EXPECT_NE(record.find(line), std::string::npos) << line << record;
    xt::Child replay = xt::spawn({ZOQ, "--headless", "--data-dir", DATA, "--script",
                                  dir + "/host.rec", "--trace", dir + "/replay.trace", QUESTIONS},
                                 {}, dir);
    EXPECT_EQ(xt::wait_exit(replay, 60000), 0) << xt::read_text(replay.err);
    const std::string trace = xt::read_text(dir + "/replay.trace");
    EXPECT_NE(trace.find("key down KP2"), std::string::npos);
    EXPECT_NE(trace.find(" exit 0"), std::string::npos) << trace;
}

// The guest dies in the question: the host's window stands still saying
// so and waits; the guest comes back, is shown the game so far, and the two
// play on to the results with one record.
TEST_F(NetWindows, TheHostsWindowWaitsForAGuestWhoLeftAndPlaysOnWhenItIsBack) {
    host = start("host", {"--start-time", "1000000", "--host", "127.0.0.1:0"});
    const uint16_t port = port_of(host);
    ASSERT_NE(port, 0) << xt::read_text(host.err);
    guest = headless_guest("gone", port, "until ／(  1)\nwait 60000\n");
    const ::Window hw = window_of(host.pid);
    ASSERT_NE(hw, 0u) << xt::read_text(host.err);
    into_the_question(hw);
    const Image before = grab(hw);
    ::kill(guest.pid, SIGKILL);
    xt::wait_exit(guest, 5000);
    ASSERT_TRUE(err_has(host, "zoq: player 2 has left (")) << xt::read_text(host.err);
    EXPECT_TRUE(
        err_has(host, "zoq: waiting for player 2 to come back on port " + std::to_string(port)))
        << xt::read_text(host.err);
    sleep_ms(500);
    EXPECT_GT(differing_in(grab(hw), before, 0, 0, 320, 48), 100)
        << "no word of the wait over the picture";
    // It stays so: a game that waits is not over.
    sleep_ms(1500);
    EXPECT_FALSE(xt::wait_exit(host, 10).has_value());

    xt::Child back = headless_guest(
        "back", port, "until ／(  1)\nuntil 残り\nsettle\npress X\nuntil ～ 結果 ～\n");
    EXPECT_TRUE(err_has(host, "zoq: player 2 is back: the game goes on"))
        << xt::read_text(host.err);
    sleep_ms(4000);
    press("host", "start");
    sleep_ms(1500);
    press("host", "back");
    const auto hs = xt::wait_exit(host, 20000), bs = xt::wait_exit(back, 20000);
    ASSERT_TRUE(hs && bs) << xt::read_text(host.err) << xt::read_text(back.err);
    EXPECT_EQ(*hs, 0) << xt::read_text(host.err);
    EXPECT_EQ(*bs, 0) << xt::read_text(back.err);
    const std::string record = xt::read_text(dir + "/host.rec");
    EXPECT_EQ(xt::read_text(dir + "/back.rec"), record);
    EXPECT_NE(record.find("\ndown KP2\n"), std::string::npos) << record;
}

// ESC ends the wait, and with it the game: status 6, the record kept to be
// resumed at one keyboard.
TEST_F(NetWindows, EscEndsTheHostsWaitAndKeepsTheGame) {
    host = start("host", {"--start-time", "1000000", "--host", "127.0.0.1:0"});
    const uint16_t port = port_of(host);
    ASSERT_NE(port, 0) << xt::read_text(host.err);
    guest = headless_guest("gone", port, "until ／(  1)\nwait 60000\n");
    const ::Window hw = window_of(host.pid);
    ASSERT_NE(hw, 0u) << xt::read_text(host.err);
    into_the_question(hw);
    ::kill(guest.pid, SIGKILL);
    xt::wait_exit(guest, 5000);
    ASSERT_TRUE(err_has(host, "to come back on port")) << xt::read_text(host.err);
    key("Escape");
    const auto hs = xt::wait_exit(host, 10000);
    ASSERT_TRUE(hs.has_value()) << xt::read_text(host.err);
    EXPECT_EQ(*hs, 6);
    EXPECT_NE(xt::read_text(host.err).find("zoq: the game ended without player 2; its record kept"),
              std::string::npos)
        << xt::read_text(host.err);
    bool kept = false;
    for (const auto& f : std::filesystem::directory_iterator(dir + "/host/state/zoq"))
        if (f.path().extension() == ".txt" &&
            xt::read_text(f.path().string()).find("down RETURN") != std::string::npos)
            kept = true;
    EXPECT_TRUE(kept);
}

// The host dies: the guest's window stands where the game stopped, saying
// who left, until its player closes it (ESC); the record is kept.
TEST_F(NetWindows, AGuestsWindowSaysTheHostLeftUntilItIsClosed) {
    std::ofstream(dir + "/host.txt") << "until Ｅnd Programe\nsettle\npress DOWN\nwait 50\n"
                                        "press RETURN\nuntil ／(  1)\nwait 60000\n";
    host = xt::spawn({ZOQ, "--headless", "--data-dir", DATA, "--start-time", "1000000", "--host",
                      "127.0.0.1:0", "--script", dir + "/host.txt", QUESTIONS},
                     {}, dir);
    const uint16_t port = port_of(host);
    ASSERT_NE(port, 0) << xt::read_text(host.err);
    guest = start("guest", {"--join", "127.0.0.1:" + std::to_string(port)});
    const ::Window gw = window_of(guest.pid);
    ASSERT_NE(gw, 0u) << xt::read_text(guest.err);
    xt::focus(x.dpy, gw);
    sleep_ms(6000); // into the question, the start's note gone
    const Image before = grab(gw);
    ::kill(host.pid, SIGKILL);
    xt::wait_exit(host, 5000);
    ASSERT_TRUE(err_has(guest, "zoq: player 1 has left (")) << xt::read_text(guest.err);
    sleep_ms(500);
    EXPECT_GT(differing_in(grab(gw), before, 0, 0, 320, 48), 100) << "no word over the picture";
    EXPECT_FALSE(xt::wait_exit(guest, 1000).has_value());
    key("Escape");
    const auto gs = xt::wait_exit(guest, 10000);
    ASSERT_TRUE(gs.has_value()) << xt::read_text(guest.err);
    EXPECT_EQ(*gs, 6);
    EXPECT_NE(xt::read_text(dir + "/guest.rec").find("down RETURN"), std::string::npos);
}

} // namespace
