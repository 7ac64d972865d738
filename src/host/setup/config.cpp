#include "host/setup/config.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "host/io/message_cap.h"
#include "host/io/output_file.h"
#include "host/io/own_link.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/runner/clock.h"
#include "host/setup/number.h"
#include "host/words/words.h"
#include "pc98/catalogue.h"
#include "pc98/host_file.h"

namespace host {

namespace {

// A settings file is a few lines; anything this big is something else.
constexpr uint64_t CONFIG_MAX_BYTES = 1 << 20;
// No setting is nearly this long; a longer line is not quoted back.
constexpr size_t CONFIG_MAX_LINE = 1024;

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Spaces, tabs and byte-order marks: the page's trim() takes a BOM for
// blank too, so a file an editor began with one reads the same in both.
std::string_view trim(std::string_view s) {
    for (;;) {
        if (s.starts_with(' ') || s.starts_with('\t'))
            s.remove_prefix(1);
        else if (s.starts_with(BOM))
            s.remove_prefix(BOM.size());
        else if (s.ends_with(' ') || s.ends_with('\t'))
            s.remove_suffix(1);
        else if (s.ends_with(BOM))
            s.remove_suffix(BOM.size());
        else
            return s;
    }
}

// One line as the reader takes it; the rewrite finds a setting's line by
// the same reading, so that it replaces the line that counts.
struct Line {
    int number = 0;
    std::string_view text, name, value; // views into the file's text, trimmed
    std::string error;                  // "" for a line to apply (or a blank one)
    bool blank = false;                 // blank or a comment
};

// Each line of text, in order, to f.
template <class F> void each_line(std::string_view text, F f) {
    Line line;
    size_t pos = 0;
    while (pos < text.size()) {
        ++line.number;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        line.name = line.value = {};
        line.error.clear();
        if (l.ends_with('\r')) l.remove_suffix(1);
        line.text = l = trim(l);
        line.blank = l.empty() || l[0] == '#';
        if (!line.blank) {
            // The key that types '=' is key.= ; the name ends at the first
            // '=' after its first character.
            const size_t eq = l.find('=', l.starts_with("key.") ? 5 : 1);
            if (l.size() > CONFIG_MAX_LINE) {
                line.error = tr("line too long");
            } else if (eq == std::string_view::npos) {
                line.error = trf("expected NAME = VALUE, not '%s'", {escape_text(l)});
            } else {
                line.name = trim(l.substr(0, eq));
                const std::string_view after = l.substr(eq + 1);
                line.value = trim(after.substr(0, after.find('#')));
                // An empty value stands just after the '='.
                if (line.value.empty()) line.value = after.substr(0, 0);
                if (line.value.empty())
                    line.error = trf("no value for '%s'", {escape_text(line.name)});
            }
        }
        f(line);
    }
}

// Matching is exact and case-sensitive: "Yes" gives nothing, which the caller can tell apart from
// a plain no.
std::optional<bool> parse_bool(std::string_view v) {
    for (std::string_view yes : {"yes", "true", "on", "1"})
        if (v == yes) return true;
    for (std::string_view no : {"no", "false", "off", "0"})
        if (v == no) return false;
    return std::nullopt;
}

// A yes-or-no setting has a flag, a number setting a number and its bounds.
struct Setting {
    std::string_view name;
    std::string_view option; // the command-line option that wins over it
    // A row sets one of flag and number. apply_line tests number first and otherwise follows flag,
    // so a row with neither would go through a null member pointer.
    bool Options::*flag = nullptr;
    int Options::*number = nullptr;
    int lo = 0, hi = 0;
};

// The option names must be spelled as parse_options records them. Note "pause", whose option is
// the opposite, --no-pause: once that is given, the file's pause is checked but not stored.
constexpr Setting SETTINGS[] = {
    {"scale", "--scale", nullptr, &Options::scale, 1, SCALE_MAX},
    {"fullscreen", "--fullscreen", &Options::fullscreen},
    {"aspect", "--aspect", &Options::aspect},
    {"volume", "--volume", nullptr, &Options::volume, 0, VOLUME_MAX},
    {"mute", "--mute", &Options::mute},
    {"pause", "--no-pause", &Options::pause},
};

// The error for one line, or "".
std::string apply_line(std::string_view name, std::string_view value, int line, Options& o) {
    const std::string shown = "'" + escape_text(value) + "'";
    if (name.starts_with("key.")) {
        const std::string_view key = name.substr(4);
        if (key.empty()) return std::string(tr("key. needs a key name, as in key.z = Z"));
        std::string why;
        const std::optional<KeyList> targets = parse_key_list(value, why);
        if (!targets) return trf("bad value %s for %s: %s", {shown, escape_text(name), why});
        o.bindings.keys.push_back({std::string(key), *targets, line});
        return "";
    }
    if (name.starts_with("pad")) {
        const size_t dot = name.find('.');
        const std::optional<int> pad = dot == std::string_view::npos
                                           ? std::nullopt
                                           : whole_number(name.substr(3, dot - 3), 1, PADS);
        const std::optional<PadButton> button =
            pad ? pad_button_by_name(name.substr(dot + 1)) : std::nullopt;
        if (!button)
            return trf("unknown setting '%s' (pad1.BUTTON or pad2.BUTTON, BUTTON one of a b x y "
                       "back start guide leftstick rightstick leftshoulder rightshoulder dpup "
                       "dpdown dpleft dpright)",
                       {escape_text(name)});
        std::string why;
        const std::optional<KeyList> targets = parse_key_list(value, why);
        if (!targets) return trf("bad value %s for %s: %s", {shown, escape_text(name), why});
        o.bindings.pads[*pad - 1][static_cast<int>(*button)] = *targets;
        return "";
    }
    if (name == "clock") {
        const std::optional<int> seconds = runner::parse_clock(value);
        if (!seconds)
            return trf("bad value %s for %s (%s)", {shown, "clock", runner::CLOCK_VALUES});
        if (!o.gave("--clock")) o.clock = *seconds;
        return "";
    }
    if (name == "lang") {
        if (!pc98::language_known(value))
            return trf("no language %s is built in (%s)", {shown, pc98::language_list()});
        if (!o.gave("--lang")) o.language = std::string(value);
        return "";
    }
    for (const Setting& s : SETTINGS) {
        if (s.name != name) continue;
        const bool given = o.gave(s.option);
        if (s.number) {
            const std::optional<int> n = whole_number(value, s.lo, s.hi);
            if (!n)
                return trf("bad value %s for %s (%s..%s)",
                           {shown, name, std::to_string(s.lo), std::to_string(s.hi)});
            if (!given) o.*s.number = *n;
            return "";
        }
        const std::optional<bool> b = parse_bool(value);
        if (!b) return trf("bad value %s for %s (yes or no)", {shown, name});
        if (!given) o.*s.flag = *b;
        return "";
    }
    return trf("unknown setting '%s'", {escape_text(name)});
}

} // namespace

std::string xdg_folder(const char* variable, const char* below_home) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/zoq";
    const char* home = std::getenv("HOME");
    // An empty HOME counts as none; otherwise the folder would land at the root, as in
    // "/.config/zoq".
    if (home && home[0] != '\0') return std::string(home) + "/" + below_home + "/zoq";
    return "";
}

