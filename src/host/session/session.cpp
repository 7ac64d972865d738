/*
 * Carries a run from the command line to its exit status. prepare_run fills the Options that the
 * other functions read: machine_config derives the machine's clock and data folders from them, and
 * run_inputs and planned_outputs list the files the run reads and writes. run_session then drives
 * a machine already built and reports how the program ended. A recording can replace the start
 * time and language, which has to happen before the machine is configured.
 */
#include "host/session/session.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "graphics/data_files.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/render/frame.h"
#include "host/runner/runner.h"
#include "host/setup/config.h"
#include "host/words/words.h"
#include "pc98/catalogue.h"
#include "pc98/host_file.h"

namespace host {

// Built on the first call and kept for the whole process, so callers may hold the reference.
const std::vector<std::string>& data_file_names() {
    static const std::vector<std::string> names(std::begin(DATA_FILES), std::end(DATA_FILES));
    return names;
}

// Without a given start time each call reads the clock anew, so two calls give different times;
// code that needs the run's own time must take it from the machine's config.
pc98::MachineConfig machine_config(const Options& o) {
    pc98::MachineConfig c;
    if (o.start_time) {
        // The ull suffix keeps the product in 64 bits: 3 seconds with a fraction of 5 gives
        // 3'000'000'005.
        c.start_time_ns = *o.start_time * 1'000'000'000ull + o.start_time_fraction_ns;
    } else {
        auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        c.start_time_ns = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
    }
    // A folder given in the options replaces the default ones; it is not added to them.
    c.data_dirs = o.data_dir.empty() ? default_data_dirs() : std::vector<std::string>{o.data_dir};
    c.data_names = data_file_names();
    c.timer_8mhz_class = o.timer_8mhz_class;
    return c;
}

FileIds run_inputs(const Options& o) {
    FileIds ids;
    if (!o.program_args.empty()) ids.add(pc98::dos_host_path(o.program_args[0]));
    ids.add(o.script);
    ids.add(o.bindings.file); // the settings file, when one was read
    ids.add(o.virtual_pad);
    ids.add(o.font.empty() ? default_font_path() : o.font);
    const std::vector<std::string> dirs = machine_config(o).data_dirs;
    for (const std::string& name : data_file_names()) {
        ids.add(pc98::dos_host_path(name));
        // An empty folder is skipped, since joining it would give "/NAME", a file in the root.
        for (const std::string& dir : dirs)
            if (!dir.empty()) ids.add(pc98::dos_host_path(dir + "/" + name));
    }
    return ids;
}

std::vector<PlannedOutput> planned_outputs(const Options& o) {
    std::vector<PlannedOutput> out;
    for (const auto& [path, option] : {std::pair{&o.trace, "--trace "},
                                       {&o.wav, "--wav "},
                                       {&o.record, "--record "},
                                       {&o.event_log, "--event-log "}})
        if (!path->empty()) out.push_back({*path, option + escape_text(*path)});
    return out;
}

// Returns a message naming the first clash, or an empty string when all outputs differ. Paths are
// compared by resolved name, which also works for files not yet created, and by device and inode,
// which finds two hard links to one file.
std::string shared_output(const std::vector<PlannedOutput>& outputs) {
    std::map<std::string, size_t> by_path;
    std::map<std::pair<dev_t, ino_t>, size_t> by_id;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string& path = outputs[i].path;
        struct stat st;
        const bool exists = ::stat(path.c_str(), &st) == 0;
        // Devices such as /dev/null and pipes may be named by several outputs.
        if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) continue;
        // The folders as they stand, links and "..", and the name in it.
        std::error_code ec;
        const std::filesystem::path whole = std::filesystem::absolute(path, ec);
        std::filesystem::path resolved = std::filesystem::weakly_canonical(whole, ec);
        if (ec) resolved = whole.lexically_normal();
        // emplace keeps the earlier entry, so a repeated path yields the index of its first user.
        // With a.out at 0 and ./a.out at 2, other is 0 at i = 2 and the two are reported.
        auto [seen, fresh] = by_path.emplace(resolved.string(), i);
        size_t other = seen->second;
        if (fresh && exists)
            other = by_id.emplace(std::pair{st.st_dev, st.st_ino}, i).first->second;
        if (other != i)
            return trf("%s and %s are one file", {outputs[other].named, outputs[i].named});
    }
    return "";
}

