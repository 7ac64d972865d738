// Runs the program on a machine under a host, the same way for every host.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/io/output_file.h"
#include "host/runner/record.h"
#include "host/runner/script.h"
#include "host/setup/options.h"
#include "pc98/machine.h"

namespace host {

// The program's data files, which the machine also finds in the data folder.
const std::vector<std::string>& data_file_names();

// The machine's configuration from the options (start time, data folder).
pc98::MachineConfig machine_config(const Options& o);

// Every file the run reads (question file, script, settings file, virtual
// pad, font, data files where the machine would find them): no output may
// replace one of them.
FileIds run_inputs(const Options& o);

// An output the run will write, and how a message names it ("--trace t").
struct PlannedOutput {
    std::string path;
    std::string named;
};

// The files the options have a run write (--trace, --wav, --record,
// --event-log), each named as the message names it; a host adds its own.
std::vector<PlannedOutput> planned_outputs(const Options& o);

// The first two outputs that are one file, by the path resolved through
// its folders or by device and inode: "A and B are one file", else "". A
// terminal, /dev/null or a pipe may take several.
std::string shared_output(const std::vector<PlannedOutput>& outputs);

// A question file named without a folder that is neither in the current
// folder nor there in another case, but is in a data folder (a bundled
// sample): the program is given that one instead, so that a menu entry can
// say `zoq sample-ja.txt` wherever zoq was installed or moved to.
void find_bundled_question_file(Options& o);

// What every entry point does first: the command line and the settings
// file as the run's options, and a bundled question file found for a bare
// name. The status to end with at once (--help or --version answered, a bad
// option or setting), or none to run.
std::optional<int> prepare_run(int argc, char** argv, Options& options);

// Whether the question file will open for the program. When it does not
// (or none was given) the program shows only its usage screen, which the
// hosts take as a refused run: none of its outputs is written.
bool question_file_opens(const Options& o);

// A record's start-time and lang lines as the run's options; with
// command_line_wins, not over a --start-time or --lang given.
void take_record_start(const runner::Script& record, Options& o, bool command_line_wins);

// What the start of a game's record says of the run: its start time,
// language and question file.
runner::RecordStart record_start(const Options& o, const pc98::Machine& m);

// What the program writes to DOS standard error, on ours. It names its
// question file as the user typed it: shown escaped.
void show_program_error(std::string_view text);

// Runs the program with its command line (runner::run_zoq_main), copies the
// text screen to the terminal (stdout) unless told not to, and returns the
// exit status.
int run_session(pc98::Machine& m, const Options& o, pc98::HostLink& link, bool copy_screen = true);

} // namespace host
