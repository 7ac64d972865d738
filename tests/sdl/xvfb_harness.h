// A private X server for the window tests, and the real zoq binary in it.
#pragma once
// gtest first: Xlib defines None, Bool and others as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/xvfb.h"

namespace xt {

using support::find_program;

// A fresh folder (left behind for a look after a failure).
std::string temp_dir(const std::string& tag);
std::string read_text(const std::string& path);

// A process with its standard output and error in files of its folder.
struct Child : support::Child {
    std::string out, err;
};

Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& dir);
// The exit status, or nothing when it has not ended within timeout_ms.
std::optional<int> wait_exit(Child& c, int timeout_ms);
void kill_child(Child& c);

struct Xvfb {
    support::Xvfb server;
    std::string display; // ":N"
    Display* dpy = nullptr;
};

// Starts Xvfb on a free display and opens it; false with a reason when it cannot.
bool xvfb_start(Xvfb& x, std::string& why);
void xvfb_stop(Xvfb& x);

// The viewable top-level window titled name, or 0.
Window find_window(Display* dpy, const std::string& name);
Window wait_window(Display* dpy, const std::string& name, int timeout_ms);
// The window's pixels as 8-bit RGB rows; false when it cannot be read.
bool grab(Display* dpy, Window w, int& width, int& height, std::vector<uint8_t>& rgb);
void focus(Display* dpy, Window w);
// What a window manager sends when its close button is clicked.
void send_delete(Display* dpy, Window w);

void sleep_ms(int ms);

// The zoq under test: ZOQ_TEST_BINARY, else the one this build made.
std::string zoq_binary();

// A suite's fixture: one X server for its cases (skipped, saying why,
// where none starts or xdotool is missing), and a fresh folder a case.
class XvfbTest : public testing::Test {
  protected:
    explicit XvfbTest(std::string tag) : tag_(std::move(tag)) {}
    static Xvfb x;
    static std::string why;
    std::string dir;

    static void SetUpTestSuite() {
        if (!xvfb_start(x, why)) x.dpy = nullptr;
    }
    static void TearDownTestSuite() { xvfb_stop(x); }
    void SetUp() override {
        if (!x.dpy) GTEST_SKIP() << why;
        if (find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        dir = temp_dir(tag_);
    }

  private:
    std::string tag_;
};

// A picture as 8-bit RGB rows.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};
// Pixels that differ; -1 when the sizes do.
long differing(const Image& a, const Image& b);

} // namespace xt
