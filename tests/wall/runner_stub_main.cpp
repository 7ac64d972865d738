// The runner with the program and the machine alone: if this links, a host
// without files, libpng or SDL (the web build) can carry it. It parses a
// script and plays it on the usage path.
#include "host/runner/runner.h"

int main() {
    pc98::Machine m;
    runner::RunnerLink link;
    if (runner::parse_script("settle\nwait 10\n", link.runner.steps)) return 1;
    link.runner.start(m);
    return runner::run_zoq_main(m, link, {}) == 255 ? 0 : 1;
}
