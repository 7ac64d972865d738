// A sheet's questions and findings as text a test compares at a glance.
#pragma once
#include <string>
#include <vector>

#include "import/spreadsheet.h"

// "text|choice 1|choice 2|choice 3|correct" a line.
inline std::string rows_of(const std::vector<sheet::Question>& qs) {
    std::string out;
    for (const sheet::Question& q : qs)
        out += q.text + "|" + q.choices[0] + "|" + q.choices[1] + "|" + q.choices[2] + "|" +
               std::to_string(q.correct) + "\n";
    return out;
}

inline std::string rows_of(const sheet::Sheet& s) {
    return rows_of(s.questions);
}

// "row: level: text" a line.
inline std::string findings_of(const sheet::Sheet& s) {
    const char* level[] = {"note", "warning", "error"};
    std::string out;
    for (const sheet::Finding& f : s.findings)
        out += std::to_string(f.row) + ": " + level[f.level] + ": " + f.text + "\n";
    return out;
}
