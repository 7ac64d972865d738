#include "host/run.h"

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "data_files.h"
#include "host/runner/runner.h"

namespace host {

const std::vector<std::string>& data_file_names() {
    static const std::vector<std::string> names(std::begin(DATA_FILES), std::end(DATA_FILES));
    return names;
}

pc98::MachineConfig machine_config(const Options& o) {
    pc98::MachineConfig c;
    if (o.start_time) {
        c.start_time_ns = *o.start_time * 1'000'000'000ull;
    } else {
        auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        c.start_time_ns = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
    }
    c.data_dirs = o.data_dir.empty() ? default_data_dirs() : std::vector<std::string>{o.data_dir};
    c.data_names = data_file_names();
    return c;
}

int run_program(pc98::Machine& m, const Options& o, pc98::HostLink& link) {
    int status = runner::run_program(m, link, o.program_args);

    // The program says only its usage when its file does not open; the
    // user also learns which file and why.
    if (status == 255 && !m.dos.failed_open.empty())
        std::cerr << "zoq: " << m.dos.failed_open << " (try zoq --help)\n";

    // What stays on the DOS screen after the program ends, as characters only:
    // nothing the program wrote can reach the user's terminal as a control code.
    std::cout << pc98::console_text_utf8(m.console) << std::flush;
    return status;
}

} // namespace host
