// The real binary in a window on a private X server, driven with xdotool and
// read back from the server's own pixels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "host/png/png.h"
#include "pc98/costs.h"
#include "tone.h"
#include "xvfb_harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

using xt::differing;
using xt::Image;
using xt::sleep_ms;

namespace fs = std::filesystem;

const std::string QUESTIONS = std::string(ZOQ_SDL_FIXTURES) + "/one.txt";
const std::string DATA = std::string(ZOQ_SOURCE_DIR) + "/assets";
const std::string START = "1000000";
// ZOQ_TEST_BINARY runs the cases on another build of zoq (a sanitizer's).
const std::string ZOQ = xt::zoq_binary();

Image load_png(const std::string& path) {
    host::PngImage png;
    std::string error;
    Image im;
    if (!host::read_png_file(path, png, error)) return im;
    im.w = png.width;
    im.h = png.height;
    for (const host::Rgba& p : png.rgba) im.rgb.insert(im.rgb.end(), {p.r, p.g, p.b});
    return im;
}

Image upscale(const Image& im, int k) {
    Image out{im.w * k, im.h * k, {}};
    out.rgb.resize(static_cast<size_t>(out.w) * out.h * 3);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            for (int c = 0; c < 3; ++c)
                out.rgb[(static_cast<size_t>(y) * out.w + x) * 3 + c] =
                    im.rgb[(static_cast<size_t>(y / k) * im.w + x / k) * 3 + c];
    return out;
}

// Pixels that differ outside the box from (0, 0) to (w, h): a note drawn
// over the corner, and nothing else.
long differing_outside(const Image& a, const Image& b, int w, int h) {
    if (a.w != b.w || a.h != b.h) return -1;
    long n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const size_t i = (static_cast<size_t>(y) * a.w + x) * 3;
            if ((x >= w || y >= h) && (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] ||
                                       a.rgb[i + 2] != b.rgb[i + 2]))
                ++n;
        }
    return n;
}

class Window : public xt::XvfbTest {
  protected:
    Window() : XvfbTest("window") {}
    xt::Child zoq;
    void TearDown() override { xt::kill_child(zoq); }

    std::map<std::string, std::string> env(const std::string& audio = "dummy") const {
        // The settings file is looked for in the case's own folder, so the
        // user's own never applies.
        return {{"DISPLAY", x.display},
                {"SDL_VIDEODRIVER", "x11"},
                {"SDL_AUDIODRIVER", audio},
                {"XDG_CONFIG_HOME", dir},
                {"XDG_DATA_HOME", dir + "/data"}};
    }

    void start(std::vector<std::string> extra, const std::string& audio = "dummy") {
        std::vector<std::string> argv{ZOQ,   "--scale",    "1", "--start-time",
                                      START, "--data-dir", DATA};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(QUESTIONS);
        zoq = xt::spawn(argv, env(audio), dir);
    }

    // Frames of the same states from the headless host, by snapshot name.
    std::map<std::string, Image> headless(const std::string& script_text,
                                          const std::vector<std::string>& names) {
        const std::string snaps = dir + "/snaps";
        { std::ofstream(dir + "/script.txt") << script_text; }
        xt::Child h = xt::spawn({ZOQ, "--headless", "--script", dir + "/script.txt", "--snapshots",
                                 snaps, "--start-time", START, "--data-dir", DATA, QUESTIONS},
                                {}, dir);
        const auto status = xt::wait_exit(h, 60000);
        EXPECT_EQ(status, 0) << xt::read_text(h.err);
        std::map<std::string, Image> out;
        for (const std::string& n : names) out[n] = load_png(snaps + "/" + n + ".png");
        return out;
    }

    void key(const std::string& name, int hold_ms = 100) {
        const std::string xdotool = xt::find_program("xdotool");
        xt::Child d = xt::spawn({xdotool, "keydown", name}, {{"DISPLAY", x.display}}, dir);
        xt::wait_exit(d, 5000);
        sleep_ms(hold_ms);
        xt::Child u = xt::spawn({xdotool, "keyup", name}, {{"DISPLAY", x.display}}, dir);
        xt::wait_exit(u, 5000);
    }

    // Press and release in one go, far quicker than a hand can.
    void tap(const std::string& name) {
        xt::Child t = xt::spawn({xt::find_program("xdotool"), "key", "--delay", "0", name},
                                {{"DISPLAY", x.display}}, dir);
        xt::wait_exit(t, 5000);
    }

    // From the menu into a one-player game, then the key (Z, X or C) for
    // the first question's line.
    void answer_first_question(const std::string& line) {
        sleep_ms(1500);
        key("Return");
        sleep_ms(1500);
        key(line == "Z" ? "z" : line == "X" ? "x" : "c", 120);
    }

    ::Window open_window() {
        const ::Window w = xt::wait_window(x.dpy, "zoq", 15000);
        if (w) xt::focus(x.dpy, w);
        return w;
    }

