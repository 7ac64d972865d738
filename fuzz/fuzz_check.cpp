// zoq-check against the game: on any question file, the checker counts the
// questions the game would ask, and reads each of them as the game presents
// it (its correct choice, its three choices, whether its data ends inside).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check/question_check.h"
#include "pc98/machine.h"
#include "questions.h"

namespace {

const char NAME[] = "questions.txt";

struct Quiet : pc98::HostLink {
    void error_output(std::string_view) override {}
};

// The count the title menu starts with, by the start-up's rules.
int16_t game_count(pc::FILE* f) {
    pc::fpos_t start;
    pc::fgetpos(f, &start);
    int16_t count = count_questions(f);
    if (count == NO_HEADER || count < 1) return 0;
    if (count > MAX_QUESTIONS) count = MAX_QUESTIONS;
    pc::fsetpos(f, &start);
    int16_t records = count_records(f, count);
    return records < count ? records : count;
}

[[noreturn]] void differ(const char* what, int k) {
    std::fprintf(stderr, "zoq-check and the game differ: %s (question %d)\n", what, k + 1);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const check::CheckResult checked = check::check_questions(NAME, raw);

    pc98::MachineConfig config;
    config.files = {{NAME, raw}};
    pc98::Machine m(config);
    Quiet quiet;
    m.host = &quiet;
    pc98::PoweredOn on(m);
    int16_t count = 0;
    if (pc::FILE* f = pc::fopen(NAME, "r")) {
        count = game_count(f);
        pc::fclose(f);
    }
    if (checked.questions != count) differ("question count", -1);
    if (checked.records.size() != static_cast<size_t>(count)) differ("records read", -1);

    question_total = count;
    if (count > 0 && !open_questions(NAME)) std::abort();
    for (int16_t k = 0; k < count; k++) {
        const check::CheckedRecord& r = checked.records[static_cast<size_t>(k)];
        if (!seek_question(k)) differ("the record is not there", k);
        const bool whole = present_question() != QUESTION_UNREADABLE;
        if (whole != r.complete) differ("where the data ends", k);
        if (reader.correct_choice != r.correct_choice) differ("correct choice", k);
        for (int c = 0; c < 3; c++)
            if (r.choices[c] != reader.choices[c]) differ("a choice", k);
    }
    close_questions();
    m.host = nullptr;
    return 0;
}
