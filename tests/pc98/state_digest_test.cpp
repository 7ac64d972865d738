// The machine's digest: equal for machines in one state, changed by one
// byte anywhere in it, blind to what hosts keep on the machine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc98/machine.h"
#include "pc98/state_digest.h"

namespace {

// Takes the digest of a default-constructed machine as the baseline and holds every other machine
// against it. Each case alters one thing on a machine of its own and must move the digest; the
// host's settings, made last, must leave it at the baseline.
TEST(StateDigest, OneByteAnywhereChangesIt) {
    const uint64_t fresh = pc98::state_digest(pc98::Machine());
    // Without this the inequalities below would prove nothing: a digest that took in, say, the
    // address of a machine's memory would differ every time.
    EXPECT_EQ(pc98::state_digest(pc98::Machine()), fresh);
    struct Case {
        const char* what;
        std::function<void(pc98::Machine&)> change;
    };
    // A change has to leave a value a fresh machine doesn't have. XOR does so whatever was there;
    // a plain assignment such as rand_next = 2 relies on the default being different. First and
    // last bytes catch a digest that stops short.
    const std::vector<Case> cases = {
        {"memory, first byte", [](pc98::Machine& m) { m.memory[0] ^= 1; }},
        {"memory, last byte", [](pc98::Machine& m) { m.memory[pc98::MEMORY_BYTES - 1] ^= 0x80; }},
        {"a plane of page 1", [](pc98::Machine& m) { m.gfx.planes[1][3][0x7FFF] = 1; }},
        {"the palette", [](pc98::Machine& m) { m.gfx.analog_palette[15].b ^= 1; }},
        {"the digital palette", [](pc98::Machine& m) { m.gfx.digital[2] ^= 1; }},
        {"the page shown", [](pc98::Machine& m) { m.gfx.display_page = 1; }},
        {"a console cell", [](pc98::Machine& m) { m.console.cells[24][79].code = 'A'; }},
        {"a cell's attribute", [](pc98::Machine& m) { m.console.cells[0][0].attr ^= 4; }},
        {"the cursor", [](pc98::Machine& m) { m.console.col = 1; }},
        {"the function-key line", [](pc98::Machine& m) { m.console.key_line = false; }},
        {"the type-ahead", [](pc98::Machine& m) { m.kbd.buffer[0] = 0x1C0D, m.kbd.count = 1; }},
        {"the beeper", [](pc98::Machine& m) { m.beeper.divisor = 960; }},
        {"the clock", [](pc98::Machine& m) { m.now += 1; }},
        {"the frame count", [](pc98::Machine& m) { m.frames += 1; }},
        {"rand", [](pc98::Machine& m) { m.rand_next = 2; }},
    };
    for (const Case& c : cases) {
        // New for each case, so that an earlier change can't account for the difference.
        pc98::Machine m;
        c.change(m);
        EXPECT_NE(pc98::state_digest(m), fresh) << c.what;
    }
    // What a host keeps on the machine is its own, not the machine's state.
    pc98::Machine m;
    pc98::set_wake(m, pc98::WAKE_NET, 12345);
    m.watch_text = true;
    // The true below is stored as a number, 1; the keyboard test puts a wake_bit value in the same
    // field.
    m.watch_quiet_sense = true;
    EXPECT_EQ(pc98::state_digest(m), fresh);
}

} // namespace