    // _NET_WM_NAME, in UTF-8, where SDL puts it; else WM_NAME.
    std::string title(::Window w) const {
        std::string out;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom net = XInternAtom(x.dpy, "_NET_WM_NAME", False);
        if (XGetWindowProperty(x.dpy, w, net, 0, 1024, False,
                               XInternAtom(x.dpy, "UTF8_STRING", False), &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 8)
            out.assign(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        if (!out.empty()) return out;
        char* t = nullptr;
        if (XFetchName(x.dpy, w, &t) && t) out = t;
        if (t) XFree(t);
        return out;
    }

    bool wait_title(::Window w, const std::string& want, int timeout_ms = 5000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            if (title(w) == want) return true;
            sleep_ms(10);
        }
        return false;
    }

    // The machine times of the event log's "pause" and "resume" lines.
    std::vector<std::string> log_lines(const std::string& path, const std::string& what) const {
        std::vector<std::string> out;
        std::istringstream in(xt::read_text(path));
        for (std::string l; std::getline(in, l);)
            if (l.rfind(what + " ", 0) == 0) out.push_back(l.substr(what.size() + 1));
        return out;
    }

    // Polls the window until it shows want; the last difference otherwise.
    long wait_for(::Window w, const Image& want, int timeout_ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        long diff = -1;
        Image got;
        while (std::chrono::steady_clock::now() < end) {
            if (xt::grab(x.dpy, w, got.w, got.h, got.rgb)) {
                diff = differing(got, want);
                if (diff == 0) return 0;
            }
            sleep_ms(20);
        }
        return diff;
    }
};

TEST_F(Window, ShowsTheHeadlessFramePixelForPixelAndEscEndsWithTheBanner) {
    auto ref = headless("until Programe\nsettle\nsnap menu\npress DOWN 120\nwait 300\nsnap down\n"
                        "press ESC\nwait 1000\n",
                        {"menu", "down"});
    ASSERT_EQ(ref["menu"].w, 640);
    ASSERT_GT(differing(ref["menu"], ref["down"]), 0);

    start({});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    XWindowAttributes a{};
    XGetWindowAttributes(x.dpy, w, &a);
    EXPECT_EQ(a.width, 640);
    EXPECT_EQ(a.height, 400);
    EXPECT_EQ(wait_for(w, ref["menu"]), 0);

    key("Down");
    EXPECT_EQ(wait_for(w, ref["down"]), 0);

    key("Escape");
    const auto status = xt::wait_exit(zoq, 10000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_NE(xt::read_text(zoq.out).find("Ver1.00 ＞"), std::string::npos)
        << xt::read_text(zoq.out);
}

TEST_F(Window, LettersSteerTheMenuLikeTheKeypad) {
    auto ref = headless("until Programe\nsettle\nsnap menu\npress KP2 120\nwait 300\n"
                        "snap down\npress ESC\nwait 1000\n",
                        {"menu", "down"});
    start({"--mute"});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    ASSERT_EQ(wait_for(w, ref["menu"]), 0);
    key("k"); // keypad 2
    EXPECT_EQ(wait_for(w, ref["down"]), 0);
    key("i"); // keypad 8
    EXPECT_EQ(wait_for(w, ref["menu"]), 0);
    // A tap far shorter than a polling pass still moves the cursor.
    tap("comma"); // keypad 2 as well
    EXPECT_EQ(wait_for(w, ref["down"]), 0);
}

TEST_F(Window, KeysHeldWhenTheFocusGoesAreReleased) {
    auto ref = headless("until Programe\nsettle\npress DOWN 120\nwait 300\nsnap down\n"
                        "press DOWN 120\nwait 300\nsnap down2\npress ESC\nwait 1000\n",
                        {"down", "down2"});
    start({"--mute"});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(1000);
    const std::string xdotool = xt::find_program("xdotool");
    xt::Child d = xt::spawn({xdotool, "keydown", "Down"}, {{"DISPLAY", x.display}}, dir);
    xt::wait_exit(d, 5000);
    ASSERT_EQ(wait_for(w, ref["down"]), 0);
    // The key comes up while another window has the keyboard.
    XSetInputFocus(x.dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(x.dpy, False);
    sleep_ms(200);
    xt::Child u = xt::spawn({xdotool, "keyup", "Down"}, {{"DISPLAY", x.display}}, dir);
    xt::wait_exit(u, 5000);
    xt::focus(x.dpy, w);
    sleep_ms(200);
    key("Down");
    EXPECT_EQ(wait_for(w, ref["down2"]), 0);
}

TEST_F(Window, ScaleTwoDoublesEveryPixel) {
    auto ref = headless("until Programe\nsettle\nsnap menu\npress ESC\nwait 1000\n", {"menu"});
    std::vector<std::string> argv{ZOQ,   "--scale",    "2",  "--start-time",
                                  START, "--data-dir", DATA, QUESTIONS};
    zoq = xt::spawn(argv, env(), dir);
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    EXPECT_EQ(wait_for(w, upscale(ref["menu"], 2)), 0);
}

TEST_F(Window, TheSettingsFileScalesTheWindowCappedToTheDesktopAndSaysWhatIsWrongInIt) {
    auto ref = headless("until Programe\nsettle\nsnap menu\npress ESC\nwait 1000\n", {"menu"});
    fs::create_directories(dir + "/zoq");
    std::ofstream(dir + "/zoq/zoq.conf")
        << "# for the test\nscale = 8\nvolume = loud\nkey.w = DOWN\nkey.nokey = Z\n";
    zoq = xt::spawn({ZOQ, "--mute", "--start-time", START, "--data-dir", DATA, QUESTIONS}, env(),
                    dir);
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    EXPECT_EQ(wait_for(w, upscale(ref["menu"], 2)), 0);
    const std::string err = xt::read_text(zoq.err);
    EXPECT_NE(err.find("zoq: scale 8 does not fit the desktop (1280 x 1024); using 2\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("zoq.conf:3: bad value 'loud' for volume (0..100)\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("zoq.conf:5: no key is named 'nokey'\n"), std::string::npos) << err;
    // The key that types w presses the PC-98's cursor-down key.
    auto down = headless("until Programe\nwait 500\npress DOWN 120\nwait 300\nsnap down\n"
                         "press ESC\nwait 1000\n",
                         {"down"});
    key("w");
    EXPECT_EQ(wait_for(w, upscale(down["down"], 2)), 0);
}

TEST_F(Window, AspectShowsTheFrameAtFourToThree) {
    auto ref = headless("until Programe\nsettle\nsnap menu\npress ESC\nwait 1000\n", {"menu"});
    start({"--aspect"});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(1000);
    Image got;
    ASSERT_TRUE(xt::grab(x.dpy, w, got.w, got.h, got.rgb));
    ASSERT_EQ(got.w, 640);
    ASSERT_EQ(got.h, 480);
    // Nearest rows: window row y shows frame row y * 5 / 6, give or take the
    // rounding of the scaler.
    const Image& f = ref["menu"];
    const long row = 640 * 3;
    auto same = [&](int y, int src) {
        if (src < 0 || src >= 400) return false;
        return std::equal(got.rgb.begin() + y * row, got.rgb.begin() + (y + 1) * row,
                          f.rgb.begin() + src * row);
    };
    for (int y = 0; y < 480; ++y) {
        const int s = y * 5 / 6;
        EXPECT_TRUE(same(y, s) || same(y, s - 1) || same(y, s + 1)) << "window row " << y;
    }
}

TEST_F(Window, ClosingTheWindowEndsTheProcessAtOnceWithZero) {
    start({});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(300);
    const auto t0 = std::chrono::steady_clock::now();
    xt::send_delete(x.dpy, w);
    const auto status = xt::wait_exit(zoq, 5000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

// A signal ends the window's run as it ends a headless one, with 128 + N,
// the event log put in place and the last screen copied to the terminal;
// while paused too (seen within a second then).
TEST_F(Window, SignalsEndTheRunWithTheirStatusAsHeadless) {
    struct Case {
        int sig;
        bool paused;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sig) + (c.paused ? " paused" : ""));
        const std::string log = dir + "/events-" + std::to_string(&c - cases) + ".log";
        start({"--mute", "--event-log", log});
        const ::Window w = open_window();
        ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
        ASSERT_TRUE(wait_title(w, "zoq"));
        sleep_ms(500);
        if (c.paused) {
            key("Pause");
            ASSERT_TRUE(wait_title(w, "zoq (paused)")) << title(w);
        }
        kill(zoq.pid, c.sig);
        const auto status = xt::wait_exit(zoq, 5000);
        ASSERT_TRUE(status.has_value()) << xt::read_text(zoq.err);
        EXPECT_EQ(*status, 128 + c.sig) << xt::read_text(zoq.err);
        EXPECT_NE(xt::read_text(zoq.out).find("Programe"), std::string::npos)
            << xt::read_text(zoq.out);
        EXPECT_NE(xt::read_text(log).find("first-frame "), std::string::npos);
    }
}

// The window runs the program the headless host does, in English too: the
// screen left when the window closes mid-question is the English one.
TEST_F(Window, EnglishQuestionScreenWithLangEn) {
    start({"--lang", "en"});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(1500);
    key("Return");
    sleep_ms(1500);
    xt::send_delete(x.dpy, w);
    const auto status = xt::wait_exit(zoq, 5000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    const std::string screen = xt::read_text(zoq.out);
    for (const char* text : {"[   Player 1   ]", "Correct/Asked (  0)/(  1)", "]  beta", "Time"})
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    EXPECT_EQ(screen.find("得点"), std::string::npos) << screen;
}

TEST_F(Window, UsageMessageShowsNoWindow) {
    Display* watch = XOpenDisplay(x.display.c_str());
    ASSERT_NE(watch, nullptr);
    XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask);
    XSync(watch, True);
    zoq = xt::spawn({ZOQ, "--data-dir", DATA, dir + "/no-such-file.txt"}, env(), dir);
    const auto status = xt::wait_exit(zoq, 10000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 255);
    EXPECT_NE(xt::read_text(zoq.out).find("ZOQ"), std::string::npos) << xt::read_text(zoq.out);
    XSync(watch, False);
    int created = 0;
    while (XPending(watch)) {
        XEvent e;
        XNextEvent(watch, &e);
        if (e.type == CreateNotify || e.type == MapNotify) ++created;
    }
    XCloseDisplay(watch);
    EXPECT_EQ(created, 0);
}

// F12 saves into the XDG pictures folder (the user-dirs.dirs of the case's
// own settings folder), else into zoq's folder of the data home, and says
// where.
TEST_F(Window, F12SavesTheFrameAsATimeNamedPngInThePicturesFolder) {
    if (xt::find_program("xdg-user-dir").empty()) GTEST_SKIP() << "xdg-user-dirs is not installed";
    auto ref = headless("until Programe\nsettle\nsnap menu\npress ESC\nwait 1000\n", {"menu"});
    fs::create_directories(dir + "/Pictures");
    for (const bool pictures : {true, false}) {
        SCOPED_TRACE(pictures ? "pictures folder" : "data home");
        if (pictures)
            std::ofstream(dir + "/user-dirs.dirs")
                << "XDG_PICTURES_DIR=\"" << dir << "/Pictures\"\n";
        else
            fs::remove(dir + "/user-dirs.dirs");
        const std::string folder = pictures ? dir + "/Pictures" : dir + "/data/zoq";
        start({});
        const ::Window w = open_window();
        ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
        ASSERT_EQ(wait_for(w, ref["menu"]), 0);
        key("F12");
        sleep_ms(500);
        std::string shot;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            const std::string n = e.path().filename().string();
            if (n.rfind("zoq-", 0) == 0 && n.size() == 23 && e.path().extension() == ".png")
                shot = e.path().string();
        }
        ASSERT_FALSE(shot.empty()) << xt::read_text(zoq.err);
        EXPECT_EQ(differing(load_png(shot), ref["menu"]), 0);
        EXPECT_EQ(xt::read_text(zoq.err), "zoq: screenshot saved as " + shot + "\n");
        xt::kill_child(zoq);
    }
}

// The right answer's key for the fixed start time, found by the headless host.
std::string right_key(const std::string& dir) {
    for (const char* k : {"Z", "X", "C"}) {
        const std::string script = dir + "/find.txt", trace = dir + "/trace.txt";
        std::ofstream(script) << "until Programe\npress RETURN\nuntil beta\npress " << k
                              << "\nwait 1500\n";
        xt::Child h = xt::spawn({ZOQ, "--headless", "--script", script, "--trace", trace,
                                 "--start-time", START, "--data-dir", DATA, QUESTIONS},
                                {}, dir);
        xt::wait_exit(h, 60000);
        if (xt::read_text(trace).find("beep on 960") != std::string::npos) return k;
    }
    return "";
}

TEST_F(Window, RightAnswerJingleReachesTheAudioDeviceAtItsTonesAndLengths) {
    const std::string k = right_key(dir);
    ASSERT_FALSE(k.empty()) << "no key gave the right-answer notes headless";
    const std::string raw = dir + "/audio.raw";
    auto e = env("disk");
    e["SDL_DISKAUDIOFILE"] = raw;
    std::vector<std::string> argv{ZOQ,   "--scale",    "1",  "--start-time",
                                  START, "--data-dir", DATA, QUESTIONS};
    zoq = xt::spawn(argv, e, dir);
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    answer_first_question(k);
    // The device opens at the first note; a busy machine slows the disk
    // driver down, so wait for a second and a half of samples, not of time.
    std::error_code ec;
    for (int i = 0; i < 500 && (fs::file_size(raw, ec) < 48000 * 3 || ec); ++i) sleep_ms(20);
    xt::send_delete(x.dpy, w);
    ASSERT_EQ(xt::wait_exit(zoq, 5000), 0);

    std::ifstream f(raw, std::ios::binary);
    std::vector<int16_t> s;
    int16_t v;
    while (f.read(reinterpret_cast<char*>(&v), 2)) s.push_back(v);
    const int rate = 48000;
    ASSERT_GT(s.size(), size_t(rate)) << xt::read_text(zoq.err);
    const auto b = tone::bursts(s, rate, rate / 200); // 5 ms of silence ends a burst
    std::string seen; // what the device got, for a failure's message
    for (const tone::Burst& burst : b)
        seen += "\n  " + std::to_string(double(burst.first) * 1000.0 / rate) + " ms, " +
                std::to_string(double(burst.last - burst.first + 1) * 1000.0 / rate) +
                " ms long, " + std::to_string(burst.hz) + " Hz";
    SCOPED_TRACE("bursts:" + seen);
    ASSERT_EQ(b.size(), 4u);
    const double timer = pc98::TIMER_HZ_10MHZ_CLASS, frame_ms = tone::FRAME_MS;
    const double hz[] = {timer / 960, timer / 1264, timer / 960, timer / 1264};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(b[n].hz, hz[n], hz[n] * 0.01);
        // Five retrace starts: the first note begins anywhere in a frame, so
        // its first counted retrace comes early; the others begin at one.
        const double ms = double(b[n].last - b[n].first + 1) * 1000.0 / rate;
        if (n == 0) {
            EXPECT_GE(ms, 4 * frame_ms - 2.0);
            EXPECT_LE(ms, 5 * frame_ms + 2.0);
        } else {
            EXPECT_NEAR(ms, 5 * frame_ms, 2.0);
        }
        EXPECT_LE(b[n].longest_quiet, 2u); // no drop-out inside a note
        // The disk driver sleeps whole milliseconds a buffer and so plays
        // some per cent fast; the silences between notes take up the drift.
        if (n > 1) {
            EXPECT_NEAR(double(b[n].first - b[n - 1].first) * 1000.0 / rate, 7 * frame_ms, 10.0);
        }
    }
}

} // namespace

namespace {

// "VIRTUAL WALL" as two numbers.
std::pair<long long, long long> times(const std::string& s) {
    std::istringstream in(s);
    long long v = -1, w = -1;
    in >> v >> w;
    return {v, w};
}

TEST_F(Window, ThePauseKeyStopsTheMachineAndItSeesNothingOfIt) {
    auto ref = headless("until Programe\nwait 500\nsnap menu\npress DOWN 120\nwait 300\n"
                        "snap down\npress ESC\nwait 1000\n",
                        {"menu", "down"});
    const std::string log = dir + "/events.log";
    start({"--mute", "--event-log", log});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    ASSERT_EQ(wait_for(w, ref["menu"]), 0);
    key("Pause");
    ASSERT_TRUE(wait_title(w, "zoq (paused)")) << title(w);
    key("Down"); // not for the program
    sleep_ms(700);
    // The picture stands, with "paused" over its top left corner only.
    Image still;
    ASSERT_TRUE(xt::grab(x.dpy, w, still.w, still.h, still.rgb));
    EXPECT_GT(differing(still, ref["menu"]), 100);
    EXPECT_EQ(differing_outside(still, ref["menu"], 160, 40), 0);
    key("Pause");
    ASSERT_TRUE(wait_title(w, "zoq")) << title(w);
    sleep_ms(300);
    EXPECT_EQ(wait_for(w, ref["menu"], 100), 0);
    key("Down");
    EXPECT_EQ(wait_for(w, ref["down"]), 0);

    const auto paused = log_lines(log, "pause"), resumed = log_lines(log, "resume");
    ASSERT_EQ(paused.size(), 1u) << xt::read_text(log);
    ASSERT_EQ(resumed.size(), 1u) << xt::read_text(log);
    const auto [v0, w0] = times(paused[0]);
    const auto [v1, w1] = times(resumed[0]);
    EXPECT_EQ(v0, v1); // not a nanosecond of machine time in between
    EXPECT_GE(w1 - w0, 700'000'000LL);
    // Only the two Downs after the pause's end reached the machine: none
    // was logged while it stood.
    for (const std::string& k : log_lines(log, "key-down")) {
        const long long at = times(k).second;
        EXPECT_FALSE(at > w0 && at < w1) << k;
    }
}

TEST_F(Window, LeavingOrHidingTheWindowPausesItUnlessNoPause) {
    const std::string log = dir + "/events.log";
    start({"--mute", "--event-log", log});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(500);
    XSetInputFocus(x.dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(x.dpy, False);
    EXPECT_TRUE(wait_title(w, "zoq (paused)")) << title(w);
    xt::focus(x.dpy, w);
    EXPECT_TRUE(wait_title(w, "zoq")) << title(w);
    // Unmapped, as a minimized window is.
    XUnmapWindow(x.dpy, w);
    XSync(x.dpy, False);
    EXPECT_TRUE(wait_title(w, "zoq (paused)")) << title(w);
    XMapWindow(x.dpy, w);
    XSync(x.dpy, False);
    ASSERT_EQ(xt::wait_window(x.dpy, "zoq (paused)", 5000), w);
    xt::focus(x.dpy, w);
    EXPECT_TRUE(wait_title(w, "zoq")) << title(w);
    EXPECT_EQ(log_lines(log, "pause").size(), 2u) << xt::read_text(log);
    EXPECT_EQ(log_lines(log, "resume").size(), 2u) << xt::read_text(log);
    xt::kill_child(zoq);

    const std::string log2 = dir + "/events2.log";
    start({"--mute", "--no-pause", "--event-log", log2});
    const ::Window w2 = open_window();
    ASSERT_NE(w2, 0u) << xt::read_text(zoq.err);
    sleep_ms(500);
    XSetInputFocus(x.dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(x.dpy, False);
    sleep_ms(500);
    EXPECT_EQ(title(w2), "zoq");
    EXPECT_TRUE(log_lines(log2, "pause").empty()) << xt::read_text(log2);
}

TEST_F(Window, AGamepadSteersTheMenuAndBackEndsTheProgram) {
    auto ref = headless("until Programe\nwait 500\nsnap menu\npress DOWN 120\nwait 300\n"
                        "snap down\npress ESC\nwait 1000\n",
                        {"menu", "down"});
    const std::string feed = dir + "/pad.txt";
    std::ofstream(feed).flush();
    auto send = [&](const std::string& line) {
        std::ofstream(feed, std::ios::app) << line << "\n";
    };
    const std::string log = dir + "/events.log";
    start({"--mute", "--virtual-pad", feed, "--event-log", log});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    ASSERT_EQ(wait_for(w, ref["menu"]), 0);
    send("attach 1");
    // Plugged in: SDL has it as a game controller, and it plays as player 1.
    for (int i = 0; i < 500 && log_lines(log, "pad-in").empty(); ++i) sleep_ms(10);
    ASSERT_EQ(log_lines(log, "pad-in").size(), 1u) << xt::read_text(log);
    EXPECT_EQ(log_lines(log, "pad-in")[0].rfind("1 ", 0), 0u);
    send("down 1 dpdown");
    sleep_ms(100);
    send("up 1 dpdown");
    EXPECT_EQ(wait_for(w, ref["down"]), 0);
    send("axis 1 lefty -32768");
    sleep_ms(100);
    send("axis 1 lefty 0");
    EXPECT_EQ(wait_for(w, ref["menu"]), 0);
    send("down 1 back");
    sleep_ms(100);
    send("up 1 back");
    const auto status = xt::wait_exit(zoq, 10000);
    ASSERT_TRUE(status.has_value()) << xt::read_text(zoq.err);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(xt::read_text(zoq.err), "");
}

// The pads' file is read as it grows and never held whole: a 1 GiB hole (a
// sparse file, no disk) is one line too long, skipped as it is read, and
// the lines after it still plug a pad in. Faults of one kind, the pads' and
// the settings' key names alike, are said five times and then counted.
TEST_F(Window, VirtualPadFileIsReadInBoundedMemoryAndItsFaultsCounted) {
    auto ref = headless("until Programe\nsettle\nsnap menu\npress ESC\nwait 1000\n", {"menu"});
    fs::create_directories(dir + "/zoq");
    {
        std::ofstream conf(dir + "/zoq/zoq.conf");
        for (int i = 1; i <= 8; ++i) conf << "key.nokey" << i << " = Z\n";
    }
    const std::string feed = dir + "/pad.txt";
    std::ofstream(feed).flush();
    ASSERT_EQ(::truncate(feed.c_str(), 1l << 30), 0);
    {
        std::ofstream out(feed, std::ios::app);
        out << "\n";
        for (int i = 0; i < 8; ++i) out << "press 1 a\n";
        out << "attach 1\n";
    }
    const std::string log = dir + "/events.log";
    start({"--mute", "--virtual-pad", feed, "--event-log", log});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    for (int i = 0; i < 3000 && log_lines(log, "pad-in").empty(); ++i) sleep_ms(10);
    ASSERT_EQ(log_lines(log, "pad-in").size(), 1u) << xt::read_text(log);
    ASSERT_EQ(wait_for(w, ref["menu"]), 0);
    std::ofstream(feed, std::ios::app) << "down 1 back\n";
    sleep_ms(100);
    std::ofstream(feed, std::ios::app) << "up 1 back\n";
    const auto status = xt::wait_exit(zoq, 10000);
    ASSERT_TRUE(status.has_value()) << xt::read_text(zoq.err);
    EXPECT_EQ(*status, 0);
    std::string want;
    for (int i = 1; i <= 5; ++i)
        want += "zoq: " + dir + "/zoq/zoq.conf:" + std::to_string(i) + ": no key is named 'nokey" +
                std::to_string(i) + "'\n";
    want += "zoq: " + dir + "/zoq/zoq.conf: 3 more error(s) like the one on line 1, not shown\n";
    want += "zoq: " + feed + ":1: line too long\n";
    for (int i = 2; i <= 6; ++i)
        want += "zoq: " + feed + ":" + std::to_string(i) +
                ": expected attach, detach, down, up or axis\n";
    want += "zoq: " + feed + ": 3 more error(s) like the one on line 2, not shown\n";
    EXPECT_EQ(xt::read_text(zoq.err), want);
    // Held whole, the hole alone took over 1 GiB.
    EXPECT_LT(zoq.usage.ru_maxrss, 256l << 10) << "KiB at the peak";
}

// Full screen and back, bare X (nothing answers the window's requests but
// the server) and under a window manager: the window comes back at its size
// and shows the frame at its scale, not a corner of the full-screen one.
TEST_F(Window, LeavingFullScreenRestoresTheWindowsSizeAndScale) {
    auto ref = headless("until Programe\nsettle\nsnap menu\npress ESC\nwait 1000\n", {"menu"});
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "openbox" : "no window manager");
        xt::Child wm;
        if (managed) {
            const std::string openbox = xt::find_program("openbox");
            if (openbox.empty()) {
                std::cout << "openbox is not installed: the managed case is skipped\n";
                continue;
            }
            wm = xt::spawn({openbox, "--sm-disable"}, {{"DISPLAY", x.display}}, dir);
            sleep_ms(1000);
        }
        start({"--mute"});
        const ::Window w = open_window();
        ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
        ASSERT_EQ(wait_for(w, ref["menu"]), 0);
        key("F11");
        sleep_ms(700);
        // Kept for the next start, as the volume is.
        EXPECT_EQ(xt::read_text(dir + "/zoq/zoq.conf"), "fullscreen = yes\n");
        if (managed) {
            XWindowAttributes full{};
            XGetWindowAttributes(x.dpy, w, &full);
            EXPECT_EQ(full.width, 1280);
            EXPECT_EQ(full.height, 1024);
        }
        key("F11");
        sleep_ms(700);
        XWindowAttributes a{};
        XGetWindowAttributes(x.dpy, w, &a);
        EXPECT_EQ(a.width, 640);
        EXPECT_EQ(a.height, 400);
        EXPECT_EQ(xt::read_text(dir + "/zoq/zoq.conf"), "fullscreen = no\n");
        EXPECT_EQ(wait_for(w, ref["menu"], 3000), 0);
        xt::kill_child(zoq);
        xt::kill_child(wm);
        sleep_ms(300);
    }
}

// The window carries the menu icon (_NET_WM_ICON, the 64-pixel PNG's
// pixels) and the menu entry's class (WM_CLASS zoq, its StartupWMClass), so
// a task bar matches the two; openbox draws it in the title bar.
// ZOQ_ICON_PNG names a file for the screen as openbox shows it.
TEST_F(Window, TheWindowHasTheMenuIconAndTheEntrysClass) {
    const std::string openbox = xt::find_program("openbox");
    xt::Child wm;
    if (!openbox.empty()) {
        wm = xt::spawn({openbox, "--sm-disable"}, {{"DISPLAY", x.display}}, dir);
        sleep_ms(1000);
    }
    start({"--mute"});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(1000);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(x.dpy, w, &hint));
    EXPECT_STREQ(hint.res_class, "zoq");
    XFree(hint.res_name);
    XFree(hint.res_class);

