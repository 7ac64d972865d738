// What a run leaves behind to read: snapshots and the trace.
#include "e2e_helpers.h"

namespace {

TEST(Snapshots, TextAndPictureOfTheMenu) {
    Headless h;
    RunResult r =
        h.run(MENU_UP + "snap menu\n", fixture("thirty.txt"), {"--snapshots", h.dir + "/new"});
    // Status 4 is the script running out with the program still at its menu.
    EXPECT_EQ(r.status, 4) << r.err;
    // The picture is read below from the folder given to --snapshots.
    h.snaps = h.dir + "/new";
    auto rows = h.rows("menu");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[5], "                 ◎   ﾛ １Ｐ ＧＡＭＥ  ﾛ");
    EXPECT_EQ(rows[6], "                      ﾛ ２Ｐ ＧＡＭＥ  ﾛ");
    EXPECT_EQ(rows[7], "                      ﾛ Ｑ:( 30)/( 30) ﾛ");
    EXPECT_EQ(rows[8], "                      ﾛ Ｅnd Programe  ﾛ");
    // A blank row is an empty string, yet still counts among the 25.
    EXPECT_EQ(rows[0], "");
    std::string png = read_text(h.snaps + "/menu.png");
    ASSERT_GE(png.size(), 8u);
    // A PNG file starts with one non-text byte, so the letters stand at 1 to 3.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

// Plays one script twice, each time with a new Headless, and holds the second trace against the
// first. ESC at the menu ends the program within the 5000 ms wait, hence status 0 and not the 4 of
// a script that ran out.
TEST(Trace, EndsWithTheExitLineAndRepeatsExactly) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        Headless h;
        RunResult r = h.run(MENU_UP + "press ESC\nwait 5000\n", fixture("one.txt"),
                            {"--wav", h.dir + "/beep.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto lines = h.trace_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(event_of(lines.back()), "exit 0");
        // With the check of the last line, a count of one means that no exit line comes earlier.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return event_of(l).starts_with("exit"); }),
            1);
        // "<ms> " with three decimals.
        const std::string& t = lines.back();
        size_t dot = t.find('.');
        ASSERT_NE(dot, std::string::npos);
        // In "1234.567 exit 0" the dot is at 4 and the first space at 8, so three digits lie
        // between them.
        EXPECT_EQ(t.find(' '), dot + 4) << t;
        std::string text = read_text(h.trace);
        if (run == 0)
            first = text;
        else
            EXPECT_EQ(text, first) << "two runs of one script must trace alike";

        // The WAV covers the run: 44.1 kHz, 16-bit mono.
        std::string wav = read_text(h.dir + "/beep.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // stod stops at the space, leaving the exit line's time as the length of the run.
        double ms = std::stod(t);
        double samples = static_cast<double>(wav.size() - 44) / 2;
        // After the 44-byte header each sample takes two bytes: a run of 1000 ms needs 44100
        // samples, or 88200 bytes, give or take two samples for rounding.
        EXPECT_NEAR(samples, ms * 44.1, 2.0);
    }
}

} // namespace
