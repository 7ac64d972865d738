#include "host/run.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data_files.h"
#include "host/console_out.h"
#include "host/frame.h"
#include "host/runner/runner.h"
#include "host/text_escape.h"
#include "pc98/catalogue.h"
#include "pc98/host_file.h"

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

FileIds run_inputs(const Options& o) {
    FileIds ids;
    if (!o.program_args.empty()) ids.add(pc98::dos_host_path(o.program_args[0]));
    ids.add(o.script);
    ids.add(o.font.empty() ? default_font_path() : o.font);
    const std::vector<std::string> dirs = machine_config(o).data_dirs;
    for (const std::string& name : data_file_names()) {
        ids.add(pc98::dos_host_path(name));
        for (const std::string& dir : dirs)
            if (!dir.empty()) ids.add(pc98::dos_host_path(dir + "/" + name));
    }
    return ids;
}

bool question_file_opens(const Options& o) {
    if (o.program_args.empty()) return false;
    // As the machine's DOS will open it, without reading it.
    const std::string path = pc98::dos_host_path(o.program_args[0]);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= pc98::DOS_MAX_FILE_BYTES;
    ::close(fd);
    return ok;
}

void show_program_error(std::string_view text) {
    write_stderr(escape_text(text, true));
}

int run_program(pc98::Machine& m, const Options& o, pc98::HostLink& link) {
    pc98::set_language(m, o.language);
    int status = runner::run_program(m, link, o.program_args);

    // The program says only its usage when its file does not open; the
    // user also learns which file and why.
    if (status == 255 && !m.dos.failed_open.empty())
        write_stderr("zoq: " + escape_text(m.dos.failed_open) + " (try zoq --help)\n");

    // What stays on the DOS screen after the program ends, as characters only:
    // nothing the program wrote can reach the user's terminal as a control code.
    write_stdout(pc98::console_text_utf8(m.console));
    return status;
}

} // namespace host
