/*
 * Holds the script language to its rules: lines of text go in, and a list of steps or the first
 * fault comes out. Most cases hand the whole text to the parser at once and compare the steps'
 * kind, time, scan code, text and line number. Others load the text into a held script, which
 * takes start settings from its head and makes steps as it is asked for them. The two ways are
 * compared step by step, so a change to one has to show in the other. Key names and the cutting of
 * quoted input are checked on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/runner/clock.h"
#include "host/runner/script.h"

namespace {

using runner::Step;
using runner::StepKind;

// The error is dereferenced only when the expectation fails, since the streamed text is not
// evaluated otherwise. A failure here does not stop the caller, so callers that index the result
// assert its size first.
std::vector<Step> parse_ok(std::string_view text) {
    std::vector<Step> steps;
    auto error = runner::parse_script(text, steps);
    EXPECT_FALSE(error) << error->line << ": " << error->message;
    return steps;
}

TEST(Script, CommandsBecomeSteps) {
    auto steps = parse_ok("# menu test\r\n"
                          "\n"
                          "wait 250   # let the title settle\r\n"
                          "down DOWN\n"
                          "  up down\n"
                          "press kp2\n"
                          "press RETURN 40\n"
                          "until Q:(  1)  # not a comment\n"
                          "timeout 500\n"
                          "until END\n"
                          "snap menu-1_a.b\n"
                          "down 0x4A");
    ASSERT_EQ(steps.size(), 13u);
    // A press without a time holds the key for 100 ms. An until takes the rest of its line, so a #
    // there is part of the text looked for.
    struct Want {
        StepKind kind;
        uint64_t ms;
        uint8_t scan;
        std::string text;
        int line;
    } want[] = {
        {StepKind::wait, 250, 0, "", 3},
        {StepKind::down, 0, 0x3D, "", 4},
        {StepKind::up, 0, 0x3D, "", 5},
        {StepKind::down, 0, 0x4B, "", 6},
        {StepKind::wait, 100, 0x4B, "", 6},
        {StepKind::up, 0, 0x4B, "", 6},
        {StepKind::down, 0, 0x1C, "", 7},
        {StepKind::wait, 40, 0x1C, "", 7},
        {StepKind::up, 0, 0x1C, "", 7},
        {StepKind::until, 30000, 0, "Q:(  1)  # not a comment", 8},
        {StepKind::until, 500, 0, "END", 10},
        {StepKind::snap, 0, 0, "menu-1_a.b", 11},
        {StepKind::down, 0, 0x4A, "", 12},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].kind, want[i].kind);
        // Times are compared only for wait and until, and scan codes only for down and up, so the
        // scan given in the wait rows of a press is not checked.
        if (want[i].kind == StepKind::wait || want[i].kind == StepKind::until) {
            EXPECT_EQ(steps[i].ns, want[i].ms * 1'000'000);
        }
        if (want[i].kind == StepKind::down || want[i].kind == StepKind::up) {
            EXPECT_EQ(steps[i].scan, want[i].scan);
        }
        EXPECT_EQ(steps[i].text, want[i].text);
        EXPECT_EQ(steps[i].line, want[i].line);
    }
}

// settle takes the timeout in force; the limit of a script's machine time
// may be reached exactly, by one wait or by all of them.
TEST(Script, SettleAndTheTimeLimit) {
    // The wait and the press's default hold add up to 43199900 ms, inside the limit of 43200000.
    // The settles' timeouts, 30000 and 700 ms, would carry the sum past it, so they are not
    // counted.
    auto steps = parse_ok("settle\ntimeout 700\nsettle # done drawing\nwait 43199800\npress Z\n");
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].kind, StepKind::settle);
    EXPECT_EQ(steps[0].ns, 30'000'000'000u);
    EXPECT_EQ(steps[1].kind, StepKind::settle);
    EXPECT_EQ(steps[1].ns, 700'000'000u);
    EXPECT_EQ(parse_ok("wait 43200000\n").size(), 1u);
}

// A game's record: the machine time of each key since power-on, to the
// nanosecond, and how the run began, which a host reads before it starts.
TEST(Script, ARecordsTimesAndStart) {
    runner::Script script;
    // An at is in milliseconds with up to six decimals, so 3008.000800 is 3008000800 ns;
    // start-time is in seconds with up to nine. The last lines go back to 2.5 and then to the
    // limit itself: load does not ask for rising times.
    ASSERT_FALSE(script.load("# a record\nstart-time 1700000000.000000042\nlang en\nclock 20\n"
                             "at 3008.000800\ndown RETURN\nat 3108\nup RETURN\nat 2.5\n"
                             "at 43200000\n"));
    EXPECT_EQ(script.start_time_ns(), 1'700'000'000'000'000'042u);
    EXPECT_EQ(script.language(), "en");
    EXPECT_EQ(script.clock(), 20);
    std::vector<std::pair<StepKind, uint64_t>> got;
    // The start-time, lang and clock lines set values and yield no steps, so only the six timed
    // and key lines come out.
    script.for_each_step([&](const Step& s) { got.emplace_back(s.kind, s.ns); });
    const std::vector<std::pair<StepKind, uint64_t>> want = {
        {StepKind::at, 3'008'000'800u}, {StepKind::down, 0},
        {StepKind::at, 3'108'000'000u}, {StepKind::up, 0},
        {StepKind::at, 2'500'000u},     {StepKind::at, 43'200'000'000'000u},
    };
    EXPECT_EQ(got, want);
    // A script without them leaves the run's own.
    ASSERT_FALSE(script.load("wait 5\n"));
    // The same object is loaded again, so values from the earlier text must be cleared and not
    // carried over.
    EXPECT_FALSE(script.start_time_ns());
    EXPECT_EQ(script.language(), "");
    EXPECT_FALSE(script.clock());
    ASSERT_FALSE(script.load("clock off\nwait 5\n"));
    // Clock off is a value of its own, distinct from the empty result of a script that does not
    // mention the clock.
    EXPECT_EQ(script.clock(), runner::CLOCK_NONE);
}

TEST(Script, UntilTextIsUtf8AsWritten) {
    auto steps = parse_ok("until ＜ドロペタ{ぬらりん} Ver1.00 ＞\n");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "＜ドロペタ{ぬらりん} Ver1.00 ＞");
}

TEST(Script, EmptyScriptHasNoSteps) {
    EXPECT_TRUE(parse_ok("").empty());
    EXPECT_TRUE(parse_ok("# nothing\n\n   \n").empty());
}

// Several cases sit one step past a bound: 43199950 + 100 ms is 50 over the limit, scan 0x80 is
// one above the highest, and a seventh decimal in at is finer than a nanosecond. Start settings
// are refused once a step has come before them. Commands are matched by case, unlike key names.
TEST(Script, MalformedLineNamesItsLine) {
    struct Case {
        std::string text;
        int line;
    } cases[] = {
        {"wait\n", 1},
        {"wait 1\nwait ten\n", 2},
        {"wait -5\n", 1},
        {"wait 1.5\n", 1},
        {"wait 10 20\n", 1},
        {"timeout\n", 1},
        {"down\n", 1},
        {"down NOPE\n", 1},
        {"up 0x80\n", 1},
        {"down 0x\n", 1},
        {"down A B\n", 1},
        {"press Z abc\n", 1},
        {"press Z 10 20\n", 1},
        {"until\n", 1},
        {"until    \n", 1},
        {"snap\n", 1},
        {"snap ../x\n", 1},
        {"snap .\n", 1},
        {"snap ..\n", 1},
        {"snap a/b\n", 1},
        {"snap a b\n", 1},
        {"# ok\n\nfrobnicate 3\n", 3},
        {"WAIT 10\n", 1},
        {"settle 5\n", 1},
        {"wait 43200001\n", 1},
        {"timeout 43200001\n", 1},
        {"press Z 43200001\n", 1},
        {"wait 43200000\nwait 1\n", 2},
        {"wait 43199950\npress Z 100\n", 2},
        {"at\n", 1},
        {"at 1.0000001\n", 1},
        {"at 1.\n", 1},
        {"at .5\n", 1},
        {"at -1\n", 1},
        {"at 1e3\n", 1},
        {"at 5 6\n", 1},
        {"at 43200000.000001\n", 1},
        {"start-time\n", 1},
        {"start-time 1.5 2\n", 1},
        {"start-time 4294967296\n", 1},
        {"start-time 1.0000000001\n", 1},
        {"lang xx\n", 1},
        {"wait 1\nstart-time 5\n", 2},
        {"press Z\nlang en\n", 2},
        {"clock 15\n", 1},
        {"clock OFF\n", 1},
        {"clock\n", 1},
        {"clock 20 30\n", 1},
        {"wait 1\nclock 20\n", 2},
    };
    for (const Case& c : cases) {
        std::vector<Step> steps;
        auto error = runner::parse_script(c.text, steps);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_FALSE(error->message.empty());
        // Every case has its fault on its last line and ends in a newline, which is dropped first.
        // With a single line rfind gives npos, and npos + 1 wraps to 0, so the whole line is kept.
        std::string last_line = c.text.substr(0, c.text.size() - 1);
        last_line = last_line.substr(last_line.rfind('\n') + 1);
        EXPECT_EQ(error->source, last_line);
    }
}

// A run holds its script as text and makes the steps of one line at a time:
// the steps come out as parsing the whole gives them, and a script is
// checked whole, with the same first fault, before any step is made.
TEST(Script, AHeldScriptGivesTheStepsOfTheWholeParse) {
    const std::string text =
        "# menu\nwait 250\npress RETURN 40\n\ntimeout 500\nuntil Q:(  1) # x\r\n"
        "settle\nsnap a.b\ndown 0x4A\n# the end\n\n";
    const std::vector<Step> whole = parse_ok(text);
    runner::Script script;
    ASSERT_FALSE(script.load(text));
    std::vector<Step> held;
    // While done is false, next must succeed, so done has to look past lines that make no step,
    // such as the comment and blank line at the end.
    while (!script.done()) {
        const size_t before = held.size();
        ASSERT_TRUE(script.next(held));
        // Three is the most one line makes, from a press.
        EXPECT_LE(held.size() - before, 3u) << "one line's steps";
    }
    EXPECT_FALSE(script.next(held));
    ASSERT_EQ(held.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(held[i].kind, whole[i].kind);
        EXPECT_EQ(held[i].ns, whole[i].ns);
        EXPECT_EQ(held[i].scan, whole[i].scan);
        EXPECT_EQ(held[i].text, whole[i].text);
        EXPECT_EQ(held[i].line, whole[i].line);
        EXPECT_EQ(held[i].source, whole[i].source);
    }
    for (const char* nothing : {"", "# only\n\n  \n", "timeout 10\n"}) {
        ASSERT_FALSE(script.load(nothing));
        EXPECT_TRUE(script.done()) << nothing;
    }
    auto error = script.load("wait 1\nwait 2\npress NOKEY\nwait x\n");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, 3);
    EXPECT_TRUE(script.done());
}

// What a message quotes of a line is cut, between two characters, and says
// how much more there was.
TEST(Script, MessagesQuoteLongInputCut) {
    EXPECT_EQ(runner::clip_quote("short"), "short");
    const std::string exact(runner::QUOTE_MAX_BYTES, 'a');
    EXPECT_EQ(runner::clip_quote(exact), exact);
    std::string wide; // three bytes a character, cut inside the 67th
    for (int i = 0; i < 100; ++i) wide += "あ";
    // Of the 300 bytes, 66 whole characters take 198, which leaves 102 to report.
    EXPECT_EQ(runner::clip_quote(wide), wide.substr(0, 198) + "… (102 more bytes)");
    std::vector<Step> steps;
    const std::string word(1 << 20, 'x');
    auto error = runner::parse_script("wait 1\n" + word + " 1 2 3\n", steps);
    ASSERT_TRUE(error);
    // The unknown word is a mebibyte long, yet message and quoted line together stay small. The 6
    // added below is the length of " 1 2 3", as the count covers the whole line.
    EXPECT_LT(error->message.size() + error->source.size(), 600u);
    EXPECT_EQ(error->source, std::string(runner::QUOTE_MAX_BYTES, 'x') + "… (" +
                                 std::to_string(word.size() + 6 - runner::QUOTE_MAX_BYTES) +
                                 " more bytes)");
}

TEST(Script, KeyNames) {
    struct Case {
        const char* name;
        int scan; // -1: not a key
    } cases[] = {
        {"ESC", 0x00},  {"RETURN", 0x1C}, {"SPACE", 0x34}, {"UP", 0x3A},  {"DOWN", 0x3D},
        {"LEFT", 0x3B}, {"RIGHT", 0x3C},  {"Z", 0x29},     {"x", 0x2A},   {"C", 0x2B},
        {"KP0", 0x4E},  {"KP2", 0x4B},    {"KP8", 0x43},   {"a", 0x1D},   {"7", 0x07},
        {"0x4A", 0x4A}, {"0X00", 0x00},   {"0x7F", 0x7F},  {"0x80", -1},  {"0x", -1},
        {"0x4G", -1},   {"KP10", -1},     {"", -1},        {"ENTER", -1},
    };
    for (const Case& c : cases) {
        auto scan = runner::parse_key(c.name);
        // ESC is scan code 0, so a missing key must be an empty optional and cannot be told by a
        // zero. KP10 must not pass for a shorter name it begins with.
        if (c.scan < 0)
            EXPECT_FALSE(scan) << c.name;
        else
            EXPECT_EQ(scan, std::optional<uint8_t>(static_cast<uint8_t>(c.scan))) << c.name;
    }
}

} // namespace
