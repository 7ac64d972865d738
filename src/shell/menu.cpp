/*
 * Runs the title screen by polling the keyboard until a game is chosen, plays it, then draws the
 * screen afresh. The key steps talk to the outer loop through menu_choice alone, while menu_cursor
 * decides which keys have a meaning. The cursor and choice are reset each round;
 * questions_per_game is not reset here.
 */
#include "data_files.h"
#include "game1p.h"
#include "game2p.h"
#include "graphics.h"
#include "keys.h"
#include "platform.h"
#include "questions.h"
#include "shell.h"

using namespace pc;

int16_t menu_cursor;
int16_t menu_choice;

// Cursor 0 to 3 stands on rows 6 to 9. The mark fills four cells, a double-width sign between two
// blanks, which erase_cursor overwrites with four blanks.
static void draw_cursor() {
    printf("\x1b[%d;17H \x1b[41m◎\x1b[37m ", menu_cursor + 6);
}
static void erase_cursor() {
    printf("\x1b[%d;17H    ", menu_cursor + 6);
}

// The fixed width of %3d lets a shorter number cover a longer one when only this line is redrawn.
static void print_count_line() {
    printf("\x1b[8;22H\x1b[40m ﾛ Ｑ:(%3d)/(%3d) ﾛ \x1b[37m", questions_per_game, question_total);
}

static void print_menu() {
    printf("\x1b[6;22H\x1b[40m ﾛ １Ｐ ＧＡＭＥ  ﾛ \x1b[37m");
    printf("\x1b[7;22H\x1b[40m ﾛ ２Ｐ ＧＡＭＥ  ﾛ \x1b[37m");
    print_count_line();
    printf("\x1b[9;22H\x1b[40m ﾛ Ｅnd Programe  ﾛ \x1b[37m");
    printf("\x1b[11;14H\x1b[44m ＺＯＱ － a PC-98 quiz, rebuilt in C++20 \x1b[37m");
}

static bool held(KeyCode a, KeyCode b) {
    return pair_held(a, b) != 0;
}

// kept: one pass over the keys, in this order; each step sees the cursor as
// the steps before it left it, and waits for the keys to come up before going on.
static void polling_pass() {
    if (held(KEY_DOWN, KEY_PAD2)) {
        // Erasing must come before the step, since the row is worked out from menu_cursor.
        erase_cursor();
        if (++menu_cursor == 4) menu_cursor = 0;
        draw_cursor();
        wait_release(KEY_DOWN, KEY_PAD2);
    }
    if (held(KEY_UP, KEY_PAD8)) {
        erase_cursor();
        if (--menu_cursor == -1) menu_cursor = 3;
        draw_cursor();
        wait_release(KEY_UP, KEY_PAD8);
    }
    if (menu_cursor == 2 && held(KEY_RIGHT, KEY_PAD6)) {
        // Wraps at both ends: with 5 questions, right goes from 5 to 1 and left from 1 to 5.
        if (++questions_per_game > question_total) questions_per_game = 1;
        print_count_line();
        wait_release(KEY_RIGHT, KEY_PAD6);
    }
    if (menu_cursor == 2 && held(KEY_LEFT, KEY_PAD4)) {
        if (--questions_per_game < 1) questions_per_game = question_total;
        print_count_line();
        wait_release(KEY_LEFT, KEY_PAD4);
    }
    if (menu_cursor == 3 && held(KEY_RETURN, KEY_SPACE)) {
        wait_release(KEY_RETURN, KEY_SPACE);
        shut_down();
    }
    if (key_held_sampled(KEY_ESC)) {
        while (key_held_sampled(KEY_ESC)) {
        }
        shut_down();
    }
    if (menu_cursor == 0 && held(KEY_RETURN, KEY_SPACE)) {
        // The choice is set only after the release, so the press that starts a game is over before
        // the game runs.
        wait_release(KEY_RETURN, KEY_SPACE);
        menu_choice = 1;
    }
    if (menu_cursor == 1 && held(KEY_RETURN, KEY_SPACE)) {
        wait_release(KEY_RETURN, KEY_SPACE);
        menu_choice = 2;
    }
}

void run_title_menu(const char* name) {
    for (;;) {
        printf("\x1b[2J");
        load_picture(TITLE_PICTURE);
        menu_cursor = 0;
        // Without this reset the polling loop would be skipped and the last game would start
        // again.
        menu_choice = 0;
        print_menu();
        draw_cursor();
        while (menu_choice == 0) polling_pass();
        if (menu_choice == 1) run_one_player_game(name);
        if (menu_choice == 2) run_two_player_game(name);
    }
}
