// zoq-check says where a text wraps as the console wraps it: escape
// sequences take no cells, a double-byte character at column 80 moves on.
#include <gtest/gtest.h>

#include <string>

#include "check/question_check.h"

namespace {

bool says_it_wraps(const std::string& question) {
    const std::string file = "A:1,\n@:" + question + ",1,0,a,b,c;\n";
    const check::CheckResult r = check::check_questions("q.txt", file);
    for (const check::Finding& f : r.findings)
        if (f.text.find("fit from column 11") != std::string::npos) return true;
    return false;
}

TEST(CheckWrap, TheConsoleDecides) {
    const std::string cells_70(70, 'a'), cells_69(69, 'a');
    struct Case {
        const char* name;
        std::string question;
        bool wraps;
    } cases[] = {
        {"columns 11 to 80", cells_70, false},
        {"one more", cells_70 + "b", true},
        // The colours print nothing: 70 cells still fit.
        {"coloured", "\x1b[31m" + cells_70 + "\x1b[37m", false},
        // A double-byte character would straddle column 80.
        {"wide at column 80", cells_69 + "\x82\xa0", true},
        {"wide at column 79", std::string(68, 'a') + "\x82\xa0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(says_it_wraps(c.question), c.wraps) << c.name;
}

} // namespace
