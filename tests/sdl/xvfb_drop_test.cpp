// A file dropped on the real binary's window, through SDL's own drop
// event: a question file plays (asked first while a game is on, the game
// left kept to be resumed), anything else is said and the game goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/png/png.h"
#include "xvfb_harness.h"

namespace {

using xt::differing;
using xt::Image;
using xt::sleep_ms;

namespace fs = std::filesystem;

const std::string QUESTIONS = std::string(ZOQ_SDL_FIXTURES) + "/one.txt";
const std::string FIVE = std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/games/five.txt";
const std::string DATA = std::string(ZOQ_SOURCE_DIR) + "/assets";
const std::string ZOQ = xt::zoq_binary();

class Drop : public xt::XvfbTest {
  protected:
    Drop() : XvfbTest("drop") {}
    xt::Child zoq;
    void TearDown() override { xt::kill_child(zoq); }

    std::map<std::string, std::string> env() const {
        return {{"DISPLAY", x.display},
                {"SDL_VIDEODRIVER", "x11"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"XDG_CONFIG_HOME", dir},
                {"XDG_STATE_HOME", dir + "/state"},
                {"XDG_DATA_HOME", dir + "/data"}};
    }

    Image grab(::Window w) {
        Image im;
        xt::grab(x.dpy, w, im.w, im.h, im.rgb);
        return im;
    }
    long wait_for(::Window w, const Image& want, int timeout_ms = 10000) {
        long diff = -1;
        for (int i = 0; i < timeout_ms / 20; ++i, sleep_ms(20))
            if ((diff = differing(grab(w), want)) == 0) return 0;
        return diff;
    }
    // The menu of a question file, as the headless host draws it.
    Image menu_of(const std::string& questions) {
        {
            std::ofstream(dir + "/menu.txt")
                << "until Programe\nsettle\nsnap menu\npress ESC\nwait 1000\n";
        }
        xt::Child h =
            xt::spawn({ZOQ, "--headless", "--script", dir + "/menu.txt", "--snapshots",
                       dir + "/snaps", "--start-time", "1000000", "--data-dir", DATA, questions},
                      {}, dir);
        EXPECT_EQ(xt::wait_exit(h, 60000), 0) << xt::read_text(h.err);
        host::PngImage png;
        std::string error;
        Image im;
        if (!host::read_png_file(dir + "/snaps/menu.png", png, error)) return im;
        im.w = png.width;
        im.h = png.height;
        for (const host::Rgba& p : png.rgba) im.rgb.insert(im.rgb.end(), {p.r, p.g, p.b});
        return im;
    }
    void feed(const std::string& line) {
        std::ofstream(dir + "/feed.txt", std::ios::app) << line << "\n";
    }
    void key(const std::string& name) {
        xt::Child k =
            xt::spawn({xt::find_program("xdotool"), "key", name}, {{"DISPLAY", x.display}}, dir);
        xt::wait_exit(k, 5000);
    }
    bool err_has(const std::string& text, int timeout_ms = 5000) {
        for (int i = 0; i < timeout_ms / 20; ++i, sleep_ms(20))
            if (xt::read_text(zoq.err).find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Drop, ADroppedQuestionFilePlaysAskedFirstWhileAGameIsOn) {
    const Image one_menu = menu_of(QUESTIONS), five_menu = menu_of(FIVE);
    ASSERT_GT(differing(one_menu, five_menu), 0);
    std::ofstream(dir + "/feed.txt").flush();
    fs::copy_file(FIVE, dir + "/five questions.txt");
    { std::ofstream(dir + "/notes.txt") << "a shopping list, not a quiz\n"; }
    zoq = xt::spawn({ZOQ, "--scale", "1", "--start-time", "1000000", "--data-dir", DATA,
                     "--virtual-pad", dir + "/feed.txt", QUESTIONS},
                    env(), dir);
    const ::Window w = xt::wait_window(x.dpy, "zoq", 15000);
    ASSERT_NE(w, 0u) << xt::read_text(zoq.err);
    xt::focus(x.dpy, w);
    ASSERT_EQ(wait_for(w, one_menu), 0);

    // Not a question file, nor a file at all: said, and the game goes on.
    struct Refused {
        std::string path, says;
    };
    for (const Refused& r :
         {Refused{dir + "/notes.txt", "zoq: notes.txt is no question file (no question in it"},
          Refused{dir + "/gone.txt", "zoq: cannot play gone.txt: "},
          Refused{dir, "zoq: cannot play "}}) {
        SCOPED_TRACE(r.path);
        feed("drop " + r.path);
        EXPECT_TRUE(err_has(r.says)) << xt::read_text(zoq.err);
        EXPECT_FALSE(xt::wait_exit(zoq, 100).has_value());
    }
    // The note goes; the menu is as it was.
    EXPECT_EQ(wait_for(w, one_menu, 8000), 0);

    // A game on: a question file dropped is asked about over the picture,
    // and ESC goes on with the game.
    key("Return");
    sleep_ms(1500);
    const Image playing = grab(w);
    feed("drop " + dir + "/five questions.txt");
    sleep_ms(700);
    EXPECT_GT(differing(grab(w), playing), 1000) << "no question over the picture";
    key("Escape");
    sleep_ms(500);
    EXPECT_FALSE(xt::wait_exit(zoq, 100).has_value()) << xt::read_text(zoq.err);
    // Asked again, RETURN plays it from its first screen in the same window.
    feed("drop " + dir + "/five questions.txt");
    sleep_ms(700);
    key("Return");
    EXPECT_EQ(wait_for(w, five_menu, 15000), 0);
    EXPECT_EQ(xt::find_window(x.dpy, "zoq"), w);
    // The game left is kept to be resumed.
    bool kept = false;
    for (const auto& f : fs::directory_iterator(dir + "/state/zoq"))
        if (f.path().extension() == ".txt" &&
            xt::read_text(f.path().string()).find("down RETURN") != std::string::npos)
            kept = true;
    EXPECT_TRUE(kept);
    key("Escape");
    const auto status = xt::wait_exit(zoq, 10000);
    ASSERT_TRUE(status.has_value()) << xt::read_text(zoq.err);
    EXPECT_EQ(*status, 0);
}

} // namespace
