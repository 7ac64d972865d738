// A one-player game's record played again on the author's own question
// file, unpaced, and what its screens showed read back: each question's
// outcome and the machine time it took, the results' score, rate and rating.
// The studio's results view trusts nothing else a sent result holds.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "host/runner/record.h"
#include "host/runner/runner.h"
#include "host/session/session.h"
#include "host/setup/options.h"
#include "pc98/console.h"
#include "pc98/host_file.h"

namespace {

// A record longer than a whole game of 200 questions takes is no result.
constexpr size_t RECORD_MAX_BYTES = 1u << 20;

struct Question {
    std::string text;       // its first row on the screen
    std::string outcome;    // right, wrong, timeout; empty while unanswered
    uint64_t shown_ns = 0;  // its status panel first on the screen
    uint64_t judged_ns = 0; // its outcome's message first on the screen
};

struct Seen {
    std::vector<Question> questions;
    bool results = false, two_players = false;
    std::string score, rate, correct, rating, clock;
    uint64_t results_ns = 0;
};

bool has(const std::string& row, const char* text) {
    return row.find(text) != std::string::npos;
}

// The numbers in parentheses on a row, in order ("(  3)／(  5)").
std::vector<int> numbers(const std::string& row) {
    std::vector<int> out;
    for (size_t at = row.find('('); at != std::string::npos; at = row.find('(', at + 1)) {
        size_t i = at + 1;
        while (i < row.size() && row[i] == ' ') ++i;
        size_t digits = i;
        int n = 0;
        while (i < row.size() && row[i] >= '0' && row[i] <= '9' && i - digits < 6)
            n = n * 10 + (row[i++] - '0');
        if (i > digits && i < row.size() && row[i] == ')') out.push_back(n);
    }
    return out;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Both editions' words for what a screen shows.
const char* const RIGHT[] = {"正解だす！", "Right-o!"};
const char* const WRONG[] = {"不正解だす！", "Wrong-o!"};
const char* const TIMEOUT[] = {"時間切れだ！", "Time's up!"};
const char* const RESULTS[] = {"～ 結果 ～", "~ Result ~"};
// The second player's panel beside a question.
const char* const TWO_PLAYERS[] = {"ﾛ ２プレイヤ－ ﾛ", "Player 2"};

bool any(const std::string& row, const char* const (&words)[2]) {
    return has(row, words[0]) || has(row, words[1]);
}

struct ReplayLink final : runner::RunnerLink {
    Seen seen;
    uint64_t changes = UINT64_MAX;
    int asked = 0;

    void frame(pc98::Machine& m) override { look(m); }

    // The screen as it stands, at each frame and once more at the end (a
    // record sent from the results ends within a frame of them).
    void look(const pc98::Machine& m) {
        if (m.console.changes == changes || seen.results) return;
        changes = m.console.changes;
        auto row = [&](int r) { return pc98::console_row_utf8(m.console, r - 1); };
        if (any(row(11), RESULTS)) {
            seen.results = true;
            seen.results_ns = m.now;
            const std::vector<int> correct = numbers(row(15));
            if (correct.size() == 2) seen.correct = std::to_string(correct[0]);
            const std::vector<int> score = numbers(row(17));
            if (score.size() == 1) seen.score = std::to_string(score[0]);
            const std::vector<int> rate = numbers(row(19));
            if (rate.size() == 1) seen.rate = std::to_string(rate[0]);
            std::string rating = trimmed(row(7));
            for (const char* label : {"総評 :", "Rating:"})
                if (rating.rfind(label, 0) == 0)
                    rating = trimmed(rating.substr(std::strlen(label)));
            seen.rating = rating;
            seen.clock = trimmed(row(23));
            return;
        }
        const std::vector<int> panel = numbers(row(12));
        if (panel.size() == 2 && any(row(11), TWO_PLAYERS)) seen.two_players = true;
        if (panel.size() == 2 && panel[1] != asked) {
            asked = panel[1];
            seen.questions.push_back({trimmed(row(7)), "", m.now, 0});
        }
        if (seen.questions.empty() || !seen.questions.back().outcome.empty()) return;
        Question& q = seen.questions.back();
        if (q.text.empty()) q.text = trimmed(row(7));
        const std::string message = row(22);
        // "不正解だす！" holds "正解だす！": the miss is looked for first.
        const char* outcome = any(message, TIMEOUT) ? "timeout"
                              : any(message, WRONG) ? "wrong"
                              : any(message, RIGHT) ? "right"
                                                    : nullptr;
        if (outcome) {
            q.outcome = outcome;
            q.judged_ns = m.now;
        }
    }
};

void json_string(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

std::string replayed;

} // namespace

extern "C" {

// Plays the record at `record_path` on the question file `path` (in the
// current folder, the data and font in /data) and gives what its screens
// showed as JSON: {"fault", "status", "results", "two_players", "score",
// "rate", "correct", "rating", "clock", "ms", "questions": [{"text",
// "outcome", "ms"}]}; "fault" alone when it is no record of a game.
EMSCRIPTEN_KEEPALIVE const char* zoq_replay(const char* path, const char* record_path) {
    replayed = "{";
    auto fault = [](const std::string& why) {
        replayed = "{\"fault\":";
        json_string(replayed, why);
        replayed += "}";
        return replayed.c_str();
    };
    std::string record, why;
    if (!pc98::read_regular_file(record_path, RECORD_MAX_BYTES, record, &why))
        return fault("cannot read the record: " + why);
    if (auto e = runner::record_fault(record))
        return fault("line " + std::to_string(e->line) + ": " + e->message);
    std::vector<std::string> args = {"zoq",    "--headless",     "--data-dir", "/data",
                                     "--font", "/data/font.zqf", "--",         path};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    host::Options o;
    if (host::parse_options(static_cast<int>(argv.size()), argv.data(), o) !=
        host::ParseResult::run)
        return fault("bad options");
    ReplayLink link;
    link.runner.report = [](const std::string&) {};
    if (link.runner.script.load(record)) return fault("no script");
    host::take_record_start(link.runner.script, o, false);
    int status = 0;
    try {
        pc98::Machine m(host::machine_config(o));
        link.runner.start(m);
        status = host::run_session(m, o, link, false);
        link.look(m);
    } catch (const std::exception& e) {
        return fault(e.what());
    }
    const Seen& s = link.seen;
    std::string& out = replayed;
    out += "\"status\":" + std::to_string(status);
    out += std::string(",\"results\":") + (s.results ? "true" : "false");
    out += std::string(",\"two_players\":") + (s.two_players ? "true" : "false");
    for (const auto& [name, value] : {std::pair{"score", &s.score},
                                      {"rate", &s.rate},
                                      {"correct", &s.correct},
                                      {"rating", &s.rating},
                                      {"clock", &s.clock},
                                      {"lang", &o.language}}) {
        out += std::string(",\"") + name + "\":";
        json_string(out, *value);
    }
    out += ",\"clock_seconds\":" + std::to_string(o.clock);
    uint64_t used = 0;
    out += ",\"questions\":[";
    for (size_t i = 0; i < s.questions.size(); ++i) {
        const Question& q = s.questions[i];
        const uint64_t ms = q.judged_ns > q.shown_ns ? (q.judged_ns - q.shown_ns) / 1'000'000 : 0;
        used += ms;
        out += i ? ",{\"text\":" : "{\"text\":";
        json_string(out, q.text);
        out += ",\"outcome\":";
        json_string(out, q.outcome);
        out += ",\"ms\":" + std::to_string(ms) + "}";
    }
    out += "],\"ms\":" + std::to_string(used) + "}";
    return out.c_str();
}

} // extern "C"