    host::PngImage icon;
    std::string error;
    ASSERT_TRUE(host::read_png_file(ZOQ_SOURCE_DIR "/packaging/icons/zoq-64.png", icon, error));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x.dpy, w, XInternAtom(x.dpy, "_NET_WM_ICON", False), 0, 1 << 16,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr) << "no _NET_WM_ICON";
    const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(v[0], 64u);
    EXPECT_EQ(v[1], 64u);
    ASSERT_EQ(count, 2u + 64u * 64u);
    long wrong = 0;
    for (size_t i = 0; i < icon.rgba.size(); ++i) {
        const host::Rgba& p = icon.rgba[i];
        const unsigned long argb =
            (static_cast<unsigned long>(p.a) << 24) | (p.r << 16) | (p.g << 8) | p.b;
        if (p.a != 0 && (v[2 + i] & 0xFFFFFFFFu) != argb) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    XFree(data);
    if (const char* png = std::getenv("ZOQ_ICON_PNG")) {
        Image screen;
        ASSERT_TRUE(xt::grab(x.dpy, DefaultRootWindow(x.dpy), screen.w, screen.h, screen.rgb));
        EXPECT_TRUE(host::write_png(png, screen.rgb, screen.w, screen.h, &error)) << error;
    }
    xt::kill_child(zoq);
    xt::kill_child(wm);
    sleep_ms(300);
}

// Lines on standard error that are not zoq's own.
std::string foreign_lines(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("zoq: ", 0) != 0) out += l + "\n";
    return out;
}

