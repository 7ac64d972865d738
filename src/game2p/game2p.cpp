/*
 * Plays a quiz for two people on one keyboard, with one answer clock and a single judged answer
 * per question. run_two_player_game resets both tallies and repeats play_question, which shows a
 * question, lets the clock poll both sets of keys, and passes the outcome to judge_answer through
 * the two_player variables. The answer code carries both the line and who chose it. The game ends
 * with a verdict by score once the chosen number of questions is used, or by life points once a
 * player reaches -1; ESC or an unreadable question ends it with no verdict.
 */
#include "game2p.h"

#include "data_files.h"
#include "graphics.h"
#include "keys.h"
#include "platform.h"
#include "play_common.h"
#include "questions.h"
#include "screen_layout.h"

using namespace pc;

namespace two_player {
// Shared by both players, so both rates are worked out over the same number of questions.
int16_t asked_count;
PlayerTally player1, player2;
int16_t correct_line;
int16_t answer_code;
int16_t elapsed;
} // namespace two_player

using namespace two_player;

namespace {

// Just past player 2's codes 4..6. judge_answer tests only for codes above 3 when it charges
// player 2 for a miss, so ESC must be handled before judging.
constexpr int16_t ANSWER_ESC = 7;

// One line's pair of keys: player 2's keypad key, then player 1's letter.
// kept: each is confirmed by a single sense, so with both held player 1 keeps it.
int16_t poll_line(int16_t code, KeyCode pad, KeyCode letter, int16_t line) {
    if (pair_held(pad, letter)) {
        if (key_held_now(pad)) code = static_cast<int16_t>(line + 3);
        if (key_held_now(letter)) code = line;
        wait_release(pad, letter);
    }
    return code;
}

int16_t poll_two_player_keys(int16_t code) {
    code = poll_line(code, KEY_PAD1, KEY_Z, 1);
    code = poll_line(code, KEY_PAD2, KEY_X, 2);
    code = poll_line(code, KEY_PAD3, KEY_C, 3);
    if (key_held_sampled(KEY_ESC)) {
        code = ANSWER_ESC;
        while (key_held_sampled(KEY_ESC)) {
        }
    }
    return code;
}

void print_status_screen() {
    print_questions_line(11);
    print_correct_line(player1.correct_count, asked_count);
    print_player_panel(1, player1.score, running_rate(player1.correct_count, asked_count),
                       player1.hp);
    print_player_panel(2, player2.score, running_rate(player2.correct_count, asked_count),
                       player2.hp);
}

void print_marker(int16_t code) {
    int16_t line = code > 3 ? static_cast<int16_t>(code - 3) : code;
    if (code > 3)
        printf(layout::placed("\x1b[%d;21H\x1b[45m<2P> \x1b[37m", -1, layout::CHOICE_LABEL_COLUMN,
                              layout::MARKER_CELLS),
               layout::marker_row(line));
    else
        printf(layout::placed("\x1b[%d;21H\x1b[45m<1P> \x1b[37m", -1, layout::CHOICE_LABEL_COLUMN,
                              layout::MARKER_CELLS),
               layout::marker_row(line));
}

void score_right(PlayerTally& p) {
    // Both players are paid by the same clock, so only the time left matters, not who answered.
    p.score = static_cast<int16_t>(p.score + (ANSWER_SECONDS - elapsed));
    print_right_message();
    play_right_sound();
}

void judge_answer() {
    // With correct_line 2, codes 2 and 5 are both right; the test against 3 below then decides
    // whose point it is. Poses 0, 1 and 2 show player 1 waiting, doing well and doing badly; 3, 4
    // and 5 do the same for player 2.
    bool line_right = answer_code >= 1 && answer_code <= 6 &&
                      (answer_code > 3 ? answer_code - 3 : answer_code) == correct_line;
    if (line_right && answer_code <= 3) {
        ++player1.correct_count;
        draw_pose(1);
        draw_pose(5);
        score_right(player1);
    } else if (line_right) {
        ++player2.correct_count;
        draw_pose(2);
        draw_pose(4);
        score_right(player2);
    } else if (elapsed == ANSWER_SECONDS) {
        // Tested before the wrong-answer cases, so a wrong answer given with the clock at its full
        // length also lands here and costs both players a life.
        print_timeout_message();
        draw_pose(2);
        --player1.hp;
        draw_pose(5);
        --player2.hp;
        play_miss_sound();
    } else if (answer_code > 3) {
        // Only the player who answered pays; the other keeps hp and gains no score.
        print_wrong_message();
        draw_pose(1);
        draw_pose(5);
        --player2.hp;
        play_miss_sound();
    } else {
        print_wrong_message();
        draw_pose(2);
        --player1.hp;
        draw_pose(4);
        play_miss_sound();
    }
}

void player1_wins() {
    draw_pose(1);
    draw_pose(5);
    printf(" １プレイヤ－の勝ちぃ(^-^)／~~~ ");
}

void player2_wins() {
    draw_pose(2);
    draw_pose(4);
    printf(" ２プレイヤ－の勝利！ ＼(^ﾛ^)／ ");
}

void draw_game() {
    draw_pose(0);
    draw_pose(3);
    printf(" 引き分けですね☆ (^_^)／＼(^-^) ");
}

// Equal scores ask player 1 first, on either count.
void verdict_by_score() {
    // Correct counts and hp matter only when scores are equal, and either one is enough: player 1
    // with 4 right and 1 hp beats player 2 with 3 right and 2 hp.
    if (player1.score > player2.score)
        player1_wins();
    else if (player2.score > player1.score)
        player2_wins();
    else if (player1.correct_count > player2.correct_count || player1.hp > player2.hp)
        player1_wins();
    else if (player2.correct_count > player1.correct_count || player2.hp > player1.hp)
        player2_wins();
    else
        draw_game();
}

// Both at -1 after one time-out is a draw, not a blank verdict.
void verdict_by_life_points() {
    // Scores play no part here: a player at -1 loses to one at 0, even with more points.
    if (player1.hp > player2.hp)
        player1_wins();
    else if (player2.hp > player1.hp)
        player2_wins();
    else
        draw_game();
}

void show_results(void (*verdict)()) {
    clear_text_screen();
    print_verdict_heading();
    // The verdict text has no cursor move, so it must directly follow the heading. The verdict
    // also draws the final poses.
    verdict();
    printf("\x1b[37m");
    print_results_heading();
    print_questions_line(13);
    using layout::RESULTS_2P;
    printf(layout::placed("\x1b[14;23H\x1b[40m１Ｐ 正解／問題数 (%3d)／(%3d)\x1b[37m",
                          RESULTS_2P[2].row, RESULTS_2P[2].column),
           player1.correct_count, asked_count);
    printf(layout::placed("\x1b[15;23H\x1b[40m２Ｐ 正解／問題数 (%3d)／(%3d)\x1b[37m",
                          RESULTS_2P[3].row, RESULTS_2P[3].column),
           player2.correct_count, asked_count);
    printf(layout::placed("\x1b[17;30H\x1b[40m１Ｐ 得点\x1b[37m \x1b[44m(%4d)\x1b[37m",
                          RESULTS_2P[4].row, RESULTS_2P[4].column),
           player1.score);
    printf(layout::placed("\x1b[18;30H\x1b[40m２Ｐ 得点\x1b[37m \x1b[44m(%4d)\x1b[37m",
                          RESULTS_2P[5].row, RESULTS_2P[5].column),
           player2.score);
    printf(layout::placed("\x1b[20;30H\x1b[40m１Ｐ 正解率\x1b[37m \x1b[44m(%3d)\x1b[37m",
                          RESULTS_2P[6].row, RESULTS_2P[6].column),
           percent(player1.correct_count, asked_count));
    printf(layout::placed("\x1b[21;30H\x1b[40m２Ｐ 正解率\x1b[37m \x1b[44m(%3d)\x1b[37m",
                          RESULTS_2P[7].row, RESULTS_2P[7].column),
           percent(player2.correct_count, asked_count));
    printf(layout::placed("\x1b[23;29H\x1b[40m１Ｐ ＨＰ\x1b[37m ", RESULTS_2P[8].row,
                          RESULTS_2P[8].column));
    // After an ending on life points, either hp can be -1 here.
    print_stars(player1.hp);
    printf(layout::placed("\x1b[24;29H\x1b[40m２Ｐ ＨＰ\x1b[37m ", RESULTS_2P[9].row,
                          RESULTS_2P[9].column));
    print_stars(player2.hp);
    wait_return_or_space();
}

// One question from the draw to the judgement; false when the game is over.
bool play_question() {
    draw_pose(3);
    draw_pose(0);
    // Tested before drawing a question, so the last one is fully played and judged first.
    if (count_used() == questions_per_game) {
        show_results(verdict_by_score);
        return false;
    }
    int16_t k = pick_question();
    // A file cut short or changed since start-up ends the game here.
    if (k < 0 || !seek_question(k)) return false;
    ++asked_count;
    clear_text_screen();
    print_status_screen();
    correct_line = present_question();
    if (correct_line == QUESTION_UNREADABLE) return false;

    answer_code = run_answer_clock(poll_two_player_keys, &elapsed);
    if (answer_code >= 1 && answer_code <= 6) print_marker(answer_code);
    if (answer_code == ANSWER_ESC) return false;
    judge_answer();
    // This comes before the next round's count test, so a life lost to -1 on the final question
    // gives the life-point verdict, not the one by score. A time-out can bring both players to -1
    // at once.
    if (player1.hp == -1 || player2.hp == -1) {
        show_results(verdict_by_life_points);
        return false;
    }
    pause_between_questions();
    return true;
}

} // namespace

void run_two_player_game(const char* name) {
    if (open_questions(name)) {
        load_picture(RESULTS_PICTURE);
        asked_count = 0;
        // The values follow the member order of PlayerTally: score, correct_count, hp.
        player1 = {0, 0, START_HP};
        player2 = {0, 0, START_HP};
        while (play_question()) {
        }
    }
    // Runs even when opening the questions failed.
    close_questions();
}
