/*
 * Plays a quiz for one player: run_one_player_game opens the questions, resets the tallies and
 * repeats play_question until it returns false. Each round picks and shows a question, runs the
 * answer clock with the key poll as its callback, and judges what came back. The steps share the
 * one_player variables instead of passing arguments, so correct_line, answer_code and elapsed must
 * be set before judge_answer reads them. Only a game that uses up the chosen number of questions
 * reaches the results screen; running out of hp, ESC or an unreadable question ends it without
 * one.
 */
#include "game1p.h"

#include "data_files.h"
#include "graphics.h"
#include "keys.h"
#include "platform.h"
#include "play_common.h"
#include "questions.h"
#include "screen_layout.h"

using namespace pc;

namespace one_player {
int16_t asked_count;
int16_t correct_count;
int16_t score;
// 0 is still a living player; the game ends when this reaches -1.
int16_t hp;
int16_t correct_line;
int16_t answer_code;
int16_t elapsed;
} // namespace one_player

using namespace one_player;

namespace {

// One past the choices, so the 1..3 range tests leave it out. judge_answer would count it as a
// miss, so play_question must return on it first.
constexpr int16_t ANSWER_ESC = 4;

// kept: every test of the pass runs and a later one overrides an earlier one; an
// answer is taken when its keys are up again, so the held time is not
// charged to the clock.
int16_t poll_one_player_keys(int16_t code) {
    // With keypad 1 and C held together, this sets 1 and waits for keypad 1 and Z to come up; if C
    // is still down then, the third test turns the answer into 3.
    if (pair_held(KEY_PAD1, KEY_Z)) {
        code = 1;
        wait_release(KEY_PAD1, KEY_Z);
    }
    if (pair_held(KEY_PAD2, KEY_X)) {
        code = 2;
        wait_release(KEY_PAD2, KEY_X);
    }
    if (pair_held(KEY_PAD3, KEY_C)) {
        code = 3;
        wait_release(KEY_PAD3, KEY_C);
    }
    if (key_held_sampled(KEY_ESC)) {
        code = ANSWER_ESC;
        while (key_held_sampled(KEY_ESC)) {
        }
    }
    return code;
}

void print_status_panel() {
    print_questions_line(11);
    print_correct_line(correct_count, asked_count);
    print_player_panel(1, score, running_rate(correct_count, asked_count), hp);
}

void print_marker(int16_t line) {
    // The row stays a %d in the string, so printf must get marker_row(line) as its argument.
    printf(layout::placed("\x1b[%d;21H\x1b[45m<Ａ> \x1b[37m", -1, layout::CHOICE_LABEL_COLUMN,
                          layout::MARKER_CELLS),
           layout::marker_row(line));
}

void judge_answer() {
    if (answer_code >= 1 && answer_code <= 3 && answer_code == correct_line) {
        ++correct_count;
        draw_pose(1);
        // A quick answer earns more: on a ten-second clock, 3 seconds elapsed adds 7. A right
        // answer at the very end still counts as correct but adds 0.
        score = static_cast<int16_t>(score + (ANSWER_SECONDS - elapsed));
        print_right_message();
        play_right_sound();
        return;
    }
    draw_pose(2);
    --hp;
    if (elapsed == ANSWER_SECONDS)
        print_timeout_message();
    else
        print_wrong_message();
    play_miss_sound();
}

void show_results() {
    clear_text_screen();
    draw_pose(1);
    int16_t correct_rate = percent(correct_count, asked_count);
    print_verdict_heading();
    // The rating has no cursor move of its own, so it must directly follow the heading.
    print_rating(correct_rate);
    printf("\x1b[37m");
    print_results_heading();
    print_questions_line(13);
    using layout::RESULTS_1P;
    printf(layout::placed("\x1b[15;26H\x1b[40m正解／問題数 (%3d)／(%3d)\x1b[37m", RESULTS_1P[2].row,
                          RESULTS_1P[2].column),
           correct_count, asked_count);
    printf(layout::placed("\x1b[17;33H\x1b[40m得点\x1b[37m \x1b[44m(%4d)\x1b[37m",
                          RESULTS_1P[3].row, RESULTS_1P[3].column),
           score);
    printf(layout::placed("\x1b[19;33H\x1b[40m正解率\x1b[37m \x1b[44m(%3d)\x1b[37m",
                          RESULTS_1P[4].row, RESULTS_1P[4].column),
           correct_rate);
    printf(layout::placed("\x1b[21;32H\x1b[40mＨＰ\x1b[37m ", RESULTS_1P[5].row,
                          RESULTS_1P[5].column));
    print_stars(hp);
    wait_return_or_space();
}

// One question from the draw to the judgement; false when the game is over.
bool play_question() {
    draw_pose(0);
    if (count_used() == questions_per_game) {
        show_results();
        return false;
    }
    int16_t k = pick_question();
    // A file cut short or changed since start-up ends the game here.
    if (k < 0 || !seek_question(k)) return false;
    // Counted before the panel is printed, so the totals and the rate already include the question
    // on screen.
    ++asked_count;
    clear_text_screen();
    print_status_panel();
    correct_line = present_question();
    if (correct_line == QUESTION_UNREADABLE) return false;

    answer_code = run_answer_clock(poll_one_player_keys, &elapsed);
    if (answer_code >= 1 && answer_code <= 3) print_marker(answer_code);
    if (answer_code == ANSWER_ESC) return false;
    judge_answer();
    // hp falls by one at a time, so the equality test cannot be jumped over: from 3, misses give
    // 2, 1, 0, -1.
    if (hp == -1) {
        printf(layout::placed("\x1b[22;21H\x1b[40mＧａｍｅ！  Ｏｖｅｒ！\x1b[37m",
                              layout::MESSAGE_ROW, layout::MESSAGE_COLUMN));
        wait_return_or_space();
        return false;
    }
    pause_between_questions();
    return true;
}

} // namespace

void print_rating(int16_t correct_rate) {
    // The first match wins, so the limits must stay in falling order: 74 gets the 50 text, and 0
    // falls through to the last.
    if (correct_rate >= 100)
        printf(" おお(ﾟﾟ; 凄まじい知識ですね。 ");
    else if (correct_rate >= 75)
        printf(" おお(ﾟﾟ) この問題でここまで解けるとは！ ");
    else if (correct_rate >= 50)
        printf(" かなり良い線行ってますよん(^^) ");
    else if (correct_rate >= 25)
        printf(" まあまあって位ですかね(-_-) ");
    else if (correct_rate >= 1)
        printf(" ちょっとまずいんじゃない？(-_-; ");
    else
        printf(" すみませんね(^^; 問題がマイナ－すぎたかも(^^;; ");
}

void run_one_player_game(const char* name) {
    if (open_questions(name)) {
        load_picture(RESULTS_PICTURE);
        asked_count = 0;
        correct_count = 0;
        score = 0;
        hp = START_HP;
        while (play_question()) {
        }
    }
    close_questions();
}
