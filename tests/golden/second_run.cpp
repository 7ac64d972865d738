// zoq, headless, as the second program run of its process: it first plays
// both games on a machine of its own and leaves every module-level variable
// of the program dirty, then runs its command line on a new machine. The
// golden runs through it must give what a fresh process gives.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "host/headless/headless.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/runner/runner.h"
#include "host/session/session.h"
#include "host/setup/options.h"
#include "pc98/machine.h"
#include "support/program_variables.h"

namespace {

// Both games to their results, the question count changed on the menu, the
// cursor left off its first line.
constexpr const char* FIRST_SCRIPT = R"(until Ｅnd Programe
settle
press DOWN
wait 50
press DOWN
wait 50
press LEFT
wait 50
press UP
wait 50
press UP
wait 50
press RETURN
until ／(  1)
until 残り
press Z
until ／(  2)
until 残り
press X
until ／(  3)
until 残り
press C
until ／(  4)
until 残り
press Z
until ～ 結果 ～
settle
press RETURN
until Ｅnd Programe
settle
press DOWN
wait 50
press RETURN
until ／(  1)
until 残り
press Z
until ／(  2)
until 残り
press KP2
until ／(  3)
until 残り
press X
until ／(  4)
until 残り
press KP1
until ～ 結果 ～
settle
press RETURN
until Ｅnd Programe
settle
press DOWN
wait 50
press ESC
)";

bool play_first_program() {
    host::Options o;
    o.start_time = 1'000'000; // the right lines are 1, 2, 3, 1
    o.data_dir = ZOQ_SOURCE_DIR "/assets";
    o.program_args = {ZOQ_SOURCE_DIR "/tests/fixtures/games/five.txt"};
    pc98::Machine m(host::machine_config(o));
    runner::RunnerLink link;
    if (runner::parse_script(FIRST_SCRIPT, link.runner.steps)) return false;
    link.runner.after_steps_ns = 10'000 * runner::NS_PER_MS; // to end by itself
    link.runner.report = [](const std::string&) {};
    link.runner.start(m);
    const int status = runner::run_zoq_main(m, link, o.program_args);
    return status == 0 && link.runner.done() && link.runner.status < 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!play_first_program()) {
        std::fputs("second_run: the first program did not play through\n", stderr);
        return 125;
    }
    support::dirty_program_variables();
    host::Options options;
    if (const std::optional<int> status = host::prepare_run(argc, argv, options)) return *status;
    try {
        return host::run_headless(options);
    } catch (const std::exception& e) {
        host::write_stderr("zoq: " + host::escape_text(e.what()) + "\n");
        return 1;
    }
}
