// Our art against what the program does with it: the sprites are drawn over
// one another without clearing, and the text stands on the game's picture,
// its letters cut out of the label colour so the picture shows through them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "formats/image_formats.h"
#include "pc98/sjis.h"
#include "run_zoq.h"

namespace fs = std::filesystem;

namespace {

const std::string ASSETS = std::string(ZOQ_SOURCE_DIR) + "/assets";
const std::string FIVE = std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/games/five.txt";
const std::string MENU_UP = "until Ｅnd Programe\nwait 100\n";
const std::string LEAVE = MENU_UP + "press ESC\nwait 2000\n";

std::string asked(int n) {
    char s[32];
    std::snprintf(s, sizeof s, "／(%3d)", n);
    return "until " + std::string(s) + "\n";
}

// The three poses of a player are one outline: whatever cell one paints,
// the others paint too, so no pose leaves a piece of the last behind.
TEST(Art, EveryPoseOfAPlayerPaintsTheSameCells) {
    Palette16 palette{};
    std::vector<host::SpritePixels> sprites;
    std::string error;
    ASSERT_TRUE(host::read_sprite_sheet(ASSETS + "/zoq.ep", palette, sprites, error)) << error;
    ASSERT_GE(sprites.size(), 6u);
    const char* poses[3] = {"waiting", "right", "miss"};
    for (int player = 0; player < 2; ++player)
        for (int pose = 1; pose < 3; ++pose) {
            const host::SpritePixels& a = sprites[static_cast<size_t>(3 * player)];
            const host::SpritePixels& b = sprites[static_cast<size_t>(3 * player + pose)];
            int differ = 0;
            for (size_t i = 0; i < a.size(); ++i) differ += (a[i] < 0) != (b[i] < 0);
            EXPECT_EQ(differ, 0) << "player " << player + 1 << ": " << poses[pose] << " and "
                                 << poses[0] << " differ in " << differ << " pixels";
        }
}

struct Cell {
    int row, column; // 0-based
    std::string text;
};

// The cells of a snapshot's text that hold a character other than a blank;
// a character of two bytes in Shift-JIS covers two cells.
std::vector<Cell> written_cells(const std::string& text) {
    std::vector<Cell> cells;
    int row = 0, column = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            ++row, column = 0, ++i;
            continue;
        }
        size_t start = i;
        char32_t ch = pc98::next_utf8(text, i);
        int width = pc98::unicode_to_sjis(ch) > 0xFF ? 2 : 1;
        if (ch != U' ' && ch != U'　')
            for (int k = 0; k < width; ++k)
                cells.push_back({row, column + k, text.substr(start, i - start)});
        column += width;
    }
    return cells;
}

// Every cell the program writes on the game's screens stands on one colour of
// the picture: no edge, dither or flower shows through a letter.
TEST(Art, WrittenTextStandsOnPlainGround) {
    host::Picture picture;
    std::string error;
    ASSERT_TRUE(host::read_picture(ASSETS + "/zoq2.pc", picture, error)) << error;

    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(E2E_WORK) / ("Art." + std::string(info->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // One player: an answer, then time-outs to the results with the longest
    // verdict; then a game lost; two players: both answer, then time-outs.
    const std::string count_three =
        "press DOWN\nwait 50\npress DOWN\nwait 50\npress LEFT\nwait 50\n"
        "press LEFT\nwait 50\npress UP\nwait 50\npress UP\nwait 50\n";
    std::string one = MENU_UP + count_three + "press RETURN\n" + asked(1) +
                      "until 残り\nsnap one-question\npress X\nwait 400\nsnap one-answered\n";
    for (int n = 2; n <= 3; ++n) one += asked(n) + "until 時間切れだ！あぼばぁ！\n";
    one += "snap one-time-out\nuntil ～ 結果 ～\nwait 300\nsnap one-results\npress RETURN\n";
    std::string over = MENU_UP + "press RETURN\n";
    for (int n = 1; n <= 4; ++n) over += asked(n) + "until 時間切れだ！あぼばぁ！\n";
    over += "until Ｇａｍｅ！  Ｏｖｅｒ！\nsnap one-over\npress SPACE\n";
    std::string two = MENU_UP + "press DOWN\nwait 50\npress RETURN\n" + asked(1) +
                      "until 残り\nsnap two-question\npress Z\nwait 50\npress KP3\nwait 400\n"
                      "snap two-answered\n";
    for (int n = 2; n <= 5; ++n) two += asked(n) + "until 時間切れだ！あぼばぁ！\n";
    two += "until ～ 結果 ～\nwait 300\nsnap two-results\npress RETURN\n";
    int run = 0;
    for (const std::string& script : {one, over, two}) {
        std::string name = (dir / ("script" + std::to_string(++run) + ".txt")).string();
        write_text(name, script + LEAVE);
        RunResult r =
            run_zoq({"--headless", "--script", name, "--snapshots", (dir / "snaps").string(),
                     "--start-time", "1000000", "--data-dir", ASSETS, FIVE},
                    dir.string());
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    }

    int checked = 0;
    std::set<std::string> busy;
    for (const char* snap : {"one-question", "one-answered", "one-time-out", "one-results",
                             "one-over", "two-question", "two-answered", "two-results"}) {
        std::string text = read_text((dir / "snaps" / (std::string(snap) + ".txt")).string());
        ASSERT_FALSE(text.empty()) << snap;
        for (const Cell& c : written_cells(text)) {
            ++checked;
            const uint8_t first =
                picture.pixels[static_cast<size_t>(16 * c.row * 640 + 8 * c.column)];
            bool plain = true;
            for (int y = 16 * c.row; y < 16 * c.row + 16; ++y)
                for (int x = 8 * c.column; x < 8 * c.column + 8; ++x)
                    plain = plain && picture.pixels[static_cast<size_t>(y * 640 + x)] == first;
            if (!plain)
                busy.insert(std::string(snap) + ": row " + std::to_string(c.row + 1) + " column " +
                            std::to_string(c.column + 1) + " \"" + c.text + "\"");
        }
    }
    EXPECT_GT(checked, 400);
    std::string list;
    for (const std::string& b : busy) list += "  " + b + "\n";
    EXPECT_TRUE(busy.empty()) << busy.size() << " written cells over a busy picture:\n" << list;
}

} // namespace
