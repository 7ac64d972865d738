// Both games through the real binary: menu, game, back to the menu and out,
// driven by key scripts on a fixed start time, so each run repeats exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_zoq.h"

namespace fs = std::filesystem;

namespace {

const std::string FIVE = std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/games/five.txt";
// Suits the start of a script and any later point where the menu is due back. Wrapping it in LEAVE
// therefore makes the exit key wait until the game has really returned there.
const std::string MENU_UP = "until Ｅnd Programe\nsettle\n";
const std::string LEAVE = MENU_UP + "press ESC\nwait 2000\n";

// One test's working directory and the runs made in it. Each run reuses the same snapshot folder
// and trace path, so read a snapshot before the next go() takes one of the same name. Only the
// scripts get a number of their own.
struct GameRun {
    std::string dir;
    int runs = 0;
    RunResult last;

    GameRun() {
        // The current test info exists only while a test is running, so a GameRun has to be built
        // inside a test body.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = (fs::path(E2E_WORK) / ("games." + std::string(info->name()))).string();
        // Clears what an earlier run of the suite left, so an old snapshot cannot satisfy a check.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Returns the exit status for the caller to assert on and keeps the whole result in `last`,
    // whose error output goes into the failure message.
    int go(const std::string& script) {
        std::string name = dir + "/script" + std::to_string(++runs) + ".txt";
        write_text(name, script);
        last = run_zoq({"--headless", "--script", name, "--snapshots", dir + "/snaps", "--trace",
                        dir + "/trace.txt", "--start-time", "1000000", "--data-dir",
                        std::string(ZOQ_SOURCE_DIR) + "/assets", FIVE},
                       dir);
        return last.status;
    }
    std::vector<std::string> rows(const std::string& snap) const {
        return split_lines(read_text(dir + "/snaps/" + snap + ".txt"));
    }
    bool snap_has(const std::string& snap, const std::string& text) const {
        for (const std::string& r : rows(snap))
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    // Counts plain substrings, so a shorter event covers more: "beep on" counts the tones of every
    // pitch, "beep on 960" those whose text starts that way.
    int count_in_trace(const std::string& event) const {
        std::string text = read_text(dir + "/trace.txt");
        int n = 0;
        for (size_t at = text.find(event); at != std::string::npos; at = text.find(event, at + 1))
            ++n;
        return n;
    }
};

// The number is padded to three columns as on the screen: asked(1) waits for "／(  1)", with two
// spaces.
std::string asked(int n) {
    char s[32];
    std::snprintf(s, sizeof s, "／(%3d)", n);
    return "until " + std::string(s) + "\n";
}

// The count is left at its starting five, so a game over after the fourth question shows that the
// misses ended the game and not a lack of questions. Each time-out sounds the 19216 tone once; the
// 960 tone belongs to right answers and must be absent.
TEST(Games, OnePlayerFourTimeOutsAreGameOver) {
    GameRun r;
    std::string s = MENU_UP + "press RETURN\n";
    for (int n = 1; n <= 4; ++n) s += asked(n) + "until 時間切れだ！あぼばぁ！\n";
    s += "until Ｇａｍｅ！  Ｏｖｅｒ！\nsnap over\npress SPACE\n" + LEAVE;
    ASSERT_EQ(r.go(s), 0) << r.last.err;
    EXPECT_TRUE(r.snap_has("over", "  ＨＰ"));
    EXPECT_FALSE(r.snap_has("over", "☆"));
    EXPECT_FALSE(r.snap_has("over", "結果"));
    EXPECT_EQ(r.count_in_trace("beep on 19216"), 4);
    EXPECT_EQ(r.count_in_trace("beep on 960"), 0);
}

// Which line holds the right choice is the shuffle's; a run with the same
// start time draws the same, so a first run looks and the next one answers.
TEST(Games, OnePlayerAllRightToTheResults) {
    GameRun r;
    // Three questions: the count line down to 3, back up to the one-player line.
    std::string s = MENU_UP + "press DOWN\nwait 50\npress DOWN\nwait 50\npress LEFT\nwait 50\n"
                              "press LEFT\nwait 50\npress UP\nwait 50\npress UP\nwait 50\n"
                              "press RETURN\n";
    const char* keys[3] = {"Z", "X", "C"};
    // The script grows by one answered question per pass. Pass 3 replays questions 1 and 2 with
    // the keys already found, looks at question 3 and escapes. The look and the escape are added
    // only to the string passed to go(), so `s` stays a clean prefix for the next pass and for the
    // full game after the loop.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(r.go(s + asked(n) + "until 残り\nsnap look\npress ESC\n" + LEAVE), 0)
            << r.last.err;
        std::vector<std::string> rows = r.rows("look");
        int line = 0;
        for (int l = 1; l <= 3; ++l)
            if (rows.at(11 + 2 * l).find("RIGHT") != std::string::npos) line = l;
        ASSERT_NE(line, 0);
        s += asked(n) + "press " + keys[line - 1] + "\nuntil 正解だす！んがぁ！\n";
    }
    s += "until ～ 結果 ～\nsettle\nsnap results\npress RETURN\n" + LEAVE;
    ASSERT_EQ(r.go(s), 0) << r.last.err;
    EXPECT_TRUE(r.snap_has("results", "総評 :  おお(ﾟﾟ; 凄まじい知識ですね。"));
    EXPECT_TRUE(r.snap_has("results", "正解／問題数 (  3)／(  3)"));
    EXPECT_TRUE(r.snap_has("results", "得点 (  30)"));
    EXPECT_TRUE(r.snap_has("results", "正解率 (100)"));
    // Two beeps of each pitch for each of the three right answers. The look runs beep too, so
    // these totals hold for the last run's trace alone.
    EXPECT_EQ(r.count_in_trace("beep on 960"), 6);
    EXPECT_EQ(r.count_in_trace("beep on 1264"), 6);
}

TEST(Games, EscDuringTheClockGoesBackToTheMenu) {
    GameRun r;
    ASSERT_EQ(r.go(MENU_UP + "press DOWN\nwait 50\npress RETURN\n" + asked(1) +
                   "until 残り\nsettle\npress ESC\n" + MENU_UP + "snap menu\n" + LEAVE),
              0)
        << r.last.err;
    // Escape is neither an answer nor a time-out, so no tone of any pitch may sound on the way
    // back.
    EXPECT_TRUE(r.snap_has("menu", "１Ｐ ＧＡＭＥ"));
    EXPECT_EQ(r.count_in_trace("beep on"), 0);
}

// Four time-outs take both players to -1 on the same question: a draw.
TEST(Games, TwoPlayersOutTogetherIsADraw) {
    GameRun r;
    std::string s = MENU_UP + "press DOWN\nwait 50\npress RETURN\n";
    for (int n = 1; n <= 4; ++n) s += asked(n) + "until 時間切れだ！あぼばぁ！\n";
    s += "until ～ 結果 ～\nsettle\nsnap results\npress RETURN\n" + LEAVE;
    ASSERT_EQ(r.go(s), 0) << r.last.err;
    EXPECT_TRUE(r.snap_has("results", "総評 :  引き分けですね☆ (^_^)／＼(^-^)"));
    // The total shows the five questions chosen, while each player's own line counts only the four
    // asked before both were out.
    EXPECT_TRUE(r.snap_has("results", "全(  5)問"));
    EXPECT_TRUE(r.snap_has("results", "１Ｐ 正解／問題数 (  0)／(  4)"));
    EXPECT_FALSE(r.snap_has("results", "ＨＰ ☆"));
}

} // namespace
