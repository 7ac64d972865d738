#include "data_files.h"
#include "game1p.h"
#include "game2p.h"
#include "graphics.h"
#include "keys.h"
#include "platform.h"
#include "program.h"
#include "questions.h"
#include "shell.h"

using namespace pc;

void usage_exit() {
    printf("＜ドロペタ{ぬらりん} Ver1.00＞\n");
    printf(" ：ZOQ [Ｑファイルネ－ム]\n");
    exit(255);
}

// A file the games could not play: put back what start-up changed, so the
// console is as the user left it, then the usage message.
[[noreturn]] static void reject() {
    close_questions();
    printf("\x1b[>5l\n");
    printf("\x1b[>1l\n");
    keyboard_restore();
    graphics_end();
    usage_exit();
}

// The header's count, or a rejection; counts the games cannot reach are cut
// to what they can.
static int16_t checked_count(const char* name) {
    fpos_t start;
    fgetpos(reader.stream, &start);
    int16_t count = count_questions(reader.stream);
    if (count == NO_HEADER) {
        eprintf("%s: no \"A:\" header\n", name);
        reject();
    }
    if (count < 1) {
        eprintf("%s: question count %d is below 1\n", name, count);
        reject();
    }
    if (count > MAX_QUESTIONS) {
        eprintf("%s: question count %d is above %d; using %d\n", name, count, MAX_QUESTIONS,
                MAX_QUESTIONS);
        count = MAX_QUESTIONS;
    }
    // The games skip records from the first byte, "@:" to the next ';'.
    fsetpos(reader.stream, &start);
    int16_t records = count_records(reader.stream, count);
    if (records == 0) {
        eprintf("%s: no complete question record\n", name);
        reject();
    }
    if (records < count) {
        eprintf("%s: question count %d but only %d complete records; using %d\n", name, count,
                records, records);
        count = records;
    }
    return count;
}

// DOS loads the program with its variables as the executable holds them:
// zero. A machine may run it again, and a process may run it on one
// machine after another, so each run sets them so first. Every
// module-level variable of the program has its line here.
static void fresh_variables() {
    question_total = 0;
    questions_per_game = 0;
    menu_cursor = 0;
    menu_choice = 0;
    keyboard_prepared = 0;
    saved_bios_flag = 0;
    reader = QuestionReader{};
    picture_palette = Palette16{};
    for (MaskedSprite& s : sprite_table) s = MaskedSprite{};
    for (uint8_t& c : cell_grid) c = 0;
    one_player::asked_count = 0;
    one_player::correct_count = 0;
    one_player::score = 0;
    one_player::hp = 0;
    one_player::correct_line = 0;
    one_player::answer_code = 0;
    one_player::elapsed = 0;
    one_player::clock_seconds = 0;
    two_player::asked_count = 0;
    two_player::player1 = two_player::PlayerTally{};
    two_player::player2 = two_player::PlayerTally{};
    two_player::correct_line = 0;
    two_player::answer_code = 0;
    two_player::elapsed = 0;
}

int zoq_main(int argc, char** argv) {
    fresh_variables();
    if (argc < 2 || !argv[1]) usage_exit();
    const char* name = argv[1];
    reader.stream = fopen(name, "r");
    if (!reader.stream) usage_exit();

    printf("\x1b[>5h\n");
    printf("\x1b[>1h\n");
    keyboard_setup();
    load_sprite_sheet(SPRITE_SHEET);
    graphics_init();
    srand(time() & 0xFFFFu);

    question_total = checked_count(name);
    questions_per_game = question_total;
    close_questions();

    run_title_menu(name);
}
