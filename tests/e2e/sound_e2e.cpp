// The beeper's sound in the trace and the WAV.
#include "e2e_helpers.h"

namespace {

TEST(Sound, AMissSoundsInTheTraceAndTheWav) {
    Headless h;
    // One-player game; the clock runs out on the only question.
    RunResult r = h.run(MENU_UP + presses({"RETURN"}) + "until Which is a colour?\nwait 13000\n",
                        fixture("one.txt"), {"--wav", h.dir + "/miss.wav"});
    ASSERT_EQ(r.status, 4) << r.err;
    double on_ms = -1, off_ms = -1;
    for (const std::string& l : h.trace_lines()) {
        std::string e = event_of(l);
        if (on_ms < 0 && e.starts_with("beep on ")) {
            on_ms = std::stod(l);
            EXPECT_GT(std::stoi(e.substr(8)), 0) << l;
        }
        if (on_ms >= 0 && off_ms < 0 && e == "beep off") off_ms = std::stod(l);
    }
    ASSERT_GE(on_ms, 0) << "no beep in the trace";
    ASSERT_GT(off_ms, on_ms);

    // Silence before the note, sound within it.
    std::string wav = read_text(h.dir + "/miss.wav");
    auto sample = [&](double ms) {
        size_t i = 44 + 2 * static_cast<size_t>(ms * 44.1);
        return static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1])
                                                                       << 8);
    };
    ASSERT_GT(wav.size(), 44 + 2 * static_cast<size_t>(off_ms * 44.1));
    int loud = 0;
    for (double ms = on_ms + 1; ms < off_ms - 1; ms += 0.1) loud += sample(ms) != 0;
    EXPECT_GT(loud, 0);
    for (double ms = 0; ms < on_ms - 1; ms += 1) ASSERT_EQ(sample(ms), 0) << ms;
}

// `--wav /dev/stdout | aplay`: a pipe cannot be sought back to the header,
// so the header is the streaming form, both sizes 0xFFFFFFFF, and the
// samples are the file's. Nothing else reaches the stream: the screen is
// not copied to it.
TEST(Sound, AWavToAPipeIsTheStreamingFormOfTheFile) {
    Headless h;
    const std::string script =
        MENU_UP + presses({"RETURN"}) + "until Which is a colour?\nwait 13000\n";
    ASSERT_EQ(h.run(script, fixture("one.txt"), {"--wav", h.dir + "/miss.wav"}).status, 4);
    const std::string file = read_text(h.dir + "/miss.wav");
    RunResult piped = h.run(script, fixture("one.txt"), {"--wav", "/dev/stdout"});
    EXPECT_EQ(piped.status, 4) << piped.err;
    const std::string& stream = piped.out;
    ASSERT_GT(file.size(), 44u);
    ASSERT_GE(stream.size(), 44u);
    EXPECT_EQ(stream.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(stream, 4), 0xFFFFFFFFu);
    EXPECT_EQ(stream.substr(8, 32), file.substr(8, 32)) << "WAVE, the format, \"data\"";
    EXPECT_EQ(le32(stream, 40), 0xFFFFFFFFu);
    EXPECT_EQ(le32(file, 40), file.size() - 44);
    EXPECT_TRUE(stream.substr(44) == file.substr(44)) << "the samples differ";
}

// The volume sets the peak of the sound, the window's and the WAV's alike:
// 100 is full scale, the default a fifth of it.
TEST(Sound, VolumeSetsThePeak) {
    struct Case {
        std::vector<std::string> option;
        int peak;
    } cases[] = {{{}, 6553},
                 {{"--volume", "50"}, 6553},
                 {{"--volume", "100"}, 32767},
                 {{"--volume", "0"}, 0},
                 {{"--volume", "25"}, 1311}};
    for (const Case& c : cases) {
        Headless h;
        std::vector<std::string> extra{"--wav", h.dir + "/miss.wav"};
        extra.insert(extra.end(), c.option.begin(), c.option.end());
        RunResult r =
            h.run(MENU_UP + presses({"RETURN"}) + "until Which is a colour?\nwait 13000\n",
                  fixture("one.txt"), extra);
        ASSERT_EQ(r.status, 4) << r.err;
        std::string wav = read_text(h.dir + "/miss.wav");
        int peak = 0;
        for (size_t i = 44; i + 1 < wav.size(); i += 2) {
            int v = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) |
                                         static_cast<uint8_t>(wav[i + 1]) << 8);
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_EQ(peak, c.peak) << (c.option.empty() ? "default" : c.option[1]);
    }
}

} // namespace
