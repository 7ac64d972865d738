// A player at the machine's keyboard: keys pressed over machine time through
// the script runner, as the headless script's down, up, press and wait do,
// with looks at the screen between. Steps added while the program runs (by
// an act or a turn) go before the rest of the script, so an act can answer
// what it sees. The game tests, the benchmarks and the fuzz targets play the
// program through it.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "host/runner/runner.h"

namespace support {

class Player {
  public:
    explicit Player(runner::Runner& r) : runner_(r) {}
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    Player& wait(uint64_t ms);
    Player& down(uint8_t scan);
    Player& up(uint8_t scan);
    // Down, held for hold_ms, up.
    Player& press(uint8_t scan, uint64_t hold_ms = runner::DEFAULT_PRESS_MS);
    Player& until_text(std::string text, uint64_t timeout_ms = runner::DEFAULT_UNTIL_TIMEOUT_MS);
    Player& until(std::function<bool(const pc98::Machine&)> test, std::string what,
                  uint64_t timeout_ms = runner::DEFAULT_UNTIL_TIMEOUT_MS);
    Player& settle();
    // Calls act when the run reaches it; the steps it adds come next.
    Player& act(std::function<void(pc98::Machine&)> act, std::string what = "action");
    // Turn after turn from here on: each looks at the machine and adds the
    // steps to play before the next turn; one that adds none is the last.
    Player& turns(std::function<void(const pc98::Machine&)> turn);
    // A step at the end of the script, named by its place when it has no
    // name; within an act, after the steps the act added before it.
    Player& add(runner::Step s);

  private:
    using Turn = std::function<void(const pc98::Machine&)>;
    Player& next_turn(const Turn* turn);

    runner::Runner& runner_;
    std::list<Turn> turns_;                       // where each turns() chain's function stays
    std::vector<runner::Step>* acting_ = nullptr; // the running act's steps
    std::vector<runner::Step> spare_;             // an empty one, with room
};

} // namespace support
