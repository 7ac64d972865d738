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

// What the scripts wait for, in each language the program speaks.
struct Language {
    const char* name;
    std::vector<std::string> option;
    const char* menu_end;
    const char* asked; // printf form of the questions-asked count
    const char *clock, *time_out, *results, *over;
};

const Language LANGUAGES[] = {
    {"ja",
     {},
     "Ｅnd Programe",
     "／(%3d)",
     "残り",
     "時間切れだ！あぼばぁ！",
     "～ 結果 ～",
     "Ｇａｍｅ！  Ｏｖｅｒ！"},
    {"en",
     {"--lang", "en"},
     "End Program",
     "/(%3d)",
     "Time",
     "Time's up! Abobaaah!",
     "~ Result ~",
     "G a m e !  O v e r !"},
};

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
    int checked = 0;
    std::set<std::string> busy;
    for (const Language& l : LANGUAGES) {
        auto asked = [&](int n) {
            char s[32];
            std::snprintf(s, sizeof s, l.asked, n);
            return "until " + std::string(s) + "\n";
        };
        const std::string menu_up = "until " + std::string(l.menu_end) + "\nwait 100\n";
        const std::string clock = "until " + std::string(l.clock) + "\n";
        const std::string time_out = "until " + std::string(l.time_out) + "\n";
        const std::string results = "until " + std::string(l.results) + "\nwait 300\n";
        // One player: an answer, then time-outs to the results with the
        // longest verdict; then a game lost; two players: both answer, then
        // time-outs.
        const std::string count_three =
            "press DOWN\nwait 50\npress DOWN\nwait 50\npress LEFT\nwait 50\n"
            "press LEFT\nwait 50\npress UP\nwait 50\npress UP\nwait 50\n";
        std::string one = menu_up + count_three + "press RETURN\n" + asked(1) + clock +
                          "snap one-question\npress X\nwait 400\nsnap one-answered\n";
        for (int n = 2; n <= 3; ++n) one += asked(n) + time_out;
        one += "snap one-time-out\n" + results + "snap one-results\npress RETURN\n";
        std::string over = menu_up + "press RETURN\n";
        for (int n = 1; n <= 4; ++n) over += asked(n) + time_out;
        over += "until " + std::string(l.over) + "\nsnap one-over\npress SPACE\n";
        std::string two = menu_up + "press DOWN\nwait 50\npress RETURN\n" + asked(1) + clock +
                          "snap two-question\npress Z\nwait 50\npress KP3\nwait 400\n"
                          "snap two-answered\n";
        for (int n = 2; n <= 5; ++n) two += asked(n) + time_out;
        two += results + "snap two-results\npress RETURN\n";
        const std::string snaps = (dir / l.name).string();
        int run = 0;
        for (const std::string& script : {one, over, two}) {
            std::string name = snaps + "-script" + std::to_string(++run) + ".txt";
            write_text(name, script + menu_up + "press ESC\nwait 2000\n");
            std::vector<std::string> args{"--headless",  "--script",   name,
                                          "--snapshots", snaps,        "--start-time",
                                          "1000000",     "--data-dir", ASSETS};
            args.insert(args.end(), l.option.begin(), l.option.end());
            args.push_back(FIVE);
            RunResult r = run_zoq(args, dir.string());
            ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        }

        for (const char* snap : {"one-question", "one-answered", "one-time-out", "one-results",
                                 "one-over", "two-question", "two-answered", "two-results"}) {
            std::string text = read_text(snaps + "/" + snap + ".txt");
            ASSERT_FALSE(text.empty()) << l.name << " " << snap;
            for (const Cell& c : written_cells(text)) {
                ++checked;
                const uint8_t first =
                    picture.pixels[static_cast<size_t>(16 * c.row * 640 + 8 * c.column)];
                bool plain = true;
                for (int y = 16 * c.row; y < 16 * c.row + 16; ++y)
                    for (int x = 8 * c.column; x < 8 * c.column + 8; ++x)
                        plain = plain && picture.pixels[static_cast<size_t>(y * 640 + x)] == first;
                if (!plain)
                    busy.insert(std::string(l.name) + " " + snap + ": row " +
                                std::to_string(c.row + 1) + " column " +
                                std::to_string(c.column + 1) + " \"" + c.text + "\"");
            }
        }
    }
    EXPECT_GT(checked, 800);
    std::string list;
    for (const std::string& b : busy) list += "  " + b + "\n";
    EXPECT_TRUE(busy.empty()) << busy.size() << " written cells over a busy picture:\n" << list;
}

} // namespace
