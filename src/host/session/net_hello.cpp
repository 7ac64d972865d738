/*
 * Packs the run's options into the hello for the other side, and later writes the agreed start
 * time back into those options, so a machine_config call made after that gives the shared clock.
 */
#include "host/session/net_hello.h"

#include <cstdlib>
#include <string>

#include "host/runner/record.h"
#include "host/session/session.h"
#include "pc98/host_file.h"

namespace host {

net::Hello net_hello(const Options& o) {
    net::Hello hello;
    hello.program_version = program_version();
    hello.language = o.language;
    hello.machine = o.timer_8mhz_class ? "8mhz" : "10mhz";
    // Without --start-time the host's time of day now; the guest takes it.
    hello.start_time_given = o.start_time.has_value();
    hello.start_time_ns = machine_config(o).start_time_ns;
    std::string bytes;
    if (!o.program_args.empty() &&
        pc98::read_regular_file(pc98::dos_host_path(o.program_args[0]), pc98::DOS_MAX_FILE_BYTES,
                                bytes, nullptr))
        hello.question_hash = std::strtoull(runner::content_hash(bytes).c_str(), nullptr, 16);
    return hello;
}

void take_net_start(Options& o, const net::Hello& agreed) {
    // Whole seconds and remainder are kept apart: 2'500'000'000 ns becomes 2 and 500'000'000,
    // which machine_config joins again.
    o.start_time = agreed.start_time_ns / 1'000'000'000;
    o.start_time_fraction_ns = static_cast<uint32_t>(agreed.start_time_ns % 1'000'000'000);
}

} // namespace host