std::string default_config_path() {
    const std::string folder = xdg_folder("XDG_CONFIG_HOME", ".config");
    // An empty folder is passed on as it is, so callers can test for "" instead of meeting
    // "/zoq.conf".
    return folder.empty() ? folder : folder + "/zoq.conf";
}

std::vector<ConfigError> apply_config(std::string_view text, Options& o) {
    std::vector<ConfigError> errors;
    each_line(text, [&](const Line& l) {
        if (l.blank) return;
        std::string e = l.error.empty() ? apply_line(l.name, l.value, l.number, o) : l.error;
        if (!e.empty()) errors.push_back({l.number, std::move(e)});
    });
    return errors;
}

std::string with_setting(std::string_view text, std::string_view name, std::string_view value) {
    std::string_view last; // the value of the last line for name
    bool found = false;
    each_line(text, [&](const Line& l) {
        // A line with no value counts too: "volume =" is to be filled in.
        if (!l.blank && l.name == name) {
            last = l.value;
            // One the value would make too long to read has a line after it.
            found = l.text.size() - l.value.size() + value.size() + 1 <= CONFIG_MAX_LINE;
        }
    });
    std::string out(text);
    if (found) {
        const size_t at = static_cast<size_t>(last.data() - text.data());
        const bool bare = last.empty() && text[at - 1] == '='; // "volume =" and nothing
        return out.replace(at, last.size(), (bare ? " " : "") + std::string(value));
    }
    // A line added ends as the file's lines do.
    const size_t nl = text.rfind('\n');
    const bool crlf = nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r';
    if (!out.empty() && out != BOM && !out.ends_with('\n')) out += crlf ? "\r\n" : "\n";
    return out + std::string(name) + " = " + std::string(value) + (crlf ? "\r\n" : "\n");
}

bool save_setting(const Options& o, std::string_view name, std::string_view value, std::string& why,
                  std::string* followed) {
    if (followed) followed->clear();
    if (o.no_config) return true;
    const std::string path = o.config.empty() ? default_config_path() : o.config;
    if (path.empty()) return true;
    auto fail = [&](const std::string& reason) {
        why = escape_text(path) + ": " + reason;
        return false;
    };
    std::string target;
    if (!follow_own_link(path, target, why)) return fail(why);
    std::string text;
    struct stat st;
    const bool there = ::lstat(target.c_str(), &st) == 0;
    if (there && !pc98::read_regular_file(target, CONFIG_MAX_BYTES, text, &why)) return fail(why);
    std::error_code ec;
    if (!there)
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    const FileIds none; // the file the run read is the one to replace
    OutputFile out;
    if (!out.open(target, OutputMode::replace, none, why) ||
        (there && !out.keep_attributes(st, why)))
        return fail(why);
    out.write(with_setting(text, name, value));
    if (!out.commit(why)) return fail(why);
    if (followed && target != path)
        *followed = trf("%s is a symbolic link: the settings are saved in %s",
                        {escape_text(path), escape_text(target)});
    return true;
}

bool load_config(Options& o) {
    if (o.no_config) return true;
    std::string path = o.config;
    const bool named = !path.empty();
    if (!named) {
        // A headless run repeats exactly wherever it runs: no settings of
        // the user's unless asked for.
        if (o.headless) return true;
        path = default_config_path();
        std::error_code ec;
        if (path.empty() ||
            std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found)
            return true;
    }
    std::string text, why;
    if (!pc98::read_regular_file(path, CONFIG_MAX_BYTES, text, &why)) {
        write_stderr("zoq: " +
                     trf("cannot read the settings in %s: %s", {escape_text(path), host::tr(why)}) +
                     "\n");
        return !named;
    }
    o.bindings.file = path;
    // Its lang = speaks for its own messages too, wherever the line stands.
    Options ahead = o;
    apply_config(text, ahead);
    choose_words(ahead.language);
    MessageCap cap;
    for (const ConfigError& e : apply_config(text, o))
        if (cap.show(e.line, e.message))
            write_stderr("zoq: " + escape_text(path) + ":" + std::to_string(e.line) + ": " +
                         e.message + "\n");
    write_stderr(cap.unshown("zoq: " + escape_text(path)));
    return true;
}

} // namespace host
