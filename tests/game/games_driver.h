// Plays a game in-process on a fresh machine: a small script of key events
// at virtual times and waits on the text screen, run from the host's wake-up.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data_files.h"
#include "graphics.h"
#include "host/runner/runner.h"
#include "keys.h"
#include "pc98/machine.h"
#include "platform.h"
#include "questions.h"
#include "support/player.h"

namespace games_test {

constexpr uint8_t LETTER_KEYS[3] = {pc98::SCAN_Z, pc98::SCAN_X, pc98::SCAN_C};
constexpr uint8_t PAD_KEYS[3] = {pc98::SCAN_KP1, pc98::SCAN_KP2, pc98::SCAN_KP3};

constexpr uint64_t MS = 1'000'000;
constexpr uint64_t START_SECONDS = 1'000'000'000; // a whole second: the clock ticks on ms 0

#ifdef ZOQ_TEST_FIXTURES
inline std::string fixture(const char* name) {
    return std::string(ZOQ_TEST_FIXTURES) + "/games/" + name;
}
#endif

struct BeepChange {
    uint64_t frame;
    bool on;
    uint16_t divisor;
};

struct Driver;
using Predicate = std::function<bool(const Driver&)>;
using Action = std::function<void(Driver&)>;
using runner::Step;

struct Driver : pc98::HostLink {
    pc98::Machine m;
    pc98::PoweredOn powered{m};
    runner::Runner script;
    support::Player player{script};
    std::vector<BeepChange> beeps;
    std::map<std::string, uint64_t> marks; // frame numbers taken by mark()
    std::vector<uint64_t> clear_frames;    // frame of every ESC [ 2 J
    std::string failure;
    bool finished = false; // the game returned of itself

    static pc98::MachineConfig config(uint64_t start_seconds, std::string data_dir) {
        pc98::MachineConfig c;
        c.start_time_ns = start_seconds * 1'000'000'000ull;
        c.data_dirs = {std::move(data_dir)};
        c.data_names = {std::begin(DATA_FILES), std::end(DATA_FILES)};
        return c;
    }

    explicit Driver(uint64_t start_seconds = START_SECONDS, std::string data_dir = "")
        : m(config(start_seconds, std::move(data_dir))) {
        m.host = this;
        m.trace = [this](uint64_t, std::string_view event) {
            if (event == "console ESC[2J") clear_frames.push_back(m.frames);
        };
        // Script done, the game should come back soon: a minute of machine
        // time without it is a hang.
        script.after_steps_ns = 60'000 * MS;
        script.ran_out_message = "the game did not come back after the script";
        script.report = [](const std::string&) {};
        keyboard_setup();
        pc::srand(static_cast<unsigned>(start_seconds & 0xFFFF));
        for (int16_t i = 0; i < MAX_SPRITES; ++i) paint_sprite(i);
    }

    // Sprite i is a solid block of colour i + 1, so the planes under a
    // player's place tell which one was drawn last.
    static void paint_sprite(int16_t i) {
        MaskedSprite& s = sprite_table[i];
        for (int p = 0; p < 4; ++p)
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 8; ++x) s.planes[p][y][x] = ((i + 1) >> p & 1) ? 0xFF : 0x00;
        for (auto& row : s.mask)
            for (auto& b : row) b = 0;
    }

    int sprite_at(int column) const {
        int colour = 0;
        for (int p = 0; p < 4; ++p)
            if (m.gfx.planes[0][p][80 * 300 + column] == 0xFF) colour |= 1 << p;
        return colour - 1;
    }

    // Opens the file the way start-up does, to set the program-wide counts.
    void prepare(const std::string& path, int16_t per_game) {
        pc::FILE* f = pc::fopen(path.c_str(), "r");
        question_total = f ? count_questions(f) : 0;
        if (f) pc::fclose(f);
        questions_per_game = per_game;
    }

