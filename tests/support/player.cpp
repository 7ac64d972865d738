#include "support/player.h"

#include <utility>

namespace support {

Player& Player::wait(uint64_t ms) {
    return add(runner::wait_step(ms));
}

Player& Player::down(uint8_t scan) {
    return add(runner::key_step(runner::StepKind::down, scan));
}

Player& Player::up(uint8_t scan) {
    return add(runner::key_step(runner::StepKind::up, scan));
}

Player& Player::press(uint8_t scan, uint64_t hold_ms) {
    return down(scan).wait(hold_ms).up(scan);
}

Player& Player::until_text(std::string text, uint64_t timeout_ms) {
    return add(runner::until_text(std::move(text), timeout_ms));
}

Player& Player::until(std::function<bool(const pc98::Machine&)> test, std::string what,
                      uint64_t timeout_ms) {
    return add(runner::until_test(std::move(test), std::move(what), timeout_ms));
}

Player& Player::settle() {
    return add(runner::settle_step());
}

Player& Player::act(std::function<void(pc98::Machine&)> act, std::string what) {
    auto run = [this, act = std::move(act)](pc98::Machine& m) {
        // The room of the acts before: a fuzz run plays hundreds of acts.
        std::vector<runner::Step> added = std::move(spare_);
        struct Restore {
            std::vector<runner::Step>*& acting;
            std::vector<runner::Step>* outer;
            ~Restore() { acting = outer; } // also when the act switches the machine off
        } restore{acting_, std::exchange(acting_, &added)};
        act(m);
        runner_.insert_next(std::move(added));
        spare_ = std::move(added);
    };
    return add(runner::act_step(std::move(run), std::move(what)));
}

Player& Player::turns(std::function<void(const pc98::Machine&)> turn) {
    return next_turn(&turns_.emplace_back(std::move(turn)));
}

// Each turn's act holds the turn by its place, small enough for the act's
// function to carry without an allocation.
Player& Player::next_turn(const Turn* turn) {
    return act(
        [this, turn](pc98::Machine& m) {
            const size_t before = acting_->size();
            (*turn)(m);
            if (acting_->size() != before) next_turn(turn);
        },
        "turn");
}

Player& Player::add(runner::Step s) {
    if (acting_) {
        acting_->push_back(std::move(s));
        return *this;
    }
    if (s.text.empty()) s.text = "step " + std::to_string(runner_.steps.size());
    runner_.steps.push_back(std::move(s));
    return *this;
}

} // namespace support
