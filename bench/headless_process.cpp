// Whole zoq --headless processes, as a test run or a user's script starts
// them: exec, the dynamic loader, start-up, the run, exit. Each binary named
// is run in turn, case by case, so two builds (this one and another's) are
// measured side by side under the same load:
//   bench_headless_process [RUNS] [OTHER_ZOQ...]
// Cases: the usage path (no question file), start to the menu and quit
// (ESC), the same with a question file of a thousand questions and of a
// million (15 MB), and a one-player game of 60 questions answered right,
// with its result's snapshot and a trace and with neither, whose machine
// time (the trace's exit line) is given per real second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/temp.h"

namespace {

const std::string ASSETS = ZOQ_SOURCE_DIR "/assets";
const std::string SIXTY = ZOQ_SOURCE_DIR "/tests/fixtures/games/sixty.txt";
const std::string MENU = "until Ｅnd Programe\nsettle\n";

struct Run {
    int status = -1;
    double real_s = 0;
};

Run run(const std::string& zoq, std::vector<std::string> args, const std::string& dir) {
    args.insert(args.begin(), zoq);
    support::Spawn how;
    how.dir = dir;
    const auto t0 = std::chrono::steady_clock::now();
    support::Child c = support::spawn(args, how);
    const std::optional<int> status = support::wait_exit(c, 600'000);
    return {status.value_or(-1),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()};
}

std::vector<std::string> headless(const std::string& script, const std::string& dir,
                                  const std::string& questions) {
    return {"--headless",   "--script",     script,    "--snapshots", dir + "/snaps", "--trace",
            dir + "/t.txt", "--start-time", "1000000", "--data-dir",  ASSETS,         questions};
}
std::vector<std::string> headless_plain(const std::string& script, const std::string& questions) {
    return {"--headless", "--script",   script, "--start-time",
            "1000000",    "--data-dir", ASSETS, questions};
}

// A question file of n questions, each of the shortest form.
void write_questions(const std::string& path, int n) {
    std::string text = "Many questions\nA:" + std::to_string(n) + ",\n";
    text.reserve(text.size() + 15 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) text += "@:q,1,0,a,b,c;\n";
    support::write_file(path, text);
}

// The game's script: the keys answer the first questions; then either the
// next question's screen is snapped as "q", or the game ends and zoq quits.
std::string game_script(const std::vector<char>& keys, bool to_the_end, bool snap = true) {
    std::string s = MENU + "press RETURN\n";
    char until[32];
    for (size_t n = 1; n <= keys.size() + (to_the_end ? 0 : 1); ++n) {
        std::snprintf(until, sizeof until, "until ／(%3zu)\nsettle\n", n);
        s += until;
        if (n <= keys.size()) s += std::string("press ") + keys[n - 1] + "\n";
    }
    if (!to_the_end) return s + "snap q\n";
    return s + "until ～ 結果 ～\nsettle\n" + (snap ? "snap result\n" : "") + "press RETURN\n" +
           MENU + "press ESC\nwait 3000\n";
}

// The seed follows --start-time, so the choices' order is the same every
// run: each question's right line is read off the screen of a run that
// stops there.
bool learn_answers(const std::string& zoq, const std::string& dir, std::vector<char>& keys) {
    const std::string script = dir + "/learn.txt";
    while (keys.size() < 60) {
        support::write_file(script, game_script(keys, false));
        if (run(zoq, headless(script, dir, SIXTY), dir).status != 4) return false;
        const std::string screen = support::read_file(dir + "/snaps/q.txt");
        const size_t right = screen.find("RIGHT");
        if (right == std::string::npos) return false;
        const std::string line = screen.substr(screen.rfind('\n', right) + 1, 40);
        const char key = line.find("１") != std::string::npos   ? 'Z'
                         : line.find("２") != std::string::npos ? 'X'
                         : line.find("３") != std::string::npos ? 'C'
                                                                : 0;
        if (!key) return false;
        keys.push_back(key);
    }
    return true;
}

// The machine seconds of the trace's last line, "<ms> exit <status>".
double machine_s(const std::string& trace) {
    const std::string t = support::read_file(trace);
    const size_t last = t.rfind('\n', t.size() - 2);
    return std::strtod(t.c_str() + (last == std::string::npos ? 0 : last + 1), nullptr) / 1000;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    bool rate; // machine seconds per real second as well
};

struct Figures {
    std::vector<double> real_ms, rate;
};

void print(const char* what, std::vector<double> v, const char* unit, int precision) {
    std::sort(v.begin(), v.end());
    std::printf("    %-22s min %.*f  median %.*f  max %.*f %s\n", what, precision, v.front(),
                precision, v[v.size() / 2], precision, v.back(), unit);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<std::string> binaries{ZOQ_BINARY};
    for (int i = 2; i < argc; ++i) binaries.push_back(argv[i]);
    support::TempDir tmp("headless-process");
    const std::string& dir = tmp.path;

    std::vector<char> keys;
    if (!learn_answers(binaries[0], dir, keys)) {
        std::fprintf(stderr, "headless_process: could not learn the sixty answers\n");
        return 1;
    }
    support::write_file(dir + "/game.txt", game_script(keys, true));
    support::write_file(dir + "/game-plain.txt", game_script(keys, true, false));
    support::write_file(dir + "/quit.txt", MENU + "press ESC\nwait 3000\n");
    write_questions(dir + "/thousand.txt", 1'000);
    write_questions(dir + "/million.txt", 1'000'000);
    // The game's machine time, from its trace: the run without one is the same game.
    if (run(binaries[0], headless(dir + "/game.txt", dir, SIXTY), dir).status != 0) {
        std::fprintf(stderr, "headless_process: the game did not run\n");
        return 1;
    }
    const double game_s = machine_s(dir + "/t.txt");
    const Case cases[] = {
        {"usage (no question file)", {"--headless"}, 255, false},
        {"start to the menu, ESC", headless(dir + "/quit.txt", dir, ASSETS + "/sample-mini.txt"), 0,
         false},
        {"menu, ESC, 1 000 questions", headless(dir + "/quit.txt", dir, dir + "/thousand.txt"), 0,
         false},
        {"menu, ESC, 1 000 000 questions", headless(dir + "/quit.txt", dir, dir + "/million.txt"),
         0, false},
        {"60-question game, snapshot and trace", headless(dir + "/game.txt", dir, SIXTY), 0, true},
        {"60-question game, neither", headless_plain(dir + "/game-plain.txt", SIXTY), 0, true},
    };
    for (const Case& c : cases) {
        std::vector<Figures> figures(binaries.size());
        for (int r = 0; r < runs; ++r) {
            for (size_t b = 0; b < binaries.size(); ++b) {
                const Run done = run(binaries[b], c.args, dir);
                if (done.status != c.status) {
                    std::fprintf(stderr, "headless_process: %s: %s ended with %d, not %d\n",
                                 binaries[b].c_str(), c.name, done.status, c.status);
                    return 1;
                }
                figures[b].real_ms.push_back(done.real_s * 1000);
                if (c.rate) figures[b].rate.push_back(game_s / done.real_s);
            }
        }
        if (support::read_file(dir + "/snaps/result.txt").find("( 60)／( 60)") ==
            std::string::npos) {
            std::fprintf(stderr, "headless_process: the game did not end 60 right of 60\n");
            return 1;
        }
        std::printf("headless_process: %s, %d runs each\n", c.name, runs);
        for (size_t b = 0; b < binaries.size(); ++b) {
            std::printf("  %s\n", binaries[b].c_str());
            print("whole process", figures[b].real_ms, "ms", 2);
            if (c.rate) print("machine s per real s", figures[b].rate, "", 0);
        }
    }
    return 0;
}
