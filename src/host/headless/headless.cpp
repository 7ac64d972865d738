#include "host/headless/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/headless/snapshot.h"
#include "host/headless/trace.h"
#include "host/io/signals.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/net/net_play.h"
#include "host/render/audio.h"
#include "host/session/session.h"
#include "host/words/words.h"
#include "pc98/host_file.h"

namespace host {

namespace {

constexpr int WAV_RATE = 44'100;

std::string machine_clock(uint64_t ns) {
    uint64_t s = ns / 1'000'000'000;
    char text[32];
    std::snprintf(
        text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
        static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    return text;
}

struct HeadlessLink : pc98::HostLink {
    const Options& options;
    runner::Runner runner;
    FileIds inputs;
    TraceFile trace;
    WavWriter wav;
    bool wav_open = false;
    std::optional<BeeperRecorder> recorder;
    Snapshots snaps;
    OutputFile record_file; // --record
    runner::Recorder keys;
    runner::KeyTimeline timeline; // the keys the machine gets, and the record's
    net::NetGame* net = nullptr;  // a network game's lockstep
    bool net_stopped = false;     // it ended the run

    explicit HeadlessLink(const Options& o) : options(o) {
        runner.keys = &timeline;
        runner.note = [this](const pc98::Machine& m, std::string_view event) {
            trace.write(m.now, event);
        };
        runner.snap = [this](const pc98::Machine& m, const std::string& name, std::string& error) {
            return snaps.take(m, name, error);
        };
        // A step's message quotes the script's name and line.
        runner.report = [](const std::string& message) {
            if (!message.empty()) write_stderr(escape_text(message, true) + "\n");
        };
    }

    void frame(pc98::Machine& m) override {
        // A network game's record marks the clock each second as the
        // window's does: the two sides' records are one whichever hosts play.
        if (net && timeline.recorder) keys.frame(m);
        if (int sig = ending_signal()) {
            trace.write(m.now, std::string("signal ") + signal_name(sig));
            runner.stop(m, 128 + sig, "");
        }
    }

    void wake(pc98::Machine& m, pc98::WakeSet due) override {
        if (net && (due & pc98::wake_bit(net->slot))) net->wake(m);
        if (due & pc98::wake_bit(timeline.slot)) timeline.wake(m);
        if (due & pc98::wake_bit(runner.slot)) runner.wake(m);
    }

    void beeper(pc98::Machine&, uint64_t ns, bool on, uint16_t divisor) override {
        trace.write(ns, on ? "beep on " + std::to_string(divisor) : std::string("beep off"));
        if (recorder && !recorder->stopped()) {
            recorder->event({ns, on, divisor});
            if (recorder->stopped()) say_recording_stopped();
        }
    }

    void say_recording_stopped() {
        write_stderr("zoq: " +
                     trf("the recording in %s stops at %s of machine time: a WAV file holds no "
                         "more than 4 GiB",
                         {escape_text(options.wav), machine_clock(recorder->stopped_at_ns())}) +
                     "\n");
    }

    void error_output(std::string_view text) override { show_program_error(text); }
};

// A key script longer than this is no script.
constexpr uint64_t SCRIPT_MAX_BYTES = 16u << 20;

bool fail(const std::string& message) {
    write_stderr("zoq: " + message + "\n");
    return false;
}

// As FILE:LINE: message, then the line as written.
bool script_fail(const std::string& script, int line, const std::string& message,
                 const std::string& source) {
    write_stderr(escape_text(script) + ":" + std::to_string(line) + ": " + escape_text(message) +
                 "\n    " + escape_text(source) + "\n");
    return false;
}

// The files the script's snapshots will write, each held before the run to
// what its write will be held to (in a folder that stands already).
bool plan_snapshots(const Options& o, const HeadlessLink& link,
                    std::vector<PlannedOutput>& outputs) {
    std::error_code ec;
    const bool folder_stands = std::filesystem::is_directory(o.snapshots, ec);
    std::set<std::string> names;
    bool ok = true;
    link.runner.script.for_each_step([&](const runner::Step& s) {
        if (!ok || s.kind != runner::StepKind::snap || !names.insert(s.text).second) return;
        for (const char* ext : {".txt", ".png"}) {
            const std::string path = (std::filesystem::path(o.snapshots) / (s.text + ext)).string();
            std::string why;
            if (folder_stands && !output_allowed(path, OutputMode::replace, link.inputs, why)) {
                ok = script_fail(o.script, s.line, trf("snapshot %s: %s", {path, why}), s.source);
                return;
            }
            outputs.push_back({path, trf("%s of snap %s (%s)",
                                         {escape_text(path), s.text,
                                          escape_text(o.script) + ":" + std::to_string(s.line)})});
        }
    });
    return ok;
}

// Everything that can be refused is refused before the machine starts. A
// run whose question file does not open only shows the usage screen and
// writes nothing.
bool prepare(const Options& o, HeadlessLink& link) {
    if (!o.script.empty()) {
        std::string text;
        std::string why;
        if (!pc98::read_regular_file(o.script, SCRIPT_MAX_BYTES, text, &why))
            return fail(trf("cannot read script %s: %s", {escape_text(o.script), host::tr(why)}));
        if (auto e = link.runner.script.load(std::move(text)))
            return script_fail(o.script, e->line, e->message, e->source);
        // Snapshots go where --snapshots says, never into whatever folder
        // the run happens to start in.
        std::optional<runner::Step> snap;
        if (o.snapshots.empty())
            link.runner.script.for_each_step([&snap](const runner::Step& s) {
                if (s.kind == runner::StepKind::snap && !snap) snap = s;
            });
        if (snap)
            return script_fail(
                o.script, snap->line,
                std::string(tr("snap needs --snapshots DIR, the folder for its files")),
                snap->source);
        link.runner.script_name = o.script;
    } else {
        // Without a script the program runs until it ends, but no longer than the limit.
        link.runner.limit_ns = UNSCRIPTED_LIMIT_NS;
        link.runner.limit_message =
            "zoq: " + std::string(tr("the program still ran after 10 minutes of machine time"));
        link.runner.after_steps_ns = UINT64_MAX;
    }
    if (std::string why; !o.font.empty() && !preload_font(o.font, why))
        return fail(escape_text(why));
    if (!question_file_opens(o)) {
        link.snaps.enabled = false;
        return true;
    }
    link.inputs = run_inputs(o);
    link.snaps.inputs = &link.inputs;
    link.snaps.font_path = o.font;
    std::string why;
    if (!o.trace.empty() && !link.trace.open(o.trace, link.inputs, why))
        return fail(trf("cannot write trace %s: %s", {escape_text(o.trace), host::tr(why)}));
    if (!o.wav.empty()) {
        if (!link.wav.open(o.wav, WAV_RATE, link.inputs, why))
            return fail(trf("cannot write %s: %s", {escape_text(o.wav), host::tr(why)}));
        link.wav_open = true;
    }
    if (!o.record.empty() &&
        !link.record_file.open(o.record, OutputMode::replace, link.inputs, why))
        return fail(trf("cannot write %s: %s", {escape_text(o.record), host::tr(why)}));
    std::vector<PlannedOutput> outputs = planned_outputs(o);
    if (!o.snapshots.empty() && !plan_snapshots(o, link, outputs)) return false;
    if (std::string both = shared_output(outputs); !both.empty()) return fail(both);
    if (!o.snapshots.empty()) {
        // The folder itself, never the ones above it: a typo makes no tree.
        std::error_code ec;
        if (!std::filesystem::is_directory(o.snapshots, ec) &&
            ::mkdir(o.snapshots.c_str(), 0777) != 0) {
            const int err = errno == EEXIST ? ENOTDIR : errno;
            const std::string dir = escape_text(o.snapshots), reason = std::strerror(err);
            return fail(err == ENOENT ? trf("cannot make snapshot folder %s: %s (the folders "
                                            "above it are not made)",
                                            {dir, reason})
                                      : trf("cannot make snapshot folder %s: %s", {dir, reason}));
        }
        link.snaps.dir = o.snapshots;
    }
    return true;
}

// The steps' keys go to the lockstep, the merged timeline's to the
// machine; the trace holds what the machine sees, the same on both sides.
void plug_net_game(HeadlessLink& link, net::NetGame& game) {
    link.net = &game;
    link.runner.note_steps = false;
    // The other side may play on after this script's last step.
    link.runner.after_steps_ns = UINT64_MAX;
    link.timeline.relay = [&link, &game](pc98::Machine& m, bool down, uint8_t scan) {
        if (game.local_key(m, down, scan)) return;
        const std::string key = runner::key_label(scan);
        link.runner.stop(
            m, STATUS_BAD_INPUT,
            "zoq: " + (game.watching()
                           ? trf("the script presses %s, which is not a key of anyone's: a "
                                 "spectator presses none",
                                 {key})
                       : game.player() == net::Player::one
                           ? trf("the script presses %s, which is not a key of player 1 (Z X C "
                                 "and the menu keys)",
                                 {key})
                           : trf("the script presses %s, which is not a key of player 2 (Z X C "
                                 "or keypad 1 2 3 and the menu keys)",
                                 {key})));
    };
    link.timeline.note = link.runner.note;
    game.apply = [&link](pc98::Machine& m, const net::KeyChange& c) {
        link.timeline.add(m, c.at_ns, c.down, c.scan);
    };
    game.stop = [&link](pc98::Machine& m, int status, const std::string& why) {
        link.net_stopped = true;
        link.runner.stop(m, status, why);
    };
}

// --wav /dev/stdout | aplay: the screen's text would land in the stream.
bool is_stdout(const std::string& path) {
    struct stat out, st;
    return !path.empty() && ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(path.c_str(), &st) == 0 &&
           out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

} // namespace

int run_headless(const Options& given) {
    // From the start: a signal while the outputs are made still ends the run
    // at its first frame, with what it traced.
    catch_signals();
    Options o = given;
    HeadlessLink link(o);
    if (!prepare(o, link)) return STATUS_BAD_INPUT;
    take_record_start(link.runner.script, o, true);
    net::NetGame game;
    if (net_game_wanted(o)) {
#ifdef __EMSCRIPTEN__
        // Emscripten's sockets are no TCP under Node: the connection would
        // never come.
        return fail(std::string(tr("a network game runs in the native zoq only"))),
               STATUS_BAD_INPUT;
#endif
        if (!question_file_opens(o))
            return fail(std::string(tr("a network game needs a question file that opens"))),
                   STATUS_BAD_INPUT;
        if (int status = connect_net_game(o, game); status >= 0) return status;
        plug_net_game(link, game);
    }

    pc98::Machine m(machine_config(o));
    // The machine records the program's exit call itself; the host adds the
    // exit line only for the other ends (switch-off, a return from main).
    bool exit_recorded = false;
    if (link.trace.active())
        m.trace = [&link, &exit_recorded](uint64_t ns, std::string_view event) {
            exit_recorded = event.starts_with("exit ");
            link.trace.write(ns, event);
        };
    if (link.wav_open)
        link.recorder.emplace(pc98::beeper_clock_hz(m), WAV_RATE, o.volume, link.wav);
    if (link.record_file.is_open()) {
        link.keys.sink = [&link](std::string_view text) { link.record_file.write(text); };
        link.keys.begin(record_start(o, m));
        link.timeline.recorder = &link.keys;
    }
    link.runner.start(m);
    if (link.net) game.start(m);

    int status = run_session(m, o, link, !is_stdout(o.trace) && !is_stdout(o.wav));
    // The other side hears how this one ended, and has its last say.
    if (link.net && !link.net_stopped)
        game.finish(m, link.runner.status >= 0 ? net::Reason::left : net::Reason::ended);
    if (!exit_recorded) link.trace.write(m.now, "exit " + std::to_string(status));
    // The record runs on to the same end.
    if (link.runner.status >= 0)
        link.keys.mark(m);
    else
        link.keys.ended(m);

    // A write that failed is said; after a signal the status stays 128 + N
    // (SIGHUP: the terminal written to has gone).
    const bool by_signal = ending_signal() != 0;
    auto not_written = [&](const std::string& message) {
        fail(message);
        if (!by_signal) status = STATUS_BAD_INPUT;
    };
    std::string why;
    if (!link.trace.close(why))
        not_written(trf("cannot write trace %s: %s", {escape_text(o.trace), host::tr(why)}));
    if (link.record_file.is_open() && !link.record_file.commit(why))
        not_written(trf("cannot write %s: %s", {escape_text(o.record), host::tr(why)}));
    if (link.recorder) {
        bool stopped_before = link.recorder->stopped();
        if (!link.recorder->render_to(m.now, true) && !stopped_before) link.say_recording_stopped();
        if (!link.wav.finish(why))
            not_written(trf("cannot write %s: %s", {escape_text(o.wav), host::tr(why)}));
    }
    if (int e = stdout_error())
        not_written(trf("cannot copy the screen to standard output: %s", {std::strerror(e)}));
    return status;
}

} // namespace host
