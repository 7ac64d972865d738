// What zoq-check finds in a question file: the game's own scan code on a
// machine of its own, through the same DOS text stream and its UTF-8
// conversion, and what the game would do differently from what the file
// seems to say. A library so that the fuzzer can hold it to the game.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct Finding {
    int line; // 0: the file as a whole
    bool error;
    std::string text; // as found: quotes the file's characters unescaped
    int64_t order;    // when it was found
};

// Findings of one kind past the ones kept.
struct Unshown {
    bool error;
    int count;
    int first_line; // of the first kept finding of the kind
};

// A record the game would ask, as it would read it.
struct CheckedRecord {
    int16_t correct_choice;
    bool complete; // every field found its terminator
    std::string choices[3];
};

struct CheckResult {
    // How the file's text was taken, when it is not all ASCII: "Shift-JIS",
    // "UTF-8" or "UTF-8 (byte-order mark)".
    std::string reading;
    int questions = 0; // the questions the game would ask
    int errors = 0, warnings = 0;
    // In line order, at most host::SHOWN_PER_KIND of a kind (host/message_cap.h).
    std::vector<Finding> findings;
    std::vector<Unshown> unshown;
    std::vector<CheckedRecord> records; // the first `questions` records
};

// `raw` is the file's bytes, `name` the name the game opens it by.
CheckResult check_questions(const std::string& name, const std::string& raw);

// The report as zoq-check prints it: the reading taken, findings in line
// order, input escaped, how many more of a kind, then the count line.
std::string format_report(const std::string& name, const CheckResult& r);

} // namespace check
