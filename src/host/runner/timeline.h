// Every key change the machine gets, from whatever source (a device, a
// script, a replayed record, a peer), through one object: each goes to the
// machine at its machine time, and to the record.
#pragma once
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "host/runner/record.h"
#include "pc98/machine.h"

namespace runner {

class KeyTimeline {
  public:
    // Each change the machine sees goes into it, unless its source is a
    // record being replayed (which the record holds already).
    Recorder* recorder = nullptr;
    // The machine's wake-up slot for changes set to come later.
    pc98::WakeSlot slot = 2;
    // When set, this side's changes (key) go to it instead of the machine:
    // a network game sends them to its lockstep, and adds the merged
    // timeline's back (add) at their machine times.
    std::function<void(pc98::Machine&, bool down, uint8_t scan)> relay;
    // When set, each change the machine gets, as a trace's event.
    std::function<void(const pc98::Machine&, std::string_view event)> note;

    // A key of this side goes down or up now.
    void key(pc98::Machine& m, bool down, uint8_t scan, bool recorded = true);
    // Every key the machine holds comes up now; with a relay, every key of
    // this side's goes up through it (the other side's are not ours to let go).
    void release_all(pc98::Machine& m);
    // A change at machine time `at`, appended while the machine runs: due
    // now (or past) it goes at once, else at the slot's wake-up, after the
    // changes set for the same time before it.
    void add(pc98::Machine& m, uint64_t at, bool down, uint8_t scan);
    // The changes whose time has come; call it when the slot's wake-up came.
    void wake(pc98::Machine& m);
    size_t waiting() const { return pending_.size(); }

  private:
    struct Change {
        uint64_t at;
        bool down;
        uint8_t scan;
    };
    std::deque<Change> pending_; // by time
    std::bitset<256> relayed_;   // this side's keys down, sent to the relay
    void give(pc98::Machine& m, bool down, uint8_t scan, bool recorded);
    void arm(pc98::Machine& m);
};

} // namespace runner