// Without a display, and with ALSA but no sound card, standard error holds
// zoq's own lines; --verbose lets the libraries' through as well.
TEST_F(Window, TheLibrariesKeepQuietUnlessVerbose) {
    const std::string k = right_key(dir);
    ASSERT_FALSE(k.empty()) << "no key gave the right-answer notes headless";
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "quiet");
        std::vector<std::string> argv{ZOQ, "--data-dir", DATA, QUESTIONS};
        if (verbose) argv.insert(argv.begin() + 1, "--verbose");
        xt::Child nowhere = xt::spawn(argv, {{"XDG_CONFIG_HOME", dir}}, dir);
        ASSERT_EQ(xt::wait_exit(nowhere, 10000), 1);
        const std::string err = xt::read_text(nowhere.err);
        EXPECT_NE(err.find("zoq: cannot open a window: no display"), std::string::npos) << err;
        EXPECT_EQ(foreign_lines(err).empty(), !verbose) << err;

        // A machine with a sound card has nothing for ALSA to complain of.
        if (fs::exists("/dev/snd")) {
            std::cout << "a sound card is there: the ALSA case is skipped\n";
            continue;
        }
        auto e = env("alsa");
        argv.insert(argv.begin() + 1, {"--scale", "1"});
        zoq = xt::spawn(argv, e, dir);
        const ::Window w = open_window();
        ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
        answer_first_question(k);
        std::string said;
        for (int i = 0; i < 250 && said.find("zoq: no sound") == std::string::npos; ++i) {
            sleep_ms(20);
            said = xt::read_text(zoq.err);
        }
        EXPECT_NE(said.find("zoq: no sound"), std::string::npos) << said;
        EXPECT_EQ(foreign_lines(said).empty(), !verbose) << said;
        xt::kill_child(zoq);
    }
}

