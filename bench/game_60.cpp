// The real time of a headless one-player game of 60 questions, each
// answered right as soon as its clock runs (or when its bar shows SECOND),
// on the bundled pictures and sprites: what one long scripted game costs a
// test run.
//
//   bench_game_60 [RUNS [SECOND]]   (under callgrind: bench_game_60 1 9)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/game/games_driver.h"
#include "game1p.h"

using namespace games_test;

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::stoi(argv[1]) : 5;
    if (runs < 1) runs = 1;
    const int second = argc > 2 ? std::stoi(argv[2]) : 0;
    const std::string questions = ZOQ_SOURCE_DIR "/tests/fixtures/games/sixty.txt";
    std::vector<double> real_s;
    double virtual_s = 0;
    for (int run = 0; run < runs; ++run) {
        Driver d(START_SECONDS, ZOQ_SOURCE_DIR "/assets");
        load_sprite_sheet("zoq.ep");
        graphics_init();
        d.prepare(questions, 60);
        for (int n = 1; n <= 60; ++n) answer(d, n, second, true);
        d.until_text("～ 結果 ～").press(pc98::SCAN_RETURN);
        auto t0 = std::chrono::steady_clock::now();
        bool ok = d.play(run_one_player_game, questions);
        real_s.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        virtual_s = static_cast<double>(d.m.now) / 1e9;
        if (!ok || !d.has("正解／問題数 ( 60)／( 60)")) {
            std::fprintf(stderr, "game_60: the game did not run to its results: %s\n",
                         d.failure.c_str());
            return 1;
        }
    }
    std::sort(real_s.begin(), real_s.end());
    double median = real_s[real_s.size() / 2];
    std::printf("game_60: 60 questions answered at %d s, %.1f virtual s; real %.4f s median, %.4f "
                "s best of %d: "
                "%.0f virtual s per real s (median)\n",
                second, virtual_s, median, real_s.front(), runs, virtual_s / median);
    return 0;
}
