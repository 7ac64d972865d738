/*
 * Brings key changes to the machine, with a trace note and a record entry for each change that
 * passes through give. A change enters by key, which hands it to the relay if there is one, or by
 * add, which queues it by time unless it is due. The host must call wake at the slot's wake-up to
 * empty the queue.
 */
#include "host/runner/timeline.h"

#include <algorithm>
#include <string>

#include "host/runner/script.h"

namespace runner {

void KeyTimeline::key(pc98::Machine& m, bool down, uint8_t scan, bool recorded) {
    if (relay) {
        // Remembered so that release_all can let go of these keys through the relay.
        relayed_[scan] = down;
        relay(m, down, scan);
    } else
        give(m, down, scan, recorded);
}

void KeyTimeline::give(pc98::Machine& m, bool down, uint8_t scan, bool recorded) {
    if (note) note(m, (down ? "key down " : "key up ") + key_label(scan));
    if (recorder && recorded) recorder->key(m, down, scan);
    if (down)
        pc98::key_down(m, scan);
    else
        pc98::key_up(m, scan);
}

void KeyTimeline::release_all(pc98::Machine& m) {
    if (relay) {
        for (int scan = 0; scan < 256; ++scan)
            if (relayed_[scan]) key(m, false, static_cast<uint8_t>(scan));
        return;
    }
    if (recorder) recorder->release_all(m);
    pc98::release_all_keys(m);
}

void KeyTimeline::add(pc98::Machine& m, uint64_t at, bool down, uint8_t scan) {
    // A change that is due still queues behind waiting ones, or it would overtake them.
    if (at <= m.now && pending_.empty()) {
        give(m, down, scan, true);
        return;
    }
    const auto later = std::upper_bound(pending_.begin(), pending_.end(), at,
                                        [](uint64_t t, const Change& c) { return t < c.at; });
    pending_.insert(later, Change{at, down, scan});
    arm(m);
}

void KeyTimeline::wake(pc98::Machine& m) {
    while (!pending_.empty() && pending_.front().at <= m.now) {
        const Change c = pending_.front();
        pending_.pop_front();
        give(m, c.down, c.scan, true);
    }
    arm(m);
}

void KeyTimeline::arm(pc98::Machine& m) {
    // UINT64_MAX stands for no wake-up; an overdue change is set for now, not the past.
    pc98::set_wake(m, slot, pending_.empty() ? UINT64_MAX : std::max(pending_.front().at, m.now));
}

} // namespace runner
