/*
 * Plays the two-player game through the scripted Driver and checks whose answer is judged, what an
 * outcome costs and whom the results screen names as winner. script_answers() or raw key steps
 * fill the script, to_results() closes the results screen, and play() runs the game against it;
 * checks of the final screen come after. Player 1 answers with Z, X and C, player 2 with keypad 1
 * to 3, and one answer is judged even when both press. Byte column 5 holds player 1's sprite, 0 to
 * 2, and column 66 player 2's, 3 to 5.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game2p.h"
#include "games_driver.h"

using namespace games_test;

namespace {

const std::string FIVE = fixture("five.txt");

// The leading blank belongs to the expected text: verdict() cuts after the label's own blank, and
// one more follows on the row.
constexpr const char* P1_WINS = " １プレイヤ－の勝ちぃ(^-^)／~~~";
constexpr const char* P2_WINS = " ２プレイヤ－の勝利！ ＼(^ﾛ^)／";
constexpr const char* DRAW = " 引き分けですね☆ (^_^)／＼(^-^)";

struct TwoPlayer : ::testing::Test {
    Driver d;
    // Must come before play(): the question counts are program-wide and would otherwise be those
    // of an earlier test.
    void start(int16_t per_game) { d.prepare(FIVE, per_game); }
    bool play() {
        bool ok = d.play(run_two_player_game, FIVE);
        if (!d.failure.empty()) ADD_FAILURE() << d.failure << "\n" << d.screen();
        return ok;
    }
    // Goes last in a script, since the game returns on this key.
    void to_results() { d.until_text("～ 結果 ～").wait(20).press(pc98::SCAN_RETURN); }
    std::string verdict() const {
        // When the label is not on the row, the whole row comes back, so a failed comparison shows
        // what stood there.
        std::string r = d.row(7);
        size_t at = r.find("総評 : ");
        return at == std::string::npos ? r : r.substr(at + std::string("総評 : ").size());
    }
};

struct Answer {
    Who who;
    int second;
    bool right;
};

// The sprites follow the message: 1 and 5 when player 1 wins, 2 and 4 when player 2 wins, 0 and 3
// for a draw.
struct VerdictCase {
    const char* name;
    int16_t per_game;
    std::vector<Answer> answers; // one per question; a second of -1: no answer
    const char* message;
    int sprite5, sprite66;
};

void script_answers(Driver& d, const std::vector<Answer>& answers) {
    for (size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        int n = static_cast<int>(i) + 1;
        // A negative second queues no key. The script waits for question n and moves on, and the
        // wait for the next question, or for the results, spans the time-out.
        if (a.second >= 0)
            answer(d, n, a.second, a.right, a.who);
        else
            d.until(question_running(n), "question " + std::to_string(n));
    }
}

class TwoPlayerVerdict : public TwoPlayer, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(TwoPlayerVerdict, ResultsScreenNamesTheWinner) {
    const VerdictCase& c = GetParam();
    start(c.per_game);
    script_answers(d, c.answers);
    to_results();
    ASSERT_TRUE(play());
    EXPECT_EQ(verdict(), c.message) << d.screen();
    EXPECT_EQ(d.sprite_at(5), c.sprite5);
    EXPECT_EQ(d.sprite_at(66), c.sprite66);
}

constexpr Who P1 = Who::player1, P2 = Who::player2;

// A right answer scores 10 at 0 s and 5 at 5 s, which makes the ties. In
// tie_player1_more_correct_player2_more_hp both have 10 points; player 1 leads by two right to one
// but has two life points against three after the miss. In the next case the roles are swapped and
// player 1 wins on life points. In tie_player2_more_hp the scores and right answers are 0 to 0, so
// player 2's three life points against two decide.
INSTANTIATE_TEST_SUITE_P(
    ByScore, TwoPlayerVerdict,
    ::testing::Values(VerdictCase{"player1_scores_more", 1, {{P1, 0, true}}, P1_WINS, 1, 5},
                      VerdictCase{"player2_scores_more", 1, {{P2, 0, true}}, P2_WINS, 2, 4},
                      // Equal scores: player 1 ahead on either count wins, whatever the other.
                      VerdictCase{"tie_player1_more_correct_player2_more_hp",
                                  4,
                                  {{P1, 5, true}, {P1, 5, true}, {P2, 0, true}, {P1, 0, false}},
                                  P1_WINS,
                                  1,
                                  5},
                      VerdictCase{"tie_player2_more_correct_player1_more_hp",
                                  4,
                                  {{P2, 5, true}, {P2, 5, true}, {P1, 0, true}, {P2, 0, false}},
                                  P1_WINS,
                                  1,
                                  5},
                      VerdictCase{"tie_player2_more_correct",
                                  3,
                                  {{P2, 5, true}, {P2, 5, true}, {P1, 0, true}},
                                  P2_WINS,
                                  2,
                                  4},
                      VerdictCase{"tie_player2_more_hp", 1, {{P1, 0, false}}, P2_WINS, 2, 4},
                      VerdictCase{"all_equal", 2, {{P1, 0, true}, {P2, 0, true}}, DRAW, 0, 3},
                      VerdictCase{"all_equal_after_time_out", 1, {{P1, -1, false}}, DRAW, 0, 3}),
    [](const auto& p) { return std::string(p.param.name); });

// Four misses of one player, or four time-outs that take both to -1 at once.
INSTANTIATE_TEST_SUITE_P(
    ByLifePoints, TwoPlayerVerdict,
    ::testing::Values(VerdictCase{"player2_out",
                                  5,
                                  {{P2, 0, false}, {P2, 0, false}, {P2, 0, false}, {P2, 0, false}},
                                  P1_WINS,
                                  1,
                                  5},
                      VerdictCase{"player1_out",
                                  5,
                                  {{P1, 0, false}, {P1, 0, false}, {P1, 0, false}, {P1, 0, false}},
                                  P2_WINS,
                                  2,
                                  4},
                      VerdictCase{
                          "both_out_together",
                          5,
                          {{P1, -1, false}, {P1, -1, false}, {P1, -1, false}, {P1, -1, false}},
                          DRAW,
                          0,
                          3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TwoPlayer, EndByLifePointsCountsTheQuestionsAsked) {
    start(5);
    // Player 2's fourth miss falls on question 5. Both rates are taken over the five asked, not
    // over those a player answered, so player 1's one right answer makes 20.
    script_answers(d,
                   {{P1, 0, true}, {P2, 0, false}, {P2, 0, false}, {P2, 0, false}, {P2, 0, false}});
    to_results();
    ASSERT_TRUE(play());
    EXPECT_EQ(d.row(13).find("全(  5)問"), 32u);
    EXPECT_EQ(d.row(14).find("１Ｐ 正解／問題数 (  1)／(  5)"), 22u);
    EXPECT_EQ(d.row(15).find("２Ｐ 正解／問題数 (  0)／(  5)"), 22u);
    EXPECT_EQ(d.row(17).find("１Ｐ 得点 (  10)"), 29u);
    EXPECT_EQ(d.row(18).find("２Ｐ 得点 (   0)"), 29u);
    EXPECT_EQ(d.row(20).find("１Ｐ 正解率 ( 20)"), 29u);
    EXPECT_EQ(d.row(21).find("２Ｐ 正解率 (  0)"), 29u);
    EXPECT_EQ(d.row(23), std::string(28, ' ') + "１Ｐ ＨＰ ☆ ☆ ☆");
    // Four misses take player 2 from 3 to -1, and the row then ends at the label, as it does for
    // 0.
    EXPECT_EQ(d.row(24), std::string(28, ' ') + "２Ｐ ＨＰ");
}

// Raw key steps for a single question, because the order of presses and releases is what is
// tested. mark is not used when line is 0.
struct SameTimeCase {
    const char* name;
    std::vector<Step> keys;
    int line;         // the line judged; 0 for ESC
    const char* mark; // "<1P>" or "<2P>"
};

// These helpers return steps instead of queueing them, so that a case can be written before a
// Driver exists; insert_now() queues them later.
Step dn(uint8_t s) {
    return runner::key_step(runner::StepKind::down, s);
}
Step up(uint8_t s) {
    return runner::key_step(runner::StepKind::up, s);
}
Step pause() {
    return runner::wait_step(100);
}

class TwoPlayerSameTime : public TwoPlayer, public ::testing::WithParamInterface<SameTimeCase> {};

TEST_P(TwoPlayerSameTime, OneAnswerIsJudged) {
    const SameTimeCase& c = GetParam();
    start(1);
    int right = 0;
    // The right line is read first, as the checks at the end need it. The keys then go in ahead of
    // the rest of the script, so they are pressed while the clock of question 1 runs.
    d.until(question_running(1), "question 1").then([&right, &c](Driver& dr) {
        right = dr.right_line();
        dr.insert_now(c.keys);
    });
    if (c.line) {
        int line = c.line;
        std::string mark = c.mark;
        d.until_text(mark).then(
            [line, mark](Driver& dr) { EXPECT_EQ(dr.row(12 + 2 * line).find(mark), 20u); });
        to_results();
    }
    ASSERT_TRUE(play());
    if (!c.line) { // ESC: back at once, the question screen as it was
        EXPECT_FALSE(d.has("<1P>"));
        EXPECT_FALSE(d.has("<2P>"));
        EXPECT_FALSE(d.has("結果"));
        EXPECT_TRUE(d.beeps.empty());
        return;
    }
    bool p2 = std::string(c.mark) == "<2P>";
    bool was_right = right == c.line;
    std::string counts[2] = {"(  0)／(  1)", "(  0)／(  1)"};
    if (was_right) counts[p2] = "(  1)／(  1)";
    EXPECT_NE(d.row(14).find(counts[0]), std::string::npos) << d.screen();
    EXPECT_NE(d.row(15).find(counts[1]), std::string::npos) << d.screen();
    std::string hp[2] = {"ＨＰ ☆ ☆ ☆", "ＨＰ ☆ ☆ ☆"};
    if (!was_right) hp[p2] = "ＨＰ ☆ ☆";
    EXPECT_EQ(d.row(23), std::string(28, ' ') + "１Ｐ " + hp[0]);
    EXPECT_EQ(d.row(24), std::string(28, ' ') + "２Ｐ " + hp[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TwoPlayerSameTime,
    ::testing::Values(SameTimeCase{"same_line_player1",
                                   {dn(pc98::SCAN_Z), dn(pc98::SCAN_KP1), pause(), up(pc98::SCAN_Z),
                                    up(pc98::SCAN_KP1)},
                                   1,
                                   "<1P>"},
                      SameTimeCase{"different_lines_the_later",
                                   {dn(pc98::SCAN_Z), dn(pc98::SCAN_KP3), pause(), up(pc98::SCAN_Z),
                                    pause(), up(pc98::SCAN_KP3)},
                                   3,
                                   "<2P>"},
                      SameTimeCase{"pad2_held_past_z",
                                   {dn(pc98::SCAN_Z), pause(), dn(pc98::SCAN_KP2), pause(),
                                    up(pc98::SCAN_Z), pause(), up(pc98::SCAN_KP2)},
                                   2,
                                   "<2P>"},
                      SameTimeCase{"esc_beats_answers",
                                   {dn(pc98::SCAN_Z), dn(pc98::SCAN_KP1), dn(pc98::SCAN_ESC),
                                    pause(), up(pc98::SCAN_Z), up(pc98::SCAN_KP1), pause(),
                                    up(pc98::SCAN_ESC)},
                                   0,
                                   ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The marker stands on the judged line when the outcome is printed.
TEST_F(TwoPlayer, MarkerShowsWhoAnswered) {
    start(2);
    d.until(question_running(1), "q1").then([](Driver& dr) {
        dr.insert_now({dn(pc98::SCAN_Z), dn(pc98::SCAN_KP3), pause(), up(pc98::SCAN_Z), pause(),
                       up(pc98::SCAN_KP3)});
    });
    d.until_text("<2P>").then([](Driver& dr) {
        EXPECT_EQ(dr.row(18).find("<2P>"), 20u);
        EXPECT_FALSE(dr.has("<1P>"));
    });
    d.until(question_running(2), "q2").then([](Driver& dr) {
        dr.insert_now(
            {dn(pc98::SCAN_KP1), dn(pc98::SCAN_Z), pause(), up(pc98::SCAN_KP1), up(pc98::SCAN_Z)});
    });
    d.until_text("<1P>").then([](Driver& dr) { EXPECT_EQ(dr.row(14).find("<1P>"), 20u); });
    to_results();
    ASSERT_TRUE(play());
}

struct OutcomeCase {
    const char* name;
    Answer answer;
    const char* message;
    int sprite5, sprite66;
    const char* p1_hp;
    const char* p2_hp;
};

class TwoPlayerOutcome : public TwoPlayer, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(TwoPlayerOutcome, SpritesAndLifePoints) {
    const OutcomeCase& c = GetParam();
    start(1);
    script_answers(d, {c.answer});
    // Filled in by the script. No case expects -1, so a step that was not reached cannot pass for
    // a result.
    int at5 = -1, at66 = -1;
    // The messages of a miss come before its sprites; the note is long.
    d.until_text(c.message).wait(50).then([&](Driver& dr) {
        // Read during the question, because the results screen draws sprites of its own: a single
        // time-out shows 2 and 5 here but ends as a draw with 0 and 3.
        at5 = dr.sprite_at(5);
        at66 = dr.sprite_at(66);
    });
    to_results();
    ASSERT_TRUE(play());
    EXPECT_EQ(at5, c.sprite5);
    EXPECT_EQ(at66, c.sprite66);
    EXPECT_EQ(d.row(23), std::string(28, ' ') + "１Ｐ ＨＰ " + c.p1_hp);
    EXPECT_EQ(d.row(24), std::string(28, ' ') + "２Ｐ ＨＰ " + c.p2_hp);
}

// A miss costs one of three life points to the player who answered and none to the other, who gets
// the winning sprite. A time-out costs both players one, and both get the losing sprite, 2 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoPlayerOutcome,
    ::testing::Values(
        OutcomeCase{"player1_right", {P1, 0, true}, "正解だす！んがぁ！", 1, 5, "☆ ☆ ☆", "☆ ☆ ☆"},
        OutcomeCase{"player2_right", {P2, 0, true}, "正解だす！んがぁ！", 2, 4, "☆ ☆ ☆", "☆ ☆ ☆"},
        OutcomeCase{
            "player1_wrong", {P1, 0, false}, "不正解だす！ぞんがぁ！", 2, 4, "☆ ☆", "☆ ☆ ☆"},
        OutcomeCase{
            "player2_wrong", {P2, 0, false}, "不正解だす！ぞんがぁ！", 1, 5, "☆ ☆ ☆", "☆ ☆"},
        OutcomeCase{"time_out", {P1, -1, false}, "時間切れだ！あぼばぁ！", 2, 5, "☆ ☆", "☆ ☆"},
        // A miss in the pass that reads 10 s is a time-out for both.
        OutcomeCase{"wrong_at_ten", {P2, 10, false}, "時間切れだ！あぼばぁ！", 2, 5, "☆ ☆", "☆ ☆"}),
    [](const auto& p) { return std::string(p.param.name); });

// Both panels; the count line is player 1's alone, the rates over the
// questions finished.
TEST_F(TwoPlayer, StatusScreenShowsBothPlayers) {
    start(3);
    std::vector<std::string> rows;
    auto grab = [&rows](Driver& dr) {
        // Five rows a call: the first call fills rows[0] to rows[4] and the second rows[5] to
        // rows[9], so rows[7] is row 13 during question 2.
        for (int r : {11, 12, 13, 15, 17}) rows.push_back(dr.row(r));
    };
    d.until(question_running(1), "q1").then(grab);
    answer(d, 1, 0, true, P2);
    d.until(question_running(2), "q2").then(grab).press(pc98::SCAN_ESC);
    ASSERT_TRUE(play());
    ASSERT_EQ(rows.size(), 10u);
    // Player 2's text starts after 62 columns on rows 13, 15 and 17. The score text on the left is
    // 14 columns wide and needs 48 blanks; the rate and the three stars are 15 wide and need 47.
    std::string gap(48, ' ');
    EXPECT_EQ(rows[0], " ﾛ １プレイヤ－ ﾛ" + std::string(15, ' ') + "全(  3)問" +
                           std::string(20, ' ') + "ﾛ ２プレイヤ－ ﾛ");
    EXPECT_EQ(rows[1], std::string(24, ' ') + "正解／問題数 (  0)／(  1)");
    EXPECT_EQ(rows[2], "  得点  (   0)" + gap + "得点  (   0)");
    EXPECT_EQ(rows[3], "  正解率  (  0)" + std::string(47, ' ') + "正解率  (  0)");
    EXPECT_EQ(rows[4], "  ＨＰ ☆ ☆ ☆" + std::string(47, ' ') + "ＨＰ ☆ ☆ ☆");
    EXPECT_EQ(rows[6], std::string(24, ' ') + "正解／問題数 (  0)／(  2)");
    EXPECT_EQ(rows[7], "  得点  (   0)" + gap + "得点  (  10)");
    // Two questions are asked but one is finished, so player 2's one right answer reads 100, while
    // player 1, who did not answer it, stays at 0.
    EXPECT_EQ(rows[8], "  正解率  (  0)" + std::string(47, ' ') + "正解率  (100)");
}

} // namespace
