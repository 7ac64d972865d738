/*
 * Checks the parts of the SDL host that can be tried without opening a window: the key table, the
 * placing and scaling of the frame, and the screenshot files. The key, rectangle and scale tests
 * are tables of inputs and expected results handed to functions that get all they need as
 * arguments. The last screenshot test works on real files, in a folder of its own that it makes
 * the current one while it saves.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>
#include <vector>

#include "host/core/keytable.h"
#include "host/render/frame.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/video.h"

namespace {

// pc98 lists the expected positions in the order the table gives them; an empty list means the key
// does nothing.
struct KeyCase {
    SDL_Scancode sdl;
    std::vector<uint8_t> pc98;
};

// SDL's scancodes go to the core's table as they are: they are HID usages.
TEST(Keymap, KeysTheProgramTestsAndTheSecondPlayersLetters) {
    // Some letters give two positions, their own first and then a keypad one: M gives 0x2F and
    // also 0x4A, the position of keypad 1. Both Enter keys share 0x1C.
    const KeyCase cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x00}},
        {SDL_SCANCODE_RETURN, {0x1C}},
        {SDL_SCANCODE_KP_ENTER, {0x1C}},
        {SDL_SCANCODE_SPACE, {0x34}},
        {SDL_SCANCODE_Z, {0x29}},
        {SDL_SCANCODE_X, {0x2A}},
        {SDL_SCANCODE_C, {0x2B}},
        {SDL_SCANCODE_UP, {0x3A}},
        {SDL_SCANCODE_LEFT, {0x3B}},
        {SDL_SCANCODE_RIGHT, {0x3C}},
        {SDL_SCANCODE_DOWN, {0x3D}},
        {SDL_SCANCODE_KP_8, {0x43}},
        {SDL_SCANCODE_KP_4, {0x46}},
        {SDL_SCANCODE_KP_6, {0x48}},
        {SDL_SCANCODE_KP_1, {0x4A}},
        {SDL_SCANCODE_KP_2, {0x4B}},
        {SDL_SCANCODE_KP_3, {0x4C}},
        {SDL_SCANCODE_M, {0x2F, 0x4A}},
        {SDL_SCANCODE_COMMA, {0x30, 0x4B}},
        {SDL_SCANCODE_PERIOD, {0x31, 0x4C}},
        {SDL_SCANCODE_I, {0x17, 0x43}},
        {SDL_SCANCODE_J, {0x23, 0x46}},
        {SDL_SCANCODE_K, {0x24, 0x4B}},
        {SDL_SCANCODE_L, {0x25, 0x48}},
        {SDL_SCANCODE_LEFTBRACKET, {0x1A}},
        {SDL_SCANCODE_APOSTROPHE, {0x27}},
        {SDL_SCANCODE_F1, {0x62}},
        {SDL_SCANCODE_F10, {0x6B}},
        {SDL_SCANCODE_F11, {}},
        {SDL_SCANCODE_F12, {}},
        {SDL_SCANCODE_LALT, {0x73}},
        {SDL_SCANCODE_UNKNOWN, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.sdl));
        const host::KeyList t = host::pc98_keys_for(static_cast<uint16_t>(c.sdl));
        // An ASSERT, because the loop below indexes both lists by this count.
        ASSERT_EQ(t.count, static_cast<int>(c.pc98.size()));
        for (int i = 0; i < t.count; ++i) EXPECT_EQ(t.scan[i], c.pc98[i]);
    }
}

TEST(Keymap, EveryLetterAndDigitHasItsOwnPosition) {
    std::set<uint8_t> seen;
    // SDL's scancodes run from A to Z, then 1 to 9, then 0, without a gap, so this range is the 36
    // letters and digits and ends at 0, not 9.
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_0; ++sc) {
        const host::KeyList t = host::pc98_keys_for(static_cast<uint16_t>(sc));
        ASSERT_GE(t.count, 1) << sc;
        // Only the first position has to be unique; second ones are shared with the keypad on
        // purpose of the table above.
        EXPECT_TRUE(seen.insert(t.scan[0]).second) << sc;
        // The PC-98 keyboard uses bit 7 of a key code to mark a release, so a position has to stay
        // below it.
        EXPECT_LT(t.scan[0], 0x80);
    }
}

// w and h are the window's size; aspect asks for the 640 x 480 shape instead of 640 x 400.
struct RectCase {
    int w, h;
    bool aspect;
    SDL_Rect want;
};

TEST(FrameRect, WholeFactorsCentredWithBars) {
    // For 1920 x 1080 the width allows 3 and the height 2, so the frame is 1280 x 800 with bars of
    // (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 = 140. Odd remainders round down: 1279 - 640 =
    // 639 gives 319. Below one whole frame the picture shrinks to the window.
    const RectCase cases[] = {
        {640, 400, false, {0, 0, 640, 400}},        {1280, 800, false, {0, 0, 1280, 800}},
        {1920, 1080, false, {320, 140, 1280, 800}}, // 2, not 2.7: whole factors
        {1279, 799, false, {319, 199, 640, 400}},   {640, 480, true, {0, 0, 640, 480}},
        {2560, 1440, true, {320, 0, 1920, 1440}}, // factor 3 of 640 x 480
        {320, 200, false, {0, 0, 320, 200}},      // smaller than the frame
        {800, 400, false, {80, 0, 640, 400}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const SDL_Rect r = host::frame_rect(c.w, c.h, c.aspect);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
    }
}

TEST(DefaultScale, LargestThatFitsAtMostTwo) {
    // The tighter side decides: 3840 / 640 is 6 but 2160 / 400 is 5.4, so 5. A screen too small
    // for even one frame still gets 1.
    EXPECT_EQ(host::default_scale(3840, 2160, false), 5); // 4K: the largest that fits
    EXPECT_EQ(host::default_scale(7680, 4320, false), 8); // at most SCALE_MAX
    EXPECT_EQ(host::default_scale(1920, 1050, false), 2);
    EXPECT_EQ(host::default_scale(1280, 760, false), 1); // a panel eats the height
    EXPECT_EQ(host::default_scale(1280, 900, true), 1);  // 4:3 needs 960
    EXPECT_EQ(host::default_scale(600, 300, false), 1);
}

TEST(LargestScale, WhatAnAskedScaleIsCappedTo) {
    struct Case {
        // With aspect a frame is 480 high, so 2160 lines hold 4 instead of 5. One column short of
        // 1280 already drops the scale from 2 to 1.
        int w, h;
        bool aspect;
        int scale;
    } cases[] = {
        {3840, 2160, false, 5}, {3840, 2160, true, 4}, {1280, 1024, false, 2},
        {1280, 800, false, 2},  {1279, 800, false, 1}, {600, 300, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::largest_scale(c.w, c.h, c.aspect), c.scale) << c.w << "x" << c.h;
}

TEST(Screenshot, NamedByTheLocalTime) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 are December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 20;
    t.tm_hour = 4;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(host::screenshot_name(t), "zoq-20261220-040809.png");
    EXPECT_EQ(host::screenshot_name(t, 3), "zoq-20261220-040809-3.png");
}

// F12 takes a name nobody holds: not a file already there, not a link
// planted under the name (dangling, so that writing through it would make
// its target).
TEST(Screenshot, NeverOverAFileNorThroughALink) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("zoq-shot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // save_screenshot is given no folder, so its files land in the current one, which is switched
    // here and put back before the first ASSERT can leave the test.
    const fs::path back = fs::current_path();
    fs::current_path(dir);
    // The names of the next seconds, whenever the saves below run.
    const std::time_t now = std::time(nullptr);
    // For each of ten seconds the first name is a link to nothing and the second a file of 4
    // bytes, so the first save has to arrive at number 3.
    for (int s = 0; s < 10; ++s) {
        const std::time_t at = now + s;
        std::tm t{};
        localtime_r(&at, &t);
        fs::create_symlink(dir / ("target-" + std::to_string(s)), host::screenshot_name(t, 1));
        std::ofstream(host::screenshot_name(t, 2)) << "mine";
    }
    const std::vector<uint8_t> rgb(static_cast<size_t>(host::FRAME_W) * host::FRAME_H * 3, 0x40);
    std::string error;
    const std::string first = host::save_screenshot(rgb, error);
    const std::string second = host::save_screenshot(rgb, error);
    fs::current_path(back);
    ASSERT_FALSE(first.empty()) << error;
    ASSERT_FALSE(second.empty()) << error;
    EXPECT_NE(first, second);
    EXPECT_NE(first.find("-3.png"), std::string::npos) << first;
    // symlink_status looks at the entry itself, where status would follow a link. The old folder
    // is current again, so the returned paths have to be absolute to be found.
    for (const std::string& shot : {first, second}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shot))) << shot;
        EXPECT_GT(fs::file_size(shot), 100u);
    }
    // A target file would show that a save went through a link, a changed size that it overwrote a
    // file, and a ".part-" name that it left a temporary one behind.
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        EXPECT_NE(n.rfind("target-", 0), 0u) << "written through a link: " << n;
        if (n.find("-2.png") != std::string::npos) {
            EXPECT_EQ(fs::file_size(e.path()), 4u) << n;
        }
        EXPECT_EQ(n.find(".part-"), std::string::npos) << n;
    }
    fs::remove_all(dir);
}

} // namespace