    // Runs the game with the script; true when the game returned by itself
    // with the whole script used.
    bool play(void (*game)(const char*), const std::string& path) {
        try {
            script.wake(m); // the first steps before the game starts
            game(path.c_str());
            finished = true;
        } catch (const pc98::SwitchedOff&) {
        }
        pc98::set_wake(m, script.slot, UINT64_MAX);
        m.watch_text = 0;
        failure = script.failure;
        if (finished && !script.done())
            failure = "the game ended before the script: " + script.steps[script.pos].text;
        return finished && failure.empty();
    }

    void wake(pc98::Machine& mm, pc98::WakeSet) override { script.wake(mm); }

    void beeper(pc98::Machine&, uint64_t, bool on, uint16_t divisor) override {
        if (!on && (beeps.empty() || !beeps.back().on)) return; // a divisor set while silent
        beeps.push_back({m.frames, on, divisor});
    }

    // Script building.
    Driver& wait(uint64_t ms) {
        player.wait(ms);
        return *this;
    }
    Driver& down(uint8_t scan) {
        player.down(scan);
        return *this;
    }
    Driver& up(uint8_t scan) {
        player.up(scan);
        return *this;
    }
    Driver& press(uint8_t scan, uint64_t ms = 100) {
        player.press(scan, ms);
        return *this;
    }
    Driver& until(Predicate p, std::string what) {
        player.until([this, p](const pc98::Machine&) { return p(*this); }, std::move(what));
        return *this;
    }
    Driver& until_text(const std::string& text) {
        player.until_text(text);
        return *this;
    }
    Driver& then(Action a, std::string what = "action") {
        player.act([this, a](pc98::Machine&) { a(*this); }, std::move(what));
        return *this;
    }
    Driver& mark(const std::string& name) {
        return then([name](Driver& d) { d.marks[name] = d.m.frames; }, "mark " + name);
    }
    // Within an action: steps that it decides on, before the rest of the script.
    void insert_now(std::vector<Step> more) {
        for (Step& s : more) player.add(std::move(s));
    }

    // The screen.
    std::string row(int r) const { return pc98::console_row_utf8(m.console, r - 1); }
    bool has(const std::string& text) const { return pc98::console_contains(m.console, text); }
    std::string screen() const { return pc98::console_text_utf8(m.console); }

    // The line (1..3) whose choice reads RIGHT, 0 when none does.
    int right_line() const {
        for (int line = 1; line <= 3; ++line)
            if (row(12 + 2 * line).find("RIGHT") != std::string::npos) return line;
        return 0;
    }
    int wrong_line() const { return right_line() == 1 ? 2 : 1; }

    // The seconds the timer bar shows: 10 minus its red squares; -1 when
    // no bar stands.
    int bar_seconds() const {
        if (row(20).find("残り") == std::string::npos) return -1;
        int red = 0;
        for (int i = 0; i < 10; ++i) {
            const pc98::Cell& c = m.console.cells[19][26 + 2 * i];
            if (c.code != 0x81A1) return -1; // ■ not all there yet
            if ((c.attr & 0xE0) == 0x40) ++red;
        }
        return 10 - red;
    }
};

// Question n's clock is running: its panel counts n asked and the bar stands.
inline Predicate question_running(int n) {
    char asked[16];
    std::snprintf(asked, sizeof asked, "／(%3d)", n);
    std::string text = asked;
    return [text](const Driver& d) {
        return d.row(12).find(text) != std::string::npos && d.bar_seconds() >= 0;
    };
}

inline Predicate bar_at(int seconds) {
    return [seconds](const Driver& d) { return d.bar_seconds() == seconds; };
}

// Answers question n when its bar shows `second`: the right line or a
// wrong one, with player 1's letters or player 2's keypad.
enum class Who { player1, player2 };
inline void answer(Driver& d, int n, int second, bool right, Who who = Who::player1) {
    Predicate running = question_running(n);
    d.until(
        [running, second](const Driver& dr) { return running(dr) && dr.bar_seconds() == second; },
        "question " + std::to_string(n) + " at " + std::to_string(second) + " s");
    d.then(
        [right, who](Driver& dr) {
            int line = right ? dr.right_line() : dr.wrong_line();
            const uint8_t* keys = who == Who::player1 ? LETTER_KEYS : PAD_KEYS;
            dr.player.press(keys[line - 1]);
        },
        "answer");
}

} // namespace games_test
