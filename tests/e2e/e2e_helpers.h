// What the end-to-end runs of the real binary share: the program's usage
// lines, the fixtures, a headless run with its script, trace and snapshots.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_zoq.h"

namespace fs = std::filesystem;

inline const std::string USAGE = "＜ドロペタ{ぬらりん} Ver1.00＞\n"
                                 " ：ZOQ [Ｑファイルネ－ム]\n";
inline const std::string BANNER = "＜ドロペタ{ぬらりん} Ver1.00 ＞";

inline std::string fixture(const std::string& name) {
    return std::string(E2E_FIXTURES) + "/" + name;
}

struct Headless {
    std::string dir = work_dir();
    std::string script = dir + "/script.txt";
    std::string trace = dir + "/trace.txt";
    std::string snaps = dir + "/snaps";

    RunResult run(const std::string& script_text, const std::string& questions,
                  std::vector<std::string> extra = {}) {
        write_text(script, script_text);
        std::vector<std::string> args{"--headless",
                                      "--script",
                                      script,
                                      "--trace",
                                      trace,
                                      "--snapshots",
                                      snaps,
                                      "--start-time",
                                      "1000000",
                                      "--data-dir",
                                      std::string(ZOQ_SOURCE_DIR) + "/assets"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(questions);
        return run_zoq(args, dir);
    }
    std::vector<std::string> rows(const std::string& snap) const {
        return split_lines(read_text(snaps + "/" + snap + ".txt"));
    }
    std::vector<std::string> trace_lines() const { return split_lines(read_text(trace)); }
};

// The event part of a trace line, after "<ms> ".
inline std::string event_of(const std::string& line) {
    return line.substr(line.find(' ') + 1);
}

// The menu is up once its last line stands and the program waits for a key
// with the rest (the cursor, the credit line) drawn.
inline const std::string MENU_UP = "until Ｅnd Programe\nsettle\n";

// Presses with a pause after each: a release the program can see between
// two presses, as a player's fingers leave.
inline std::string presses(std::initializer_list<const char*> keys) {
    std::string s;
    for (const char* k : keys) s += std::string("press ") + k + "\nwait 50\n";
    return s;
}