// F1 puts the keys over the menu with the machine stopped, and any key takes
// them away without reaching the machine; ? does the same. ZOQ_HELP_PNG
// names a file for the page as it shows (the README's screenshot).
TEST_F(Window, F1ShowsTheKeysOverTheStoppedMachineAndAnyKeyHidesThem) {
    auto ref = headless("until Programe\nwait 500\nsnap menu\npress ESC\nwait 1000\n", {"menu"});
    const std::string log = dir + "/events.log";
    start({"--mute", "--event-log", log});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    ASSERT_EQ(wait_for(w, ref["menu"]), 0);
    key("F1");
    ASSERT_TRUE(wait_title(w, "zoq (paused)")) << title(w);
    sleep_ms(300);
    Image page;
    ASSERT_TRUE(xt::grab(x.dpy, w, page.w, page.h, page.rgb));
    EXPECT_GT(differing(page, ref["menu"]), 10000);
    if (const char* png = std::getenv("ZOQ_HELP_PNG")) {
        std::string error;
        EXPECT_TRUE(host::write_png(png, page.rgb, page.w, page.h, &error)) << error;
    }
    sleep_ms(500);
    key("Down"); // hides the page, and only that
    ASSERT_TRUE(wait_title(w, "zoq")) << title(w);
    EXPECT_EQ(wait_for(w, ref["menu"]), 0);
    sleep_ms(300);
    EXPECT_EQ(wait_for(w, ref["menu"], 100), 0);

    tap("shift+slash");
    ASSERT_TRUE(wait_title(w, "zoq (paused)")) << title(w);
    key("Escape"); // would end the program, were it the machine's
    ASSERT_TRUE(wait_title(w, "zoq")) << title(w);
    EXPECT_EQ(wait_for(w, ref["menu"]), 0);
    EXPECT_FALSE(xt::wait_exit(zoq, 500).has_value());

    const auto paused = log_lines(log, "pause"), resumed = log_lines(log, "resume");
    ASSERT_EQ(paused.size(), 2u) << xt::read_text(log);
    ASSERT_EQ(resumed.size(), 2u) << xt::read_text(log);
    const auto [v0, w0] = times(paused[0]);
    const auto [v1, w1] = times(resumed[0]);
    EXPECT_EQ(v0, v1); // the machine's clock stood
    EXPECT_GE(w1 - w0, 800'000'000LL);
    // Only the Shift of Shift+/ reached the machine, as Shift does.
    for (const std::string& k : log_lines(log, "key-down")) EXPECT_EQ(k.rfind("225 ", 0), 0u) << k;
}

