// What the hosts read off the play screen by the game's layout: the answer
// clock's seconds left as the game draws it in either language, and the
// layout as JSON.
#include <gtest/gtest.h>

#include <string>

#include "host/core/screen_facts.h"
#include "host/runner/runner.h"
#include "host/session/session.h"
#include "layout/screen_layout.h"
#include "pc98/machine.h"

namespace {

const std::string SOURCE = ZOQ_SOURCE_DIR;

// The first question's screen, `wait_ms` into its clock.
int seconds_left_after(const std::string& lang, int wait_ms) {
    host::Options o;
    o.program_args = {SOURCE + "/tests/fixtures/games/five.txt"};
    o.start_time = 1'000'000;
    o.data_dir = SOURCE + "/assets";
    o.language = lang == "ja" ? "" : lang;
    pc98::Machine m(host::machine_config(o));
    runner::RunnerLink link;
    link.runner.report = [](const std::string&) {};
    const bool en = lang == "en";
    EXPECT_FALSE(link.runner.script.load(std::string("until ") +
                                         (en ? "End Program" : "Ｅnd Programe") +
                                         "\nsettle\npress RETURN\nuntil " + (en ? "Time" : "残り") +
                                         "\nsettle\nwait " + std::to_string(wait_ms) + "\n"));
    link.runner.start(m);
    host::run_session(m, o, link, false);
    return host::clock_seconds_left(m.console);
}

TEST(ScreenFacts, TheClockAsTheGameDrawsIt) {
    for (const char* lang : {"ja", "en"}) {
        SCOPED_TRACE(lang);
        EXPECT_EQ(seconds_left_after(lang, 0), 10);
        EXPECT_EQ(seconds_left_after(lang, 3'500), 6);
    }
    // No clock on the menu.
    pc98::Console menu;
    EXPECT_EQ(host::clock_seconds_left(menu), -1);
}

TEST(ScreenFacts, TheLayoutAsJson) {
    const std::string json = host::layout_json();
    for (const char* part :
         {"\"question\":{\"row\":7,\"column\":11}",
          "\"choices\":[{\"row\":14,\"label_column\":21,\"column\":27},{\"row\":16,",
          "\"clock\":{\"row\":20,\"column\":21,\"label_cells\":6,\"first_block_column\":27,"
          "\"block_cells\":2,\"seconds\":10}",
          "\"results_2p\":[{\"row\":11,\"column\":32},", "{\"row\":24,\"column\":29}]}"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');
}

} // namespace
