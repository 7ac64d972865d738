#include "data_files.h"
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

int zoq_main(int argc, char** argv) {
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
