// Every program's --help and a finding of zoq-check's and of zoq-import's,
// in Japanese and in English, chosen by the environment and by --lang: the
// Japanese with no English of the catalogue's left in it, the English as it
// always was, and the findings in the same structure, their line numbers
// and prefixes where they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/words/words.h"
#include "run_zoq.h"

namespace fs = std::filesystem;

namespace {

struct Way {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::string> lang; // options before the others
    bool japanese;
};

// LC_ALL over LC_MESSAGES over LANG, and --lang over them all.
const Way WAYS[] = {
    {"LANG=ja", {"LC_ALL=", "LANG=ja_JP.UTF-8"}, {}, true},
    {"LC_MESSAGES=ja", {"LC_ALL=", "LC_MESSAGES=ja_JP.UTF-8", "LANG=C"}, {}, true},
    {"LC_ALL=ja", {"LC_ALL=ja_JP.UTF-8", "LANG=en_US.UTF-8"}, {}, true},
    {"--lang ja", {"LC_ALL=C"}, {"--lang", "ja"}, true},
    {"LC_ALL=C", {"LC_ALL=C", "LANG=ja_JP.UTF-8"}, {}, false},
    {"LANG=en", {"LC_ALL=", "LANG=en_US.UTF-8"}, {}, false},
    {"--lang en", {"LC_ALL=", "LANG=ja_JP.UTF-8"}, {"--lang", "en"}, false},
};

// The catalogue's English, a sentence's worth at a time (between its
// conversions and line ends), where the Japanese says it otherwise.
std::vector<std::string> english_phrases() {
    std::vector<std::string> out;
    for (size_t i = 0; i < host::WORDS_JA_COUNT; ++i) {
        const std::string en = host::WORDS_JA[i].english, ja = host::WORDS_JA[i].japanese;
        std::string piece;
        auto flush = [&] {
            // Three words or more: a name or a key list is no English left.
            if (std::count(piece.begin(), piece.end(), ' ') >= 2 &&
                ja.find(piece) == std::string::npos)
                out.push_back(piece);
            piece.clear();
        };
        for (size_t k = 0; k < en.size(); ++k) {
            if (en[k] == '\n') {
                flush();
            } else if (en[k] == '%' && k + 1 < en.size()) {
                flush();
                while (k < en.size() && en[k] != 's') ++k;
            } else {
                piece += en[k];
            }
        }
        flush();
    }
    return out;
}

void expect_no_english(const std::string& text, const std::string& what) {
    static const std::vector<std::string> phrases = english_phrases();
    ASSERT_GT(phrases.size(), 100u);
    for (const std::string& p : phrases)
        EXPECT_EQ(text.find(p), std::string::npos) << what << ": \"" << p << "\" left in\n" << text;
}

std::string tool(const std::string& name) {
    return (fs::path(ZOQ_CHECK).parent_path() / name).string();
}

fs::path work(const std::string& name) {
    fs::path dir = fs::path(E2E_WORK) / ("words-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(Words, EveryProgramsHelpInJapaneseAndInEnglish) {
    const std::vector<std::string> programs = {
        ZOQ_BINARY,         tool("zoq-check"),  tool("zoq-import"), tool("zoq-png2pc"),
        tool("zoq-pc2png"), tool("zoq-png2ep"), tool("zoq-ep2png")};
    const fs::path dir = work("help");
    for (const std::string& p : programs) {
        SCOPED_TRACE(p);
        const RunResult today = run_binary(p, {"--help"}, dir.string(), {"LC_ALL=C"});
        ASSERT_EQ(today.status, 0) << today.err;
        std::string japanese;
        for (const Way& w : WAYS) {
            SCOPED_TRACE(w.name);
            std::vector<std::string> args = w.lang;
            args.push_back("--help");
            const RunResult r = run_binary(p, args, dir.string(), w.env);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            if (!w.japanese) {
                EXPECT_EQ(r.out, today.out);
                continue;
            }
            EXPECT_NE(r.out.find("使い方"), std::string::npos) << r.out;
            expect_no_english(r.out, p + " --help");
            if (japanese.empty()) japanese = r.out;
            EXPECT_EQ(r.out, japanese) << "every way to Japanese says the same";
        }
    }
}

// A question file with a correct choice out of range and a record a ','
// too many has shifted.
const char QUESTIONS[] = "zoq questions\nA:2,\n@:First question,5,0,one,two,three;\n"
                         "@:Second,1,0,a,b,c,d;\n";
const char CHECKED_TODAY[] =
    "q.txt:3: error: record 1: correct choice 5 is not 1, 2 or 3: no answer can be right\n"
    "q.txt:4: error: record 2 is shifted: it has 7 fields where the game reads 6; the game reads "
    "the question \"Second\", the choices \"a\", \"b\" and \"cd\", and correct choice 1; write a "
    "',' inside a text as \"，\" or reword it\n"
    "q.txt: 2 question(s), 2 error(s), 0 warning(s)\n";
const char SHEET[] = "question,choice 1,choice 2,choice 3,correct\nWhat?,a,b,c,7\nOk,a,b,c,1\n";
const char IMPORTED_TODAY[] = "s.csv:1: note: taken as the header row\n"
                              "s.csv:2: error: correct choice '7': it must be 1, 2 or 3\n";

// The prefixes ("q.txt:3: ") of each line, as a script that parses them sees.
std::vector<std::string> prefixes(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        const std::string line = text.substr(from, end - from);
        const size_t colon = line.find(": ");
        out.push_back(line.substr(0, colon));
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

TEST(Words, FindingsKeepTheirStructureInJapaneseAndAreTodaysInEnglish) {
    const fs::path dir = work("findings");
    write_text((dir / "q.txt").string(), QUESTIONS);
    write_text((dir / "s.csv").string(), SHEET);
    struct Tool {
        std::string binary;
        std::vector<std::string> args;
        int status;
        bool on_stderr;
        const char* today;
        const char* japanese_word; // of the catalogue's, in the first finding
    } tools[] = {
        {tool("zoq-check"), {"q.txt"}, 1, false, CHECKED_TODAY, "正解番号 5"},
        {tool("zoq-import"), {"s.csv", "-o", "out.txt"}, 1, true, IMPORTED_TODAY, "正解番号 '7'"},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.binary);
        for (const Way& w : WAYS) {
            SCOPED_TRACE(w.name);
            std::vector<std::string> args = w.lang;
            args.insert(args.end(), t.args.begin(), t.args.end());
            const RunResult r = run_binary(t.binary, args, dir.string(), w.env);
            EXPECT_EQ(r.status, t.status) << r.err;
            const std::string& said = t.on_stderr ? r.err : r.out;
            if (!w.japanese) {
                EXPECT_EQ(said, t.today);
                continue;
            }
            EXPECT_EQ(prefixes(said), prefixes(t.today)) << said;
            EXPECT_NE(said.find(t.japanese_word), std::string::npos) << said;
            EXPECT_NE(said.find(": エラー: "), std::string::npos) << said;
            expect_no_english(said, t.binary);
        }
    }
}

// The settings file's lang = chooses as --lang does, for its own messages
// too; --lang wins over it.
TEST(Words, TheSettingsFilesLangChoosesTheWordsUnlessTheCommandLineDoes) {
    const fs::path dir = work("settings");
    struct Case {
        const char* lang;
        std::vector<std::string> env, options;
        const char* says;
    } cases[] = {
        {"en", {"LC_ALL=", "LANG=ja_JP.UTF-8"}, {}, "zoq: zoq.conf:1: unknown setting 'bogus'\n"},
        {"ja", {"LC_ALL=C"}, {}, "zoq: zoq.conf:1: 知らない設定 'bogus'\n"},
        {"ja", {"LC_ALL=C"}, {"--lang", "en"}, "zoq: zoq.conf:1: unknown setting 'bogus'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + (c.options.empty() ? "" : "--lang en"));
        write_text((dir / "zoq.conf").string(), "bogus = 1\nlang = " + std::string(c.lang) + "\n");
        std::vector<std::string> args = c.options;
        for (const char* a : {"--headless", "--config", "zoq.conf", "missing.txt"})
            args.push_back(a);
        const RunResult r = run_binary(ZOQ_BINARY, args, dir.string(), c.env);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.says) << r.err;
    }
}

} // namespace
