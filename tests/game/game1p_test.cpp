/*
 * Drives the one-player game on an in-process machine and checks what it leaves on the text
 * screen, in the graphics planes, on the beeper and in the DOS handle table. A test that plays
 * sets the question counts with start(), queues key presses, waits and checks on the Driver, and
 * then calls play(), which runs the game while the script feeds it. Queued steps do nothing until
 * play(), so the locals they fill can be read only after it. Whole games, ratings and late answers
 * run over tables of cases; plain tests cover single rules such as ESC and the sounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game1p.h"
#include "games_driver.h"
#include "pc98/catalogue.h"

using namespace games_test;

namespace {

// Default for both start() and play(). The two take separate paths, so a test can count the
// questions of one file and play another.
const std::string FIVE = fixture("five.txt");

// The results' life-point line, as the screen row reads.
std::string hp_row(const std::string& stars) {
    // The row is compared whole, so the 31 blanks before the label count. Without stars the row
    // ends at the label.
    std::string row = std::string(31, ' ') + "ＨＰ";
    return stars.empty() ? row : row + " " + stars;
}

// GoogleTest builds a new fixture object for each test, so the machine, its screen and the script
// start fresh. The counts that start() sets are program-wide and outlive a test, so a test that
// plays has to set its own.
struct OnePlayer : ::testing::Test {
    Driver d;
    void start(int16_t per_game, const std::string& path = FIVE) { d.prepare(path, per_game); }
    bool play(const std::string& path = FIVE) {
        bool ok = d.play(run_one_player_game, path);
        // A stuck or left-over script is reported here with the screen as it stood. The returned
        // bool lets the caller's ASSERT_TRUE stop before it reads results that are not there.
        if (!d.failure.empty()) ADD_FAILURE() << d.failure << "\n" << d.screen();
        return ok;
    }
    bool no_file_open() const {
        for (const auto& h : d.m.dos.handles)
            if (h) return false;
        return true;
    }
    // Copies a row of the screen when the script gets there.
    void grab(int row, std::vector<std::string>& into) {
        // The step keeps a reference to the vector, which must therefore outlive play(). Rows
        // count from 1.
        d.then([row, &into](Driver& dr) { into.push_back(dr.row(row)); }, "grab");
    }
};

// One whole game. per_game has to match the length of answers, because the expected counts are
// built from both.
struct GameCase {
    const char* name;
    int16_t per_game;
    std::vector<bool> answers; // right or wrong, in order
    const char* rate_line;
    const char* rating;
    const char* stars;
};

class OnePlayerWholeGame : public OnePlayer, public ::testing::WithParamInterface<GameCase> {};

TEST_P(OnePlayerWholeGame, EndsOnTheResultsScreenWithItsRating) {
    const GameCase& c = GetParam();
    start(c.per_game);
    int right = 0;
    for (size_t i = 0; i < c.answers.size(); ++i) {
        // Questions count from 1, the vector from 0. Answering while the bar shows second 0 gives
        // a right answer its full ten points, which the score line below relies on.
        answer(d, static_cast<int>(i) + 1, 0, c.answers[i]);
        right += c.answers[i];
    }
    d.until_text("～ 結果 ～").wait(50).press(pc98::SCAN_RETURN);
    ASSERT_TRUE(play());
    std::string screen = d.screen();
    EXPECT_NE(screen.find(std::string("総評 :  ") + c.rating), std::string::npos) << screen;
    char line[64];
    std::snprintf(line, sizeof line, "全(%3d)問", c.per_game);
    // find() counts bytes of UTF-8, not columns; the two agree only while single-byte characters
    // such as blanks stand before the text.
    EXPECT_EQ(d.row(13).find(line), 32u) << screen;
    std::snprintf(line, sizeof line, "正解／問題数 (%3d)／(%3d)", right, c.per_game);
    EXPECT_EQ(d.row(15).find(line), 25u) << screen;
    // Four right answers, as in four_of_five, give 40, padded to (  40).
    std::snprintf(line, sizeof line, "得点 (%4d)", 10 * right);
    EXPECT_EQ(d.row(17).find(line), 32u) << screen;
    EXPECT_EQ(d.row(19).find(c.rate_line), 32u) << screen;
    EXPECT_EQ(d.row(21), hp_row(c.stars));
    // Sprite 1 is expected even when the last answer was a miss, as in none_of_one, although a
    // miss itself draws sprite 2: the results screen has its own.
    EXPECT_EQ(d.sprite_at(5), 1);
    EXPECT_TRUE(no_file_open());
}

// Life points start at three and a miss takes one, so two_of_four ends with one star and
// one_of_four, with three misses, with none. No case has a fourth miss, which would end the game
// before the results. The rate is a whole number: one right of three reads 33.
INSTANTIATE_TEST_SUITE_P(Rates, OnePlayerWholeGame,
                         ::testing::Values(GameCase{"all_right",
                                                    4,
                                                    {true, true, true, true},
                                                    "正解率 (100)",
                                                    "おお(ﾟﾟ; 凄まじい知識ですね。",
                                                    "☆ ☆ ☆"},
                                           GameCase{"four_of_five",
                                                    5,
                                                    {true, true, false, true, true},
                                                    "正解率 ( 80)",
                                                    "おお(ﾟﾟ) この問題でここまで解けるとは！",
                                                    "☆ ☆"},
                                           GameCase{"three_of_four",
                                                    4,
                                                    {true, false, true, true},
                                                    "正解率 ( 75)",
                                                    "おお(ﾟﾟ) この問題でここまで解けるとは！",
                                                    "☆ ☆"},
                                           GameCase{"two_of_four",
                                                    4,
                                                    {false, true, false, true},
                                                    "正解率 ( 50)",
                                                    "かなり良い線行ってますよん(^^)",
                                                    "☆"},
                                           GameCase{"one_of_three",
                                                    3,
                                                    {false, true, false},
                                                    "正解率 ( 33)",
                                                    "まあまあって位ですかね(-_-)",
                                                    "☆"},
                                           GameCase{"one_of_four",
                                                    4,
                                                    {false, false, true, false},
                                                    "正解率 ( 25)",
                                                    "まあまあって位ですかね(-_-)",
                                                    ""},
                                           GameCase{
                                               "none_of_one",
                                               1,
                                               {false},
                                               "正解率 (  0)",
                                               "すみませんね(^^; 問題がマイナ－すぎたかも(^^;;",
                                               "☆ ☆"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct RatingCase {
    int16_t rate;
    const char* message;
};

class OnePlayerRating : public OnePlayer, public ::testing::WithParamInterface<RatingCase> {};

// Rates a game with at most three misses cannot reach (74, 24, 1) too.
TEST_P(OnePlayerRating, EachBandHasItsMessage) {
    // No script and no game here: the rating is printed straight onto a fresh screen, so it lands
    // on the first row, one blank in.
    print_rating(GetParam().rate);
    EXPECT_EQ(d.row(1), std::string(" ") + GetParam().message);
}

// Both edges of the bands are tried: 75 to 99, 50 to 74, 25 to 49 and 1 to 24 have one message
// each, and 100 and 0 stand alone. Shifting a comparison by one breaks a pair.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, OnePlayerRating,
    ::testing::Values(RatingCase{100, "おお(ﾟﾟ; 凄まじい知識ですね。"},
                      RatingCase{99, "おお(ﾟﾟ) この問題でここまで解けるとは！"},
                      RatingCase{75, "おお(ﾟﾟ) この問題でここまで解けるとは！"},
                      RatingCase{74, "かなり良い線行ってますよん(^^)"},
                      RatingCase{50, "かなり良い線行ってますよん(^^)"},
                      RatingCase{49, "まあまあって位ですかね(-_-)"},
                      RatingCase{25, "まあまあって位ですかね(-_-)"},
                      RatingCase{24, "ちょっとまずいんじゃない？(-_-;"},
                      RatingCase{1, "ちょっとまずいんじゃない？(-_-;"},
                      RatingCase{0, "すみませんね(^^; 問題がマイナ－すぎたかも(^^;;"}));

// The band no finished game reaches, in English: the walk of the real binary
// cannot show it.
TEST_F(OnePlayer, TheUnreachableBandReadsInEnglishToo) {
    // The language has to be set before the rating is printed. A rate of 10 lies in the band from
    // 1 to 24.
    ASSERT_TRUE(pc98::set_language(d.m, "en"));
    print_rating(10);
    EXPECT_EQ(d.row(1), " Um, isn't this a bit bad? (-_-;");
}

// The rate is read while a clock runs, when the question on screen is asked but not finished.
// After one right answer question 2 shows 100, not 50; after the miss question 3 shows 50, one of
// two.
TEST_F(OnePlayer, RunningRateCountsOnlyFinishedQuestions) {
    start(5);
    std::vector<std::string> rates, hp;
    d.until(question_running(1), "q1");
    grab(15, rates);
    answer(d, 1, 0, true);
    d.until(question_running(2), "q2");
    grab(15, rates);
    answer(d, 2, 0, false);
    d.until(question_running(3), "q3");
    grab(15, rates);
    grab(17, hp);
    grab(13, hp);
    d.press(pc98::SCAN_ESC);
    ASSERT_TRUE(play());
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_EQ(rates[0], "  正解率  (  0)");
    EXPECT_EQ(rates[1], "  正解率  (100)");
    EXPECT_EQ(rates[2], "  正解率  ( 50)");
    EXPECT_EQ(hp[0], "  ＨＰ ☆ ☆");
    EXPECT_EQ(hp[1], "  得点  (  10)");
}

TEST_F(OnePlayer, FourthMissIsGameOverWithoutResults) {
    // Five questions, so that the fourth miss ends the game and not the question count.
    start(5);
    std::vector<std::string> seen;
    for (int n = 1; n <= 4; ++n) {
        if (n == 4) {
            // Row 17 is read after three misses and before the fourth answer. answer() then waits
            // for the same question again, which already holds.
            d.until(question_running(4), "q4");
            grab(17, seen);
        }
        answer(d, n, 0, false);
    }
    d.until_text("Ｇａｍｅ！  Ｏｖｅｒ！").wait(3000).press(pc98::SCAN_SPACE);
    ASSERT_TRUE(play());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "  ＨＰ"); // no star at 0, still playing
    EXPECT_EQ(d.row(22).find("Ｇａｍｅ！  Ｏｖｅｒ！"), 20u);
    EXPECT_FALSE(d.has("結果"));
    EXPECT_EQ(d.sprite_at(5), 2);
    EXPECT_TRUE(no_file_open());
}

TEST_F(OnePlayer, RightAnswerScoresTenInTheFirstSecondAndNothingAtTen) {
    start(2);
    std::vector<std::string> score;
    answer(d, 1, 0, true);
    d.until(question_running(2), "q2");
    grab(13, score);
    // The bar is empty at second 10, yet the answer still counts as right: the score stays at the
    // 10 of the first question while the rate is 100, two of two.
    answer(d, 2, 10, true);
    d.until_text("～ 結果 ～").press(pc98::SCAN_RETURN);
    ASSERT_TRUE(play());
    EXPECT_EQ(score.at(0), "  得点  (  10)");
    EXPECT_NE(d.row(17).find("得点 (  10)"), std::string::npos);
    EXPECT_NE(d.row(19).find("正解率 (100)"), std::string::npos);
}

struct LateCase {
    const char* name;
    int answer; // 0 none, 1 right, 2 wrong, in the pass that reads 10 s
    const char* message;
    int hp_stars;
};

class OnePlayerLatePass : public OnePlayer, public ::testing::WithParamInterface<LateCase> {};

TEST_P(OnePlayerLatePass, TheTenSecondPassDecides) {
    const LateCase& c = GetParam();
    start(1);
    // With 0 no key is queued and the clock runs out by itself. Otherwise the key goes down once
    // the bar reads 10: a wrong one gives the same message and loss as none, a right one keeps the
    // three life points but scores 0.
    if (c.answer) answer(d, 1, 10, c.answer == 1);
    d.until_text(c.message).wait(10).then([](Driver& dr) { EXPECT_EQ(dr.bar_seconds(), 10); });
    d.until_text("～ 結果 ～").press(pc98::SCAN_RETURN);
    ASSERT_TRUE(play());
    EXPECT_NE(d.row(17).find("得点 (   0)"), std::string::npos);
    std::string stars;
    // Blanks go between stars, not before the first, so 2 gives "☆ ☆"; hp_row() adds the blank
    // after the label.
    for (int i = 0; i < c.hp_stars; ++i) stars += i ? " ☆" : "☆";
    EXPECT_EQ(d.row(21), hp_row(stars));
}

INSTANTIATE_TEST_SUITE_P(Cases, OnePlayerLatePass,
                         ::testing::Values(LateCase{"none", 0, "時間切れだ！あぼばぁ！", 2},
                                           LateCase{"wrong", 2, "時間切れだ！あぼばぁ！", 2},
                                           LateCase{"right", 1, "正解だす！んがぁ！", 3}),
                         [](const auto& p) { return std::string(p.param.name); });

// A clock that steps from 9 to 11 still shows the empty bar and times out.
TEST_F(OnePlayer, ClockSteppingPastTenTimesOut) {
    start(1);
    d.until(bar_at(9), "bar at 9").then([](Driver& dr) {
        // The start time is in nanoseconds. Two seconds more on it while the bar reads 9 take the
        // clock to 11, so the game does not get to read exactly 10.
        dr.m.config.start_time_ns += 2'000'000'000ull;
    });
    d.until_text("時間切れだ！あぼばぁ！").then([](Driver& dr) {
        EXPECT_EQ(dr.bar_seconds(), 10);
    });
    d.until_text("～ 結果 ～").press(pc98::SCAN_RETURN);
    ASSERT_TRUE(play());
}

TEST_F(OnePlayer, EscDuringTheClockLeavesAtOnce) {
    start(5);
    d.until(question_running(1), "q1").wait(500).press(pc98::SCAN_ESC);
    ASSERT_TRUE(play());
    EXPECT_FALSE(d.has("<Ａ>"));
    EXPECT_FALSE(d.has("結果"));
    EXPECT_TRUE(d.has("残り"));  // the question screen stays
    EXPECT_EQ(d.m.kbd.count, 1); // no flush on the way out
    // A right answer and a miss both sound the beeper, so silence shows that nothing was judged.
    EXPECT_TRUE(d.beeps.empty());
    EXPECT_TRUE(no_file_open());
}

TEST_F(OnePlayer, EscStillHeldWhenTheAnswerComesUpWins) {
    start(5);
    // Z comes up while ESC is still down, and ESC is let go 200 ms later. An answer is judged
    // after its key is released, so this is the moment at which ESC has to win.
    d.until(question_running(1), "q1")
        .down(pc98::SCAN_Z)
        .wait(50)
        .down(pc98::SCAN_ESC)
        .wait(50)
        .up(pc98::SCAN_Z);
    d.wait(200).up(pc98::SCAN_ESC);
    ASSERT_TRUE(play());
    EXPECT_FALSE(d.has("<Ａ>"));
    EXPECT_TRUE(d.beeps.empty());
}

// Line 1 is set and waits for Z; line 2 then still sees keypad 2.
TEST_F(OnePlayer, KeypadTwoHeldThenZJudgesLineTwo) {
    start(1);
    int right = 0;
    // The line holding the right choice is read off the screen while the question is up, because
    // the count expected at the end depends on it.
    d.until(question_running(1), "q1").then([&right](Driver& dr) { right = dr.right_line(); });
    // Keypad 2 is held across the whole press of Z and for 300 ms after, so it is still down when
    // the wait for Z ends.
    d.down(pc98::SCAN_KP2)
        .wait(100)
        .down(pc98::SCAN_Z)
        .wait(100)
        .up(pc98::SCAN_Z)
        .wait(300)
        .up(pc98::SCAN_KP2);
    d.until_text("<Ａ>").then([](Driver& dr) {
        EXPECT_EQ(dr.row(16).find("<Ａ>"), 20u);
        EXPECT_EQ(dr.row(14).find("<Ａ>"), std::string::npos);
    });
    d.until_text("～ 結果 ～").press(pc98::SCAN_RETURN);
    ASSERT_TRUE(play());
    EXPECT_NE(d.row(15).find(right == 2 ? "(  1)／(  1)" : "(  0)／(  1)"), std::string::npos);
}

// Right: 960, 1264, 960, 1264 for 5 frames each with 2 between; a miss
// 19216 for 20 frames and 5 after; then 39 frames of pause before the next
// question's screen is cleared.
TEST_F(OnePlayer, OutcomeSoundsAndThePause) {
    start(3);
    answer(d, 1, 0, true);
    d.until(question_running(2), "q2");
    answer(d, 2, 0, false);
    d.until(question_running(3), "q3").press(pc98::SCAN_ESC);
    ASSERT_TRUE(play());
    // Four tones for the right answer and one for the miss, each an on and an off: tone i is at 2i
    // and 2i + 1.
    ASSERT_EQ(d.beeps.size(), 10u);
    const uint16_t divisors[5] = {960, 1264, 960, 1264, 19216};
    for (int i = 0; i < 5; ++i) {
        const BeepChange& on = d.beeps[2 * i];
        const BeepChange& off = d.beeps[2 * i + 1];
        EXPECT_TRUE(on.on);
        EXPECT_FALSE(off.on);
        EXPECT_EQ(on.divisor, divisors[i]) << i;
        EXPECT_EQ(off.frame - on.frame, i < 4 ? 5u : 20u) << i;
        // The gap is checked within the four tones of the right answer. Tone 4, the miss, belongs
        // to the next question, so its distance depends on when that was answered.
        if (i > 0 && i < 4) {
            EXPECT_EQ(on.frame - d.beeps[2 * i - 1].frame, 2u) << i;
        }
    }
    ASSERT_EQ(d.clear_frames.size(), 3u);
    // Change 7 ends the last tone of the right answer and change 9 the miss; clears 1 and 2 open
    // questions 2 and 3. That makes 41 frames after a right answer and 44 after a miss.
    EXPECT_EQ(d.clear_frames[1] - d.beeps[7].frame, 2u + 39u);
    EXPECT_EQ(d.clear_frames[2] - d.beeps[9].frame, 5u + 39u);
    EXPECT_EQ(d.m.kbd.count, 1); // the ESC; the answers went with the flushes
}

TEST_F(OnePlayer, SpritesFollowTheOutcome) {
    start(3);
    std::vector<int> at5;
    auto look = [&at5](Driver& dr) { at5.push_back(dr.sprite_at(5)); };
    d.until(question_running(1), "q1").then(look);
    answer(d, 1, 0, true);
    // The text of a miss, 不正解だす！, contains this one, so the wait would end on a miss too; the
    // recorded sprite tells them apart.
    d.until_text("正解だす！").then(look);
    answer(d, 2, 0, false);
    d.until_text("不正解だす！").then(look);
    d.until(question_running(3), "q3").then(look).press(pc98::SCAN_ESC);
    ASSERT_TRUE(play());
    EXPECT_EQ(at5, (std::vector<int>{0, 1, 2, 0}));
}

// A correct number of 0 is on no line: every line is a miss.
TEST_F(OnePlayer, CorrectNumberOutsideTheChoicesIsAlwaysMissed) {
    const std::string path = fixture("no_right.txt");
    // The keys are pressed directly, not through answer(), so that the three lines are tried in
    // turn. Each key gets its own Driver, and with it a new machine and an empty script.
    for (uint8_t key : {pc98::SCAN_Z, pc98::SCAN_X, pc98::SCAN_C}) {
        Driver run;
        run.prepare(path, 1);
        run.until(question_running(1), "q1").press(key);
        run.until_text("～ 結果 ～").press(pc98::SCAN_RETURN);
        ASSERT_TRUE(run.play(run_one_player_game, path)) << run.failure;
        EXPECT_NE(run.row(15).find("(  0)／(  1)"), std::string::npos) << int{key};
        EXPECT_EQ(run.row(21), hp_row("☆ ☆"));
    }
}

// A question file gone since start-up, or one that ends inside the record
// drawn, ends the game at once with the file closed.
TEST_F(OnePlayer, UnreadableFileEndsTheGame) {
    // The counts come from one file while the game gets another path, so the failure comes when
    // the game opens it, not at the count. No key is queued in either half: play() is true if the
    // game returns without input.
    start(1, FIVE);
    ASSERT_TRUE(play(fixture("missing.txt")));
    EXPECT_TRUE(no_file_open());
    EXPECT_FALSE(d.has("残り"));

    start(1, fixture("cut.txt"));
    ASSERT_TRUE(play(fixture("cut.txt")));
    EXPECT_TRUE(no_file_open());
    EXPECT_FALSE(d.has("残り"));
    EXPECT_FALSE(d.has("結果"));
}

} // namespace
