// The studio's preview: one question file run unpaced on the script runner
// to its question's screen, that frame handed to the page as RGBA; and the
// program's own converter between UTF-8 and Shift-JIS for the studio's
// files. The page calls these functions on one warm instance: every preview
// is a fresh machine, the font stays loaded.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "host/render/frame.h"
#include "host/runner/runner.h"
#include "host/session/session.h"
#include "host/setup/options.h"
#include "host/web/rgba.h"
#include "host/words/words.h"
#include "pc98/sjis.h"

namespace {

// The menu, the one-player game, the question on the screen with its clock
// drawn: what the page's tests and a headless run's script do.
const char* const SCRIPT_JA =
    "until Ｅnd Programe\nwait 100\npress RETURN\nuntil 残り\nwait 300\nsnap q\n";
const char* const SCRIPT_EN =
    "until End Program\nwait 100\npress RETURN\nuntil Time\nwait 300\nsnap q\n";

std::vector<uint8_t> rgba;
std::string message; // why the last preview drew nothing, in English: the page says it in its words
std::string converted;

} // namespace

extern "C" {

// Runs the question file at `path` (in the current folder) with the data and
// font in /data; the frame's RGBA (640 x 400 x 4) or null, then the reason
// is zoq_preview_message().
EMSCRIPTEN_KEEPALIVE const uint8_t* zoq_preview(const char* path, int english, double start) {
    message.clear();
    const std::string start_arg = std::to_string(static_cast<uint64_t>(start));
    std::vector<std::string> args = {"zoq",    "--headless",     "--data-dir",   "/data",
                                     "--font", "/data/font.zqf", "--start-time", start_arg};
    if (english) args.insert(args.end(), {"--lang", "en"});
    args.insert(args.end(), {"--", path});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    host::Options o;
    if (host::parse_options(static_cast<int>(argv.size()), argv.data(), o) !=
        host::ParseResult::run) {
        message = host::words_text("bad options");
        return nullptr;
    }
    runner::RunnerLink link;
    link.runner.script.load(english ? SCRIPT_EN : SCRIPT_JA);
    link.runner.report = [](const std::string&) {};
    bool shot = false;
    link.runner.snap = [&](const pc98::Machine& m, const std::string&, std::string&) {
        std::vector<uint8_t> rgb;
        host::render_frame(m, host::load_font(o.font), rgb);
        host::to_rgba(rgb, rgba);
        shot = true;
        return true;
    };
    try {
        pc98::Machine m(host::machine_config(o));
        link.runner.start(m);
        host::run_session(m, o, link, false);
    } catch (const std::exception& e) {
        message = e.what();
        return nullptr;
    }
    if (shot) return rgba.data();
    message = link.errors.empty() ? link.runner.failure : link.errors;
    if (message.empty())
        message = host::words_text("the program ended before its question's screen");
    return nullptr;
}

EMSCRIPTEN_KEEPALIVE const char* zoq_preview_message() {
    return message.c_str();
}

// UTF-8 to Shift-JIS; *unconvertible counts the characters that became 〓.
EMSCRIPTEN_KEEPALIVE const char* zoq_to_sjis(const char* utf8, int bytes, int* size,
                                             int* unconvertible) {
    converted = pc98::utf8_to_sjis(std::string_view(utf8, bytes), unconvertible);
    *size = static_cast<int>(converted.size());
    return converted.data();
}

// A file's bytes as the program reads them, as UTF-8 text; *sjis says
// whether they were Shift-JIS.
EMSCRIPTEN_KEEPALIVE const char* zoq_to_utf8(const char* raw, int bytes, int* size, int* sjis) {
    const std::string_view in(raw, bytes);
    *sjis = pc98::text_is_utf8(in) ? 0 : 1;
    converted = *sjis ? pc98::sjis_to_utf8(in) : std::string(in);
    *size = static_cast<int>(converted.size());
    return converted.data();
}

} // extern "C"
