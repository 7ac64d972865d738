// What the one-player and two-player games share: the answer clock and its
// bar, the status and result lines both print, the outcome sounds, the
// pause between questions and the RETURN/SPACE wait.
#pragma once
#include <cstdint>

#include "screen_layout.h"

constexpr int16_t START_HP = 3;
constexpr int16_t ANSWER_SECONDS = 10;
static_assert(ANSWER_SECONDS == layout::TIMER_SECONDS);

// One pass of a game's key tests: given the code so far, the code after it.
using PollKeys = int16_t (*)(int16_t answer_code);

// Runs passes until one sets a code or the clock has shown ANSWER_SECONDS;
// returns the code and leaves the seconds of the last pass in *elapsed.
int16_t run_answer_clock(PollKeys poll, int16_t* elapsed);
int16_t elapsed_since(uint32_t clock_start);
void print_timer_bar(int16_t elapsed);

// 100 x count / total over 16 bits; the running rate divides by the
// questions already finished.
int16_t percent(int16_t count, int16_t total);
int16_t running_rate(int16_t correct_count, int16_t asked_count);

void clear_text_screen();
void print_stars(int16_t hp);
void print_questions_line(int16_t row);
void print_correct_line(int16_t correct_count, int16_t asked_count);
// The panel of player 1 (columns 2-3) or player 2 (columns 62-63).
void print_player_panel(int16_t player, int16_t score, int16_t rate, int16_t hp);
void print_results_heading();
void print_verdict_heading();

void print_right_message();
void print_wrong_message();
void print_timeout_message();
void play_right_sound();
void play_miss_sound();
void pause_between_questions();
void wait_return_or_space();

// Sprites 0-2 stand at player 1's place (byte column 5), 3-5 at player 2's
// (byte column 66), all with their top edge on pixel row 300.
void draw_pose(int16_t sprite);
