// The state digest: runs of one record agree on it at every second of
// machine time, and any one byte of the machine's state changes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/runner/runner.h"
#include "host/session/session.h"
#include "pc98/catalogue.h"
#include "pc98/digest.h"
#include "pc98/machine.h"
#include "support/temp.h"

namespace {

constexpr uint64_t NS_PER_S = 1'000'000'000;
// The runner keeps its wake-ups in its slot, the digests theirs here.
constexpr pc98::WakeSlot DIGEST_SLOT = 1;
const std::string SOURCE = ZOQ_SOURCE_DIR;

// The digest at each whole second of machine time, on a wake-up of its own.
struct EverySecond : runner::RunnerLink {
    std::vector<uint64_t> digests;
    void start(pc98::Machine& m) {
        runner.start(m);
        pc98::set_wake(m, DIGEST_SLOT, NS_PER_S);
    }
    void wake(pc98::Machine& m, pc98::WakeSet due) override {
        if (due & pc98::wake_bit(DIGEST_SLOT)) {
            digests.push_back(pc98::state_digest(m));
            pc98::set_wake(m, DIGEST_SLOT, (digests.size() + 1) * NS_PER_S);
        }
        if (due & pc98::wake_bit(runner.slot)) runner.wake(m);
    }
};

host::Options options() {
    host::Options o;
    o.program_args = {SOURCE + "/tests/fixtures/games/five.txt"};
    o.start_time = 1'000'000;
    o.data_dir = SOURCE + "/assets";
    return o;
}

std::vector<uint64_t> play(const std::string& record) {
    const host::Options o = options();
    pc98::Machine m(host::machine_config(o));
    EverySecond link;
    link.runner.report = [](const std::string&) {};
    EXPECT_FALSE(link.runner.script.load(record));
    link.start(m);
    host::run_session(m, o, link, false);
    return link.digests;
}

// 1p-mixed as --record wrote it: a whole game and back to the menu.
std::string record() {
    return support::read_file(SOURCE + "/tests/golden/expected/record/record.txt");
}

TEST(Digest, RunsOfOneRecordAgreeAtEverySecond) {
    const std::vector<uint64_t> first = play(record()), second = play(record());
    ASSERT_GE(first.size(), 15u); // the game and the menu after it
    EXPECT_EQ(first, second);
    // Each second differs from the one before: the clock alone moves it.
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_NE(first[i], first[i - 1]) << "second " << i + 1;
    // X for Z on the first question (a miss, at 0.8 s): another game from
    // the first second on.
    std::string missed = record();
    const size_t at = missed.find("down Z\n");
    ASSERT_NE(at, std::string::npos);
    missed.replace(at, 6, "down X");
    const std::vector<uint64_t> other = play(missed);
    ASSERT_FALSE(other.empty());
    EXPECT_NE(other[0], first[0]);
}

// A machine mid-game: the question file open, the text screen and both
// pages drawn, a note sounding or just sounded.
struct MidGame : runner::RunnerLink {
    std::function<void(pc98::Machine&)> at_question;
    void frame(pc98::Machine& m) override {
        if (at_question && m.dos.handles[pc98::DOS_FIRST_HANDLE] && m.now > 3 * NS_PER_S) {
            auto look = std::move(at_question);
            at_question = nullptr;
            look(m);
        }
    }
};

TEST(Digest, AnyOneByteOfStateChangesIt) {
    const host::Options o = options();
    pc98::Machine m(host::machine_config(o));
    MidGame link;
    link.runner.report = [](const std::string&) {};
    ASSERT_FALSE(link.runner.script.load(record()));
    int checked = 0;
    link.at_question = [&](pc98::Machine& mm) {
        ASSERT_TRUE(pc98::set_language(mm, "ja"));
        const uint64_t base = pc98::state_digest(mm);
        ASSERT_EQ(pc98::state_digest(mm), base);
        // Each byte changed, the digest taken, the byte put back.
        auto each = [&](const char* what, uint8_t* bytes, size_t n, size_t stride) {
            for (size_t i = 0; i < n; i += stride) {
                for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
                    bytes[i] ^= flip;
                    EXPECT_NE(pc98::state_digest(mm), base) << what << " byte " << i;
                    bytes[i] ^= flip;
                    ++checked;
                }
            }
            // And the last byte of each.
            bytes[n - 1] ^= 0x40;
            EXPECT_NE(pc98::state_digest(mm), base) << what << " last byte";
            bytes[n - 1] ^= 0x40;
        };
        auto field = [&](const char* what, auto& v) {
            each(what, reinterpret_cast<uint8_t*>(&v), sizeof v, 1);
        };
        // The large arrays sampled at a stride that meets every offset in
        // a word and every lane; the fields whole.
        each("memory", mm.memory.get(), pc98::MEMORY_BYTES, 1021);
        each("planes", &mm.gfx.planes[0][0][0], sizeof mm.gfx.planes, 257);
        each("analog palette", &mm.gfx.analog_palette[0].r, sizeof mm.gfx.analog_palette, 1);
        field("digital palette", mm.gfx.digital);
        field("access page", mm.gfx.access_page);
        field("display page", mm.gfx.display_page);
        field("area mode", mm.gfx.area_mode);
        field("palette index", mm.gfx.palette_index);
        field("charger mode", mm.gfx.grcg_mode);
        field("charger tiles", mm.gfx.grcg_tile);
        field("charger tile next", mm.gfx.grcg_tile_next);
        for (int r : {0, 6, 24})
            for (int c : {0, 10, 79}) {
                field("cell code", mm.console.cells[r][c].code);
                field("cell attribute", mm.console.cells[r][c].attr);
            }
        field("cursor row", mm.console.row);
        field("cursor column", mm.console.col);
        field("console attribute", mm.console.attr);
        field("console lead byte", mm.console.lead);
        field("type-ahead", mm.kbd.buffer);
        field("type-ahead count", mm.kbd.count);
        field("beeper divisor", mm.beeper.divisor);
        field("beeper latch", mm.beeper.latch_low);
        field("BIOS beep", mm.beeper.bios_beep_until);
        pc98::DosFile& f = *mm.dos.handles[pc98::DOS_FIRST_HANDLE];
        field("file position", f.pos);
        field("file stream bytes", f.stream_bytes);
        // The open's bytes may be shared with other opens: a copy of its own.
        auto bytes = std::make_shared<std::vector<uint8_t>>(f.data());
        f.bytes = bytes;
        each("file data", bytes->data(), bytes->size(), 1);
        field("console output", mm.dos.last_out);
        field("clock", mm.now);
        field("frames", mm.frames);
        field("random generator", mm.rand_next);
        field("last port read", mm.poll.at);
        field("start time", mm.config.start_time_ns);
        // The flags and the rest of the shape, one way each.
        auto toggles = [&](const char* what, bool& b) {
            b = !b;
            EXPECT_NE(pc98::state_digest(mm), base) << what;
            b = !b;
        };
        toggles("16 colours", mm.gfx.analog);
        toggles("graphics shown", mm.gfx.display_on);
        toggles("wrap pending", mm.console.wrap_pending);
        toggles("cursor shown", mm.console.cursor_visible);
        toggles("key line", mm.console.key_line);
        toggles("beeper on", mm.beeper.port_on);
        toggles("low byte next", mm.beeper.low_next);
        toggles("text stream", f.text);
        toggles("8 MHz class", mm.config.timer_8mhz_class);
        mm.console.cells[7][10].kind = pc98::CellKind::left;
        EXPECT_NE(pc98::state_digest(mm), base) << "cell kind";
        mm.console.cells[7][10].kind = pc98::CellKind::single;
        mm.console.pending = "\x1b[";
        EXPECT_NE(pc98::state_digest(mm), base) << "escape in progress";
        mm.console.pending.clear();
        ASSERT_TRUE(pc98::set_language(mm, "en"));
        EXPECT_NE(pc98::state_digest(mm), base) << "language";
        ASSERT_TRUE(pc98::set_language(mm, "ja"));
        EXPECT_EQ(pc98::state_digest(mm), base) << "all put back";
    };
    link.runner.start(m);
    host::run_session(m, o, link, false);
    EXPECT_GT(checked, 3000);
}

} // namespace

