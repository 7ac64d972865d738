#include "play_common.h"

#include "graphics.h"
#include "keys.h"
#include "platform.h"
#include "questions.h"
#include "screen_layout.h"
#include "sound.h"

using namespace pc;

int16_t elapsed_since(uint32_t clock_start) {
    auto elapsed = static_cast<int16_t>(static_cast<uint16_t>(time() - clock_start));
    // kept: a clock that steps from 9 straight past 10 (a pass held up by a key
    // that was never confirmed) is read as 10, so the question still times
    // out with the empty bar and a late right answer scores nothing.
    if (elapsed > ANSWER_SECONDS) elapsed = ANSWER_SECONDS;
    return elapsed;
}

void print_timer_bar(int16_t elapsed) {
    if (elapsed < 0 || elapsed > ANSWER_SECONDS) return;
    printf(layout::placed("\x1b[20;21H\x1b[31m 残り ", layout::TIMER_ROW, layout::TIMER_COLUMN,
                          layout::TIMER_LABEL_CELLS));
    for (int16_t i = elapsed; i < ANSWER_SECONDS; ++i) printf("■");
    printf("\x1b[37m");
    for (int16_t i = 0; i < elapsed; ++i) printf("■");
}

int16_t run_answer_clock(PollKeys poll, int16_t* elapsed) {
    int16_t answer_code = 0;
    *elapsed = 0;
    uint32_t clock_start = time();
    while (*elapsed < ANSWER_SECONDS && answer_code == 0) {
        *elapsed = elapsed_since(clock_start);
        print_timer_bar(*elapsed);
        answer_code = poll(answer_code);
    }
    return answer_code;
}

int16_t percent(int16_t count, int16_t total) {
    return static_cast<int16_t>(static_cast<int16_t>(100 * count) / total);
}

int16_t running_rate(int16_t correct_count, int16_t asked_count) {
    // kept: the question on screen is already counted: the rate is over the
    // ones finished, and over 1 on the first question, where it shows 0.
    int16_t finished = asked_count == 1 ? int16_t{1} : static_cast<int16_t>(asked_count - 1);
    return percent(correct_count, finished);
}

void print_stars(int16_t hp) {
    for (int16_t i = 0; i < hp; ++i) printf("\x1b[44m☆\x1b[37m ");
}

void print_questions_line(int16_t row) {
    printf(layout::placed("\x1b[%d;33H\x1b[40m全(%3d)問\x1b[37m", -1, layout::RESULTS_1P[1].column),
           row, questions_per_game);
}

void print_correct_line(int16_t correct_count, int16_t asked_count) {
    printf("\x1b[12;25H\x1b[40m正解／問題数 (%3d)／(%3d)\x1b[37m", correct_count, asked_count);
}

void print_player_panel(int16_t player, int16_t score, int16_t rate, int16_t hp) {
    const int column = layout::PANEL_COLUMNS[player == 1 ? 0 : 1] + layout::PANEL_LINE_INDENT;
    if (player == 1)
        printf(layout::placed("\x1b[11;2H\x1b[42mﾛ １プレイヤ－ ﾛ\x1b[37m", layout::PANEL_ROW,
                              layout::PANEL_COLUMNS[0]));
    else
        printf(layout::placed("\x1b[11;62H\x1b[42mﾛ ２プレイヤ－ ﾛ\x1b[37m", layout::PANEL_ROW,
                              layout::PANEL_COLUMNS[1]));
    printf("\x1b[13;%dH\x1b[40m得点\x1b[37m  \x1b[44m(%4d)\x1b[37m", column, score);
    printf("\x1b[15;%dH\x1b[40m正解率\x1b[37m  \x1b[44m(%3d)\x1b[37m", column, rate);
    printf("\x1b[17;%dH\x1b[40mＨＰ\x1b[37m ", column);
    print_stars(hp);
}

void print_results_heading() {
    printf(layout::placed("\x1b[11;32H\x1b[40m ～ 結果 ～ \x1b[37m", layout::RESULTS_1P[0].row,
                          layout::RESULTS_1P[0].column));
}

void clear_text_screen() {
    printf("\x1b[2J");
}

void print_verdict_heading() {
    printf(layout::placed("\x1b[7;11H\x1b[40m総評 : ", layout::RATING_ROW, layout::RATING_COLUMN));
}

void print_right_message() {
    printf(layout::placed("\x1b[22;21H\x1b[40m正解だす！んがぁ！\x1b[37m", layout::MESSAGE_ROW,
                          layout::MESSAGE_COLUMN));
}
void print_wrong_message() {
    printf(layout::placed("\x1b[22;21H\x1b[40m不正解だす！ぞんがぁ！\x1b[37m", layout::MESSAGE_ROW,
                          layout::MESSAGE_COLUMN));
}
void print_timeout_message() {
    printf(layout::placed("\x1b[22;21H\x1b[40m時間切れだ！あぼばぁ！\x1b[37m", layout::MESSAGE_ROW,
                          layout::MESSAGE_COLUMN));
}

void play_right_sound() {
    beep_note(5, 5, 110);
    beep_note(5, 0, 110);
    beep_note(5, 5, 110);
    beep_note(5, 0, 110);
}

void play_miss_sound() {
    beep_note(1, 0, 440);
}

void pause_between_questions() {
    frame_delay(700);
    // Keys pressed during the notes and the pause wait in the BIOS buffer;
    // nothing reads them, so they go.
    flush_type_ahead();
}

void wait_return_or_space() {
    while (!pair_held(KEY_RETURN, KEY_SPACE)) {
    }
    wait_release(KEY_RETURN, KEY_SPACE);
}

void draw_pose(int16_t sprite) {
    int16_t column = sprite < 3 ? 5 : 66;
    draw_sprite(sprite_table[sprite], column, 300);
}