// The window's words follow --lang, else LC_ALL, LC_MESSAGES, LANG: the keys
// page and the resume prompt in Japanese the same however it was chosen,
// their keys where the English has them, and the pause in the title.
// ZOQ_WORDS_PNG_DIR names a folder for the Japanese pictures (help-ja.png,
// resume-ja.png).
TEST_F(Window, TheKeysPageAndTheResumePromptSpeakTheUsersWords) {
    struct Way {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<std::string> lang;
        bool japanese;
    } ways[] = {
        {"LANG=ja", {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, {}, true},
        {"--lang ja", {{"LC_ALL", "C"}}, {"--lang", "ja"}, true},
        {"LC_ALL=C", {{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, {}, false},
        {"--lang en", {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, {"--lang", "en"}, false},
    };
    struct Seen {
        Image keys, prompt;
        std::string title;
    };
    std::vector<Seen> seen;
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::map<std::string, std::string> e = env();
        e["XDG_STATE_HOME"] = dir + "/state-" + std::to_string(n++);
        for (const auto& [k, v] : way.env) e[k] = v;
        std::vector<std::string> argv{ZOQ,   "--scale",    "1",  "--start-time",
                                      START, "--data-dir", DATA, "--mute"};
        argv.insert(argv.end(), way.lang.begin(), way.lang.end());
        argv.push_back(QUESTIONS);
        Seen got;
        zoq = xt::spawn(argv, e, dir);
        ::Window w = open_window();
        ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
        sleep_ms(1500);
        key("F1");
        const std::string paused = way.japanese ? "zoq (一時停止中)" : "zoq (paused)";
        EXPECT_TRUE(wait_title(w, paused)) << title(w);
        got.title = title(w);
        sleep_ms(300);
        ASSERT_TRUE(xt::grab(x.dpy, w, got.keys.w, got.keys.h, got.keys.rgb));
        key("Down");
        ASSERT_TRUE(wait_title(w, "zoq")) << title(w);
        key("Return");
        sleep_ms(1200);
        xt::send_delete(x.dpy, w);
        ASSERT_EQ(xt::wait_exit(zoq, 10000), 0);
        // Started again on the game left in the middle: the prompt.
        zoq = xt::spawn(argv, e, dir);
        w = open_window();
        ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
        sleep_ms(1000);
        ASSERT_TRUE(xt::grab(x.dpy, w, got.prompt.w, got.prompt.h, got.prompt.rgb));
        xt::send_delete(x.dpy, w);
        ASSERT_EQ(xt::wait_exit(zoq, 10000), 0);
        EXPECT_EQ(xt::read_text(zoq.err), "");
        seen.push_back(got);
    }
    ASSERT_EQ(seen.size(), 4u);
    const Seen &ja = seen[0], &ja_option = seen[1], &en = seen[2], &en_option = seen[3];
    EXPECT_EQ(differing(ja.keys, ja_option.keys), 0);
    EXPECT_EQ(differing(ja.prompt, ja_option.prompt), 0);
    EXPECT_GT(differing(ja.keys, en.keys), 1000);
    EXPECT_GT(differing(ja.prompt, en.prompt), 1000);
    EXPECT_GT(differing(ja.keys, en_option.keys), 1000);
    EXPECT_EQ(en.title, "zoq (paused)");
    EXPECT_EQ(en_option.title, "zoq (paused)");
    // Over the same dimmed menu, the labels differ and the keys do not: the
    // rows' key column (from cell 26 on) is the English page's, pixel for
    // pixel; the prompt's RETURN and ESC stand where they stood.
    auto region = [](const Image& im, int x0, int y0, int x1, int y1) {
        Image out{x1 - x0, y1 - y0, {}};
        for (int y = y0; y < y1; ++y)
            for (int xx = x0; xx < x1; ++xx)
                for (int c = 0; c < 3; ++c)
                    out.rgb.push_back(im.rgb[(static_cast<size_t>(y) * im.w + xx) * 3 + c]);
        return out;
    };
    const int rows_top = 2 * 16, rows_bottom = 14 * 16;
    EXPECT_EQ(differing(region(ja.keys, 26 * 8, rows_top, 640, rows_bottom),
                        region(en.keys, 26 * 8, rows_top, 640, rows_bottom)),
              0);
    EXPECT_GT(differing(region(ja.keys, 0, rows_top, 26 * 8, rows_bottom),
                        region(en.keys, 0, rows_top, 26 * 8, rows_bottom)),
              1000);
    EXPECT_EQ(differing(region(ja.prompt, 0, 3 * 16, 13 * 8, 5 * 16),
                        region(en.prompt, 0, 3 * 16, 13 * 8, 5 * 16)),
              0);
    if (const char* folder = std::getenv("ZOQ_WORDS_PNG_DIR")) {
        std::string error;
        EXPECT_TRUE(host::write_png(std::string(folder) + "/help-ja.png", ja.keys.rgb, ja.keys.w,
                                    ja.keys.h, &error))
            << error;
        EXPECT_TRUE(host::write_png(std::string(folder) + "/resume-ja.png", ja.prompt.rgb,
                                    ja.prompt.w, ja.prompt.h, &error))
            << error;
    }
}

// F10 and F9 step the volume, F8 mutes; each change is kept in the settings
// file, the rest of it as it was.
TEST_F(Window, TheVolumeKeysChangeTheSoundAndKeepItInTheSettingsFile) {
    const std::string conf = dir + "/zoq/zoq.conf";
    fs::create_directories(dir + "/zoq");
    const std::string before = "# mine\nvolume = 50   # loud enough\nscale = 1\n";
    { std::ofstream(conf) << before; }
    start({});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(500);
    key("F10");
    EXPECT_TRUE(wait_title(w, "zoq (volume 60)")) << title(w);
    EXPECT_EQ(xt::read_text(conf), "# mine\nvolume = 60   # loud enough\nscale = 1\n");
    key("F9");
    key("F9");
    EXPECT_TRUE(wait_title(w, "zoq (volume 40)")) << title(w);
    key("F8");
    EXPECT_TRUE(wait_title(w, "zoq (sound off)")) << title(w);
    EXPECT_EQ(xt::read_text(conf), "# mine\nvolume = 40   # loud enough\nscale = 1\nmute = yes\n");
    EXPECT_TRUE(wait_title(w, "zoq", 4000)) << title(w);
    EXPECT_EQ(xt::read_text(zoq.err), "");
}

// In full screen, where no title shows, the volume shows over the picture
// for a moment and then goes; so does the mode F11 changes to. ZOQ_VOLUME_PNG
// names a file for the screen with the volume on it.
TEST_F(Window, TheVolumeAndFullScreenShowOnThePictureForAMoment) {
    // A window manager, when there is one, gives full screen the screen.
    const std::string openbox = xt::find_program("openbox");
    xt::Child wm;
    if (!openbox.empty()) {
        wm = xt::spawn({openbox, "--sm-disable"}, {{"DISPLAY", x.display}}, dir);
        sleep_ms(1000);
    }
    start({"--fullscreen"});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(2500);
    Image before, noted, after;
    ASSERT_TRUE(xt::grab(x.dpy, w, before.w, before.h, before.rgb));
    key("F10");
    sleep_ms(400);
    ASSERT_TRUE(xt::grab(x.dpy, w, noted.w, noted.h, noted.rgb));
    EXPECT_GT(differing(noted, before), 200);
    // All of it within one small box at the top left: a note, not a frame.
    int x0 = before.w, y0 = before.h, x1 = -1, y1 = -1;
    for (int y = 0; y < before.h; ++y)
        for (int xx = 0; xx < before.w; ++xx) {
            const size_t i = (static_cast<size_t>(y) * before.w + xx) * 3;
            if (std::memcmp(&before.rgb[i], &noted.rgb[i], 3) == 0) continue;
            x0 = std::min(x0, xx), y0 = std::min(y0, y), x1 = std::max(x1, xx),
            y1 = std::max(y1, y);
        }
    EXPECT_LE(x1 - x0, 400);
    EXPECT_LE(y1 - y0, 80);
    EXPECT_LT(x0, before.w / 4);
    EXPECT_LT(y0, before.h / 2);
    if (const char* png = std::getenv("ZOQ_VOLUME_PNG")) {
        Image screen;
        std::string error;
        ASSERT_TRUE(xt::grab(x.dpy, DefaultRootWindow(x.dpy), screen.w, screen.h, screen.rgb));
        EXPECT_TRUE(host::write_png(png, screen.rgb, screen.w, screen.h, &error)) << error;
    }
    sleep_ms(2500);
    ASSERT_TRUE(xt::grab(x.dpy, w, after.w, after.h, after.rgb));
    EXPECT_EQ(differing(after, before), 0);
    EXPECT_EQ(xt::read_text(dir + "/zoq/zoq.conf"), "volume = 60\n");
    EXPECT_EQ(xt::read_text(zoq.err), "");
    xt::kill_child(zoq);
    xt::kill_child(wm);
    sleep_ms(300);
}

// F9 through a link into a dotfiles folder: the file there, begun with a
// byte-order mark and readable by its owner only, is read as it is and
// replaced in its place, the one line changed, its mode kept; the window
// says once where the settings go.
TEST_F(Window, F9SavesThroughTheUsersOwnLinkKeepingTheFileAsItWas) {
    const std::string conf = dir + "/zoq/zoq.conf", target = dir + "/dotfiles/zoq.conf";
    fs::create_directories(dir + "/zoq");
    fs::create_directories(dir + "/dotfiles");
    { std::ofstream(target) << "\xef\xbb\xbfvolume = 70\n# mine\nscale = 1\n"; }
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../dotfiles/zoq.conf", conf);
    start({});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(500);
    key("F9");
    EXPECT_TRUE(wait_title(w, "zoq (volume 60)")) << title(w);
    key("F9");
    EXPECT_TRUE(wait_title(w, "zoq (volume 50)")) << title(w);
    EXPECT_EQ(xt::read_text(target), "\xef\xbb\xbfvolume = 50\n# mine\nscale = 1\n");
    EXPECT_TRUE(fs::is_symlink(conf));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(xt::read_text(zoq.err),
              "zoq: " + conf + " is a symbolic link: the settings are saved in " +
                  fs::canonical(dir + "/dotfiles").string() + "/zoq.conf\n");
}

// A window closed in the middle of a question leaves its record, in the
// state folder and in --record's file; the headless host plays that into
// the same screen, and the next start asks: RETURN resumes the question
// where it was left, ESC starts afresh, and the program's own end leaves
// nothing to resume. A window killed leaves what it wrote as it went.
TEST_F(Window, AGameLeftInTheMiddleResumesAndItsRecordReplaysHeadless) {
    const std::string record = dir + "/record.txt";
    start({"--mute", "--record", record});
    ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(1500);
    key("Return");
    sleep_ms(1200);
    key("Down", 60);
    sleep_ms(700);
    xt::send_delete(x.dpy, w);
    ASSERT_EQ(xt::wait_exit(zoq, 10000), 0);
    const std::string left = xt::read_text(zoq.out);
    ASSERT_NE(left.find("Which one is beta?"), std::string::npos) << left;

    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(dir + "/zoq")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("game-", 0), 0u) << kept[0];
    EXPECT_EQ(xt::read_text(kept[0]), xt::read_text(record));

    // The record as it stands: its start time and keys make the same screen.
    xt::Child h =
        xt::spawn({ZOQ, "--headless", "--script", record, "--data-dir", DATA, QUESTIONS}, {}, dir);
    EXPECT_EQ(xt::wait_exit(h, 30000), 4) << xt::read_text(h.err);
    EXPECT_EQ(xt::read_text(h.out), left);

    // Resumed: the question again, not the menu; closed again, kept again.
    start({"--mute"});
    w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(700);
    key("Return");
    sleep_ms(500);
    xt::send_delete(x.dpy, w);
    ASSERT_EQ(xt::wait_exit(zoq, 10000), 0);
    const std::string resumed = xt::read_text(zoq.out);
    EXPECT_NE(resumed.find("Which one is beta?"), std::string::npos) << resumed;
    EXPECT_EQ(resumed.find("Programe"), std::string::npos) << resumed;
    EXPECT_TRUE(fs::exists(kept[0]));

    // Afresh: the menu, and ESC there ends the program and the record.
    start({"--mute"});
    w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(700);
    key("Escape");
    sleep_ms(1500);
    key("Escape");
    ASSERT_EQ(xt::wait_exit(zoq, 10000), 0) << xt::read_text(zoq.err);
    EXPECT_NE(xt::read_text(zoq.out).find("Ver1.00 ＞"), std::string::npos)
        << xt::read_text(zoq.out);
    EXPECT_FALSE(fs::exists(kept[0]));
    EXPECT_EQ(xt::read_text(zoq.err), "");

    start({"--mute"});
    w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(1500);
    key("Return");
    sleep_ms(1500);
    xt::kill_child(zoq);
    EXPECT_NE(xt::read_text(kept[0]).find("\ndown RETURN\n"), std::string::npos);
    start({"--mute"});
    w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(700);
    key("Return");
    sleep_ms(500);
    xt::send_delete(x.dpy, w);
    ASSERT_EQ(xt::wait_exit(zoq, 10000), 0);
    EXPECT_NE(xt::read_text(zoq.out).find("Which one is beta?"), std::string::npos)
        << xt::read_text(zoq.out);
}

// The state file a game of QUESTIONS is kept in, under the state folder
// state: named by the question file's bytes (FNV-1a, 64 bits).
std::string state_file(const std::string& state) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : xt::read_text(QUESTIONS)) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return state + "/zoq/game-" + hex + ".txt";
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SavedGame : public Window {
  protected:
    // A game left at the first question, as the headless host records it.
    std::string left_record() {
        { std::ofstream(dir + "/left.txt") << "wait 1500\npress RETURN\nwait 1200\nwait 700\n"; }
        xt::Child h = xt::spawn({ZOQ, "--headless", "--script", dir + "/left.txt", "--record",
                                 dir + "/left-record.txt", "--start-time", START, "--data-dir",
                                 DATA, QUESTIONS},
                                {}, dir);
        EXPECT_EQ(xt::wait_exit(h, 30000), 4) << xt::read_text(h.err);
        return xt::read_text(dir + "/left-record.txt");
    }
    void plant(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    // The window with its state folder there.
    void start_in(const std::string& state, std::vector<std::string> extra) {
        std::vector<std::string> argv{ZOQ,   "--scale",    "1",  "--start-time",
                                      START, "--data-dir", DATA, "--mute"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(QUESTIONS);
        auto e = env();
        e["XDG_STATE_HOME"] = state;
        zoq = xt::spawn(argv, e, dir);
    }
    // Into a game from the menu, then the window closed.
    void play_and_close(::Window w) {
        sleep_ms(1500);
        key("Return");
        sleep_ms(800);
        xt::send_delete(x.dpy, w);
        EXPECT_EQ(xt::wait_exit(zoq, 10000), 0) << xt::read_text(zoq.err);
    }
};

// Two copies on one question file: the first, which offers its game, holds
// it; the second neither offers it nor touches it, and says why, while the
// first's ESC and play keep the file theirs. With the first gone, the next
// start offers it again.
TEST_F(SavedGame, ASecondCopyNeitherOffersNorTouchesTheFirstsGame) {
    const std::string record = left_record();
    const std::string state = state_file(dir);
    plant(state, record);
    start_in(dir, {});
    ASSERT_NE(open_window(), 0u) << xt::read_text(zoq.err);
    sleep_ms(700);
    xt::Child first = zoq;
    start_in(dir, {});
    sleep_ms(1500);
    EXPECT_EQ(xt::read_text(zoq.err),
              "zoq: another zoq is playing this question file and keeps its game: this one "
              "neither resumes it nor keeps one\n");
    // The first gone (killed: its lock file stays), the second's ESC is
    // the menu's, which ends it: no game was offered to start afresh.
    xt::kill_child(first);
    ASSERT_NE(open_window(), 0u);
    sleep_ms(500);
    key("Escape");
    EXPECT_EQ(xt::wait_exit(zoq, 10000), 0) << xt::read_text(zoq.err);
    EXPECT_NE(xt::read_text(zoq.out).find("Ver1.00"), std::string::npos) << xt::read_text(zoq.out);
    EXPECT_EQ(xt::read_text(state), record);

    // The next start, alone, offers it: RETURN resumes the question.
    start_in(dir, {});
    const ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(700);
    key("Return");
    sleep_ms(500);
    xt::send_delete(x.dpy, w);
    EXPECT_EQ(xt::wait_exit(zoq, 10000), 0) << xt::read_text(zoq.err);
    EXPECT_NE(xt::read_text(zoq.out).find("Which one is beta?"), std::string::npos)
        << xt::read_text(zoq.out);
    EXPECT_EQ(xt::read_text(zoq.err), "");
    EXPECT_FALSE(fs::exists(state + ".lock"));
}

// A record cut short of its last line break, left by a window killed: the
// next window killed or closed while it asks leaves it byte for byte; ESC
// there starts a new record, in the state folder and in --record's file,
// with nothing of the old one in it.
TEST_F(SavedGame, StartedAfreshTheGameIsANewRecordAndTheOldIsWholeUntilThen) {
    const std::string record = left_record();
    ASSERT_TRUE(record.ends_with("\n")) << record;
    const std::string cut = record.substr(0, record.size() - 1);
    const std::string state = state_file(dir);
    plant(state, cut);

    start_in(dir, {});
    ASSERT_NE(open_window(), 0u) << xt::read_text(zoq.err);
    sleep_ms(700);
    xt::kill_child(zoq);
    EXPECT_EQ(xt::read_text(state), cut);
    // Closed while it asks: --record's file holds the game left, too.
    const std::string mine = dir + "/mine.txt";
    start_in(dir, {"--record", mine});
    ::Window w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(700);
    xt::send_delete(x.dpy, w);
    EXPECT_EQ(xt::wait_exit(zoq, 10000), 0);
    EXPECT_EQ(xt::read_text(state), cut);
    EXPECT_EQ(xt::read_text(mine), cut);

    start_in(dir, {"--record", mine});
    w = open_window();
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    sleep_ms(700);
    EXPECT_EQ(xt::read_text(state), cut);
    key("Escape");
    play_and_close(w);
    const std::string fresh = xt::read_text(state);
    EXPECT_TRUE(fresh.starts_with("# A game of zoq")) << fresh;
    EXPECT_EQ(count_of(fresh, "\nstart-time "), 1u) << fresh;
    EXPECT_EQ(count_of(fresh, "\ndown RETURN\n"), 1u) << fresh;
    EXPECT_EQ(xt::read_text(mine), fresh);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/zoq"), fs::directory_iterator{}), 1);
    EXPECT_EQ(xt::read_text(zoq.err), "");
}

// No record is kept through a FIFO or a link at the state file's name, nor
// in a folder others may write to: the window says so once and plays on,
// and a signal ends it as ever.
TEST_F(SavedGame, NoRecordThroughAFifoOrALinkNorInAFolderOthersMayWrite) {
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {{"fifo", "is not a regular file"},
                 {"link", "is a symbolic link (not followed)"},
                 {"shared", "may be written by others"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string state = dir + "/" + c.name, file = state_file(state);
        fs::create_directories(state + "/zoq");
        const std::string mine = dir + "/" + c.name + "-mine.txt";
        { std::ofstream(mine) << "mine\n"; }
        if (c.name == std::string("fifo")) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
        if (c.name == std::string("link")) fs::create_symlink(mine, file);
        if (c.name == std::string("shared")) ::chmod((state + "/zoq").c_str(), 0770);
        start_in(state, {});
        const ::Window w = open_window();
        ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
        if (c.name == std::string("fifo")) {
            sleep_ms(700);
            kill(zoq.pid, SIGTERM);
            EXPECT_EQ(xt::wait_exit(zoq, 10000), 128 + SIGTERM);
            EXPECT_TRUE(fs::is_fifo(file));
        } else {
            play_and_close(w);
        }
        const std::string err = xt::read_text(zoq.err);
        EXPECT_EQ(err.rfind("zoq: the game is not kept for resuming: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(count_of(err, "\n"), 1u) << err;
        EXPECT_EQ(xt::read_text(mine), "mine\n");
        if (c.name == std::string("shared")) {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// --record and --event-log naming one file (by its name, or another name
// of it) are refused before the window opens, as the headless host refuses
// two of its outputs that are one file, and the file stays as it was; so
// is --record on the saved game's file.
TEST_F(SavedGame, ARecordAndAnEventLogThatAreOneFileAreRefused) {
    const std::string same = dir + "/same.txt", other = dir + "/other.txt";
    { std::ofstream(same) << "mine\n"; }
    fs::create_hard_link(same, other);
    xt::Child h = xt::spawn(
        {ZOQ, "--headless", "--trace", same, "--record", other, "--data-dir", DATA, QUESTIONS}, {},
        dir);
    const auto headless = xt::wait_exit(h, 30000);
    EXPECT_EQ(xt::read_text(h.err),
              "zoq: --trace " + same + " and --record " + other + " are one file\n");
    for (const std::string& log : {same, other}) {
        SCOPED_TRACE(log);
        start_in(dir, {"--record", same, "--event-log", log});
        EXPECT_EQ(xt::wait_exit(zoq, 10000), headless);
        EXPECT_EQ(xt::read_text(zoq.err),
                  "zoq: --record " + same + " and --event-log " + log + " are one file\n");
        EXPECT_EQ(xt::read_text(same), "mine\n");
    }
    // Nor is --record the file a game left is kept in.
    const std::string state = state_file(dir);
    plant(state, "mine\n");
    start_in(dir, {"--record", state});
    EXPECT_EQ(xt::wait_exit(zoq, 10000), headless);
    EXPECT_EQ(xt::read_text(zoq.err),
              "zoq: --record " + state + " and the saved game " + state + " are one file\n");
    EXPECT_EQ(xt::read_text(state), "mine\n");
    EXPECT_EQ(headless, 2);
}

// A record holding what no recorder writes (a snap, an until) is refused as
// it is read: said so, set aside beside it as .bad, and the game starts
// afresh without asking; it is never offered again.
TEST_F(SavedGame, ARecordHoldingWhatNoRecorderWritesIsSetAside) {
    const std::string record = left_record();
    const std::string state = state_file(dir);
    for (const std::string line : {"snap shot", "until Which one"}) {
        SCOPED_TRACE(line);
        const std::string planted = record + line + "\n";
        plant(state, planted);
        start_in(dir, {});
        const ::Window w = open_window();
        ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
        play_and_close(w);
        const std::string err = xt::read_text(zoq.err);
        EXPECT_EQ(err.rfind("zoq: the game left in " + state + " is no record of a game, line " +
                                std::to_string(count_of(record, "\n") + 1) + ": '",
                            0),
                  0u)
            << err;
        EXPECT_NE(err.find("\n    " + line + "\nzoq: it was set aside as " + state +
                           ".bad; this game starts afresh\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(xt::read_text(state + ".bad"), planted);
        // The new game's record, which a headless run takes as it stands.
        const std::string fresh = xt::read_text(state);
        EXPECT_EQ(fresh.find(line), std::string::npos) << fresh;
        EXPECT_NE(fresh.find("\ndown RETURN\n"), std::string::npos) << fresh;
    }
}

} // namespace
