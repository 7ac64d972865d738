// The WAV recording: streamed as it goes, the same samples as a whole render,
// and a header that never says more than the file holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/render/audio.h"

namespace {

constexpr double TIMER = 2'457'600.0;
// One sample lasts about 22 675.7 ns, so the events at 22'675'736 ns stand at sample 1000, cut
// down to a whole nanosecond.
constexpr int RATE = 44'100;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number. The uint8_t casts keep bytes from 0x80 up from being sign-extended
// where char is signed. The caller must see to it that four bytes stand at the offset.
uint32_t u32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(WavRecording, StreamedAsItGoesItIsTheWholeRender) {
    // Edges on sample boundaries, between them, two at one time, a long gap.
    const std::vector<host::BeeperEvent> events{
        {0, true, 2048},          {22'675'736, false, 2048}, {22'675'736, true, 960},
        {50'000'001, false, 960}, {50'000'001, true, 3000},  {2'000'000'000, false, 3000},
    };
    // Past the last event and about 103 444.44 samples in, so the end falls between two sample
    // boundaries.
    const uint64_t end_ns = 2'345'678'901;
    const std::vector<int16_t> whole = host::synth_beeper(events, TIMER, RATE, end_ns);

    const std::string path = testing::TempDir() + "/zoq-stream-test.wav";
    host::FileIds none;
    host::WavWriter wav;
    std::string why;
    ASSERT_TRUE(wav.open(path, RATE, none, why)) << why;
    host::BeeperRecorder rec(TIMER, RATE, 50, wav);
    for (const auto& e : events) rec.event(e);
    ASSERT_TRUE(rec.render_to(end_ns, true));
    ASSERT_TRUE(wav.finish(why)) << why;

    std::string file = slurp(path);
    // A 44-byte header, then two bytes a sample. This has to be an ASSERT: the std::string(file,
    // 44) below takes the tail from offset 44 and throws if the file is shorter.
    ASSERT_EQ(file.size(), 44 + whole.size() * 2);
    EXPECT_EQ(u32(file, 40), whole.size() * 2);
    EXPECT_EQ(std::string(file, 44),
              std::string(reinterpret_cast<const char*>(whole.data()), whole.size() * 2));
    std::remove(path.c_str());
}

TEST(WavRecording, AtTheLimitItStopsAndTheHeaderTellsTheTruth) {
    const std::string path = testing::TempDir() + "/zoq-limit-test.wav";
    host::FileIds none;
    host::WavWriter wav;
    std::string why;
    // 101 bytes: the limit holds whole samples only.
    ASSERT_TRUE(wav.open(path, RATE, none, why, 101)) << why;
    host::BeeperRecorder rec(TIMER, RATE, 50, wav);
    rec.event({0, true, 100});
    // A full second needs 44 100 samples and the limit leaves room for 50, so the render has to
    // report that it stopped.
    EXPECT_FALSE(rec.render_to(1'000'000'000, true));
    EXPECT_TRUE(rec.stopped());
    // The time where sample 50 would begin, rounded down: 1'133'786 ns.
    EXPECT_EQ(rec.stopped_at_ns(), 50ull * 1'000'000'000 / RATE);
    ASSERT_TRUE(wav.finish(why)) << why;
    std::string file = slurp(path);
    EXPECT_EQ(file.size(), 44u + 100u);
    // The RIFF size leaves out its own first 8 bytes, so it is 36 header bytes and 100 of data.
    EXPECT_EQ(u32(file, 4), 36u + 100u);
    EXPECT_EQ(u32(file, 40), 100u);
    EXPECT_EQ(host::WavWriter::MAX_DATA_BYTES + 36, 0xFFFFFFFFull - 1)
        << "the largest even size RIFF can count";
    std::remove(path.c_str());
}

} // namespace
