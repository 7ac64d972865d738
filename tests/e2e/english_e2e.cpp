// The English edition through the real binary: both games to every end with
// --lang en, a snapshot at every step, and no Japanese on any of them. The
// trace names each translation the first time it is printed; over the whole
// walk every entry of the catalogue must have been needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pc98/catalogue.h"
#include "pc98/sjis.h"
#include "run_zoq.h"

namespace fs = std::filesystem;

namespace {

const std::string FIVE = std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/games/five.txt";
const std::string MENU = "until End Program\nwait 100\n";

// Kana, kanji, CJK punctuation and the full-width and half-width forms:
// what an English screen must not show.
bool japanese(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

std::string first_japanese(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        size_t at = i;
        if (japanese(pc98::next_utf8(utf8, i))) return utf8.substr(at, i - at);
    }
    return "";
}

// The trace's spelling of a format: escapes and line feeds written out.
std::string spelled(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\x1b' ? "\\e" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

// One game to one of its ends. A move per question: R right, W wrong, T let
// the clock run out, E escape; in the two-player game 1 or 2 first says who.
struct End {
    const char* name;
    int players, per_game;
    std::vector<std::string> moves;
    const char* last_row; // what the end shows, found within one row
};

const End ENDS[] = {
    {"all_right", 1, 1, {"R"}, "Rating: Whoa (O_O; Terrifying smarts."},
    {"three_of_four", 1, 4, {"R", "R", "W", "R"}, "Whoa (O_O) This far on THESE questions!"},
    {"one_of_two", 1, 2, {"W", "R"}, "Pretty good going, y'know (^^)"},
    {"one_of_four", 1, 4, {"W", "R", "T", "W"}, "So-so, I'd call it (-_-)"},
    {"none", 1, 1, {"T"}, "Sorry (^^; Maybe my Qs were too obscure (^^;;"},
    {"game_over", 1, 4, {"W", "T", "W", "W"}, "G a m e !  O v e r !"},
    {"one_player_escape", 1, 2, {"R", "E"}, "[ 1 Player Game  ]"},
    {"player1_scores", 2, 1, {"1R"}, "Rating: Player 1 wiiins! (^-^)/~~~"},
    {"player2_scores", 2, 2, {"2R", "1W"}, "Victory to Player 2! \\(^O^)/"},
    {"even_scores", 2, 1, {"T"}, "It's a draw, huh☆ (^_^)/\\(^-^)"},
    {"player2_out", 2, 4, {"2W", "2W", "2W", "2W"}, "Player 1 wiiins!"},
    {"player1_out", 2, 4, {"1W", "1W", "1W", "1W"}, "Victory to Player 2!"},
    {"both_out", 2, 4, {"T", "T", "T", "T"}, "It's a draw, huh☆"},
    {"two_player_escape", 2, 1, {"E"}, "[ 2 Player Game  ]"},
};

struct Walk {
    std::string dir;
    std::set<std::string> translated; // from every run's trace
    std::vector<std::string> faults;

    Walk() {
        dir = (fs::path(E2E_WORK) / "english").string();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    RunResult run(const std::string& name, const std::string& script, const std::string& file,
                  const std::string& clock = "10") {
        std::string base = dir + "/" + name;
        write_text(base + ".script", script);
        RunResult r =
            run_zoq({"--headless", "--lang", "en", "--clock", clock, "--script", base + ".script",
                     "--snapshots", base, "--trace", base + ".trace", "--start-time", "1000000",
                     "--data-dir", std::string(ZOQ_SOURCE_DIR) + "/assets", file},
                    dir);
        for (const std::string& line : split_lines(read_text(base + ".trace"))) {
            size_t at = line.find(" translate ");
            if (at != std::string::npos) translated.insert(line.substr(at + 11));
        }
        screen("terminal copy of " + name, r.out);
        if (fs::is_directory(base))
            for (const auto& f : fs::directory_iterator(base))
                if (f.path().extension() == ".txt") screen(f.path().string(), read_text(f.path()));
        return r;
    }
    void screen(const std::string& what, const std::string& text) {
        std::string j = first_japanese(text);
        if (!j.empty()) faults.push_back(what + " shows '" + j + "':\n" + text);
    }
    std::vector<std::string> rows(const std::string& name, const std::string& snap) const {
        return split_lines(read_text(dir + "/" + name + "/" + snap + ".txt"));
    }
};

std::string menu_to(const End& e) {
    std::string s = MENU + "snap menu\n";
    // Down to the count line, down from five to the game's count, back up.
    s += "press DOWN\nwait 50\npress DOWN\nwait 50\n";
    for (int n = 5; n > e.per_game; --n) s += "press LEFT\nwait 50\n";
    s += "press UP\nwait 50\npress UP\nwait 50\n";
    if (e.players == 2) s += "press DOWN\nwait 50\n";
    return s + "press RETURN\n";
}

// Question N on the screen, its clock running.
std::string question(int n) {
    char s[64];
    std::snprintf(s, sizeof s, "until )/(%3d)\nuntil Time\n", n);
    return s;
}

TEST(English, BothGamesToEveryEndWithNoJapaneseLeft) {
    Walk w;
    const char* letters[] = {"Z", "X", "C"};
    const char* pads[] = {"KP1", "KP2", "KP3"};
    for (const End& e : ENDS) {
        SCOPED_TRACE(e.name);
        // The draw and the shuffle do not depend on the answers: a first run
        // answers anything and reads where the right choice stands.
        std::string look = menu_to(e);
        for (int n = 1; n <= e.per_game; ++n)
            look += question(n) + "snap look" + std::to_string(n) + "\npress Z\nwait 1500\n";
        RunResult r = w.run(std::string(e.name) + ".look", look, FIVE);
        std::vector<int> right;
        for (int n = 1; n <= e.per_game; ++n) {
            std::vector<std::string> rows =
                w.rows(std::string(e.name) + ".look", "look" + std::to_string(n));
            int line = 0;
            for (int l = 1; l <= 3; ++l)
                if (rows.size() > size_t(11 + 2 * l) &&
                    rows[11 + 2 * l].find("RIGHT") != std::string::npos)
                    line = l;
            ASSERT_NE(line, 0) << "question " << n << " not seen\n" << r.err;
            right.push_back(line);
        }

        std::string s = menu_to(e);
        for (size_t q = 0; q < e.moves.size(); ++q) {
            const std::string& m = e.moves[q];
            std::string tag = std::to_string(q + 1);
            s += question(static_cast<int>(q) + 1) + "wait 200\nsnap question" + tag + "\n";
            char how = m.back();
            bool pad = m[0] == '2';
            int line = how == 'R' ? right[q] : right[q] % 3 + 1;
            if (how == 'E') {
                s += "press ESC\n";
                continue;
            }
            if (how != 'T') s += std::string("press ") + (pad ? pads : letters)[line - 1] + "\n";
            s += std::string("until ") +
                 (how == 'R'   ? "Right-o! Ngaaah!"
                  : how == 'W' ? "Wrong-o! Zongaaah!"
                               : "Time's up! Abobaaah!") +
                 "\nwait 100\nsnap judged" + tag + "\n";
        }
        s += std::string("until ") + e.last_row + "\nwait 300\nsnap end\n";
        bool back_at_menu = e.moves.back() == "E";
        if (!back_at_menu) s += "press RETURN\n" + MENU + "snap menu_again\n";
        s += "press ESC\nwait 2000\n";
        r = w.run(e.name, s, FIVE);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("<Doropeta{Nurarin} Ver1.00 >"), std::string::npos) << r.out;

        // Text printed over other text covers it: the marker the label, the
        // game-over line the miss before it.
        for (size_t q = 0; q < e.moves.size(); ++q) {
            if (e.moves[q].back() != 'R' && e.moves[q].back() != 'W') continue;
            for (const std::string& row : w.rows(e.name, "judged" + std::to_string(q + 1)))
                if (row.find("<A>") != std::string::npos) {
                    EXPECT_EQ(row.substr(0, 26), std::string(20, ' ') + " <A>  ") << row;
                }
        }
        if (std::string(e.name) == "game_over") {
            EXPECT_EQ(w.rows(e.name, "end").at(21), std::string(20, ' ') + e.last_row);
        }
    }

    // A longer clock and none each name themselves on the results.
    for (const char* clock : {"20", "off"}) {
        std::string s = "until End Program\nsettle\npress RETURN\n";
        for (int n = 1; n <= 5; ++n)
            s += "until )/(" + std::string(n < 10 ? "  " : " ") + std::to_string(n) +
                 ")\nsettle\npress Z\nwait 1500\n";
        s += "until ~ Result ~\nsettle\nsnap end\npress RETURN\nuntil End Program\nsettle\n"
             "press ESC\nwait 2000\n";
        RunResult r = w.run(std::string("clock-") + clock, s, FIVE, clock);
        EXPECT_EQ(r.status, 0) << clock << ": " << r.err;
    }

    RunResult usage = w.run("usage", "wait 1000\n", "");
    EXPECT_EQ(usage.status, 255);
    EXPECT_EQ(usage.out, "<Doropeta{Nurarin} Ver1.00>\n : ZOQ [question file]\n");

    for (const std::string& f : w.faults) ADD_FAILURE() << f;

    // Three lives allow three misses, so a finished game's rate is never
    // below one right in four: the 1-24 band's line shows only in the
    // rating's own test.
    const std::string unreachable = " ちょっとまずいんじゃない？(-_-; ";
    const pc98::Catalogue* en = pc98::find_catalogue("en");
    ASSERT_NE(en, nullptr);
    for (size_t i = 0; i < en->count; ++i) {
        std::string original = en->entries[i].original;
        if (original == unreachable) continue;
        // A run that ends in the usage message writes no trace: its lines
        // are seen on the terminal instead.
        if (usage.out.find(en->entries[i].translation) != std::string::npos) continue;
        EXPECT_TRUE(w.translated.count(spelled(original)))
            << "the walk never printed \"" << spelled(original) << "\"";
    }
}

} // namespace