namespace {

// A script's digest line puts the digest into the trace, as 16 hex digits.
TEST(Digest, AScriptLineTracesIt) {
    const host::Options o = options();
    pc98::Machine m(host::machine_config(o));
    runner::RunnerLink link;
    link.runner.report = [](const std::string&) {};
    std::vector<std::string> traced;
    std::vector<uint64_t> taken;
    link.runner.note = [&](const pc98::Machine& mm, std::string_view e) {
        if (e.starts_with("digest ")) {
            traced.emplace_back(e.substr(7));
            taken.push_back(pc98::state_digest(mm));
        }
    };
    ASSERT_FALSE(link.runner.script.load("until Ｅnd Programe\ndigest\nwait 1000\ndigest\n"));
    link.runner.start(m);
    host::run_session(m, o, link, false);
    ASSERT_EQ(traced.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(taken[i]));
        EXPECT_EQ(traced[i], hex);
    }
    EXPECT_NE(traced[0], traced[1]);

    std::vector<runner::Step> steps;
    const auto error = runner::parse_script("digest now\n", steps);
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("digest takes no arguments"), std::string::npos);
}

// Two fresh machines agree; what a host keeps on the machine (its wake-ups,
// its watches, its trace) is its own, not the machine's state.
TEST(Digest, BlindToWhatHostsKeep) {
    const uint64_t fresh = pc98::state_digest(pc98::Machine());
    EXPECT_EQ(pc98::state_digest(pc98::Machine()), fresh);
    pc98::Machine m;
    for (pc98::WakeSlot s = 0; s < pc98::WAKE_SLOTS; ++s) pc98::set_wake(m, s, 12345 + s);
    m.watch_text = pc98::wake_bit(0);
    m.watch_quiet_sense = pc98::wake_bit(3);
    m.trace = [](uint64_t, std::string_view) {};
    EXPECT_EQ(pc98::state_digest(m), fresh);
    m.rand_next ^= 1;
    EXPECT_NE(pc98::state_digest(m), fresh);
}

} // namespace