// Only a bare name that does not exist as given is looked up in the data folders, and the first
// regular file found wins. With no match the argument stays as typed, so later errors show the
// user's own name.
void find_bundled_question_file(Options& o) {
    if (o.program_args.empty()) return;
    const std::string name = o.program_args[0];
    std::error_code ec;
    if (name.empty() || name.find('/') != std::string::npos ||
        std::filesystem::exists(pc98::dos_host_path(name), ec))
        return;
    for (const std::string& dir : machine_config(o).data_dirs) {
        const std::string path = dir + "/" + name;
        if (std::filesystem::is_regular_file(pc98::dos_host_path(path), ec)) {
            o.program_args[0] = path;
            return;
        }
    }
}

// An empty result means the run goes on; a number is the exit status to end with at once.
std::optional<int> prepare_run(int argc, char** argv, Options& options) {
    switch (parse_options(argc, argv, options)) {
    case ParseResult::exit_ok: return 0;
    case ParseResult::exit_error: return runner::STATUS_BAD_INPUT;
    case ParseResult::run: break;
    }
    if (!load_config(options)) return runner::STATUS_BAD_INPUT;
    // The settings' lang = speaks for the run's words too.
    choose_words(options.language);
    find_bundled_question_file(options);
    return std::nullopt;
}

bool question_file_opens(const Options& o) {
    if (o.program_args.empty()) return false;
    // As the machine's DOS will open it, without reading it.
    const std::string path = pc98::dos_host_path(o.program_args[0]);
    // O_NONBLOCK keeps the open from hanging on a pipe with no writer; the S_ISREG test then turns
    // the pipe down.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= pc98::DOS_MAX_FILE_BYTES;
    ::close(fd);
    return ok;
}

// With command_line_wins set, an option the user gave stays; otherwise the recording's value
// replaces it. A value the recording lacks changes nothing.
void take_record_start(const runner::Script& record, Options& o, bool command_line_wins) {
    if (auto ns = record.start_time_ns(); ns && !(command_line_wins && o.gave("--start-time"))) {
        o.start_time = *ns / 1'000'000'000;
        o.start_time_fraction_ns = static_cast<uint32_t>(*ns % 1'000'000'000);
    }
    if (!record.language().empty() && !(command_line_wins && o.gave("--lang")))
        o.language = record.language();
}

runner::RecordStart record_start(const Options& o, const pc98::Machine& m) {
    runner::RecordStart s;
    // Taken from the machine and not from the options, which hold no time when --start-time was
    // not given.
    s.start_time_ns = m.config.start_time_ns;
    s.language = o.language;
    if (!o.program_args.empty()) {
        s.question_name = o.program_args[0];
        std::string bytes;
        // A file that cannot be read leaves the hash unset, while its name is still recorded.
        if (pc98::read_regular_file(pc98::dos_host_path(s.question_name), pc98::DOS_MAX_FILE_BYTES,
                                    bytes, nullptr))
            s.question_hash = runner::content_hash(bytes);
    }
    return s;
}

void show_program_error(std::string_view text) {
    write_stderr(escape_text(text, true));
}

int run_session(pc98::Machine& m, const Options& o, pc98::HostLink& link, bool copy_screen) {
    // Set before the program starts, so that its first output is already in the chosen language.
    pc98::set_language(m, o.language);
    int status = runner::run_zoq_main(m, link, o.program_args);

    // The program says only its usage when its file does not open; the
    // user also learns which file and why.
    if (status == 255 && !m.dos.failed_open.empty()) {
        // "NAME: REASON", the reason the C library's.
        const std::string& failed = m.dos.failed_open;
        // The last ": " is the divider, so a name that holds one stays whole: "A: B: REASON"
        // splits into "A: B: " and "REASON", and only the reason is translated.
        const size_t at = failed.rfind(": ");
        const std::string said =
            at == std::string::npos
                ? failed
                : failed.substr(0, at + 2) + std::string(tr(failed.substr(at + 2)));
        write_stderr("zoq: " + trf("%s (try zoq --help)", {escape_text(said)}) + "\n");
    }

    // What stays on the DOS screen after the program ends, as characters only:
    // nothing the program wrote can reach the user's terminal as a control code.
    if (copy_screen) write_stdout(pc98::console_text_utf8(m.console));
    return status;
}

} // namespace host
