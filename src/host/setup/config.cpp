#include "host/setup/config.h"

#include <cstdlib>
#include <filesystem>

#include "host/io/message_cap.h"
#include "host/io/output_file.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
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

std::string_view trim(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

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
    bool Options::*flag = nullptr;
    int Options::*number = nullptr;
    int lo = 0, hi = 0;
};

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
    if (home && home[0] != '\0') return std::string(home) + "/" + below_home + "/zoq";
    return "";
}

std::string default_config_path() {
    const std::string folder = xdg_folder("XDG_CONFIG_HOME", ".config");
    return folder.empty() ? folder : folder + "/zoq.conf";
}

std::vector<ConfigError> apply_config(std::string_view text, Options& o) {
    std::vector<ConfigError> errors;
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++line;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        if (l.ends_with('\r')) l.remove_suffix(1);
        l = trim(l);
        if (l.empty() || l[0] == '#') continue;
        if (l.size() > CONFIG_MAX_LINE) {
            errors.push_back({line, std::string(tr("line too long"))});
            continue;
        }
        // The key that types '=' is key.= ; the name ends at the first '='
        // after its first character.
        const size_t eq = l.find('=', l.starts_with("key.") ? 5 : 1);
        if (eq == std::string_view::npos) {
            errors.push_back({line, trf("expected NAME = VALUE, not '%s'", {escape_text(l)})});
            continue;
        }
        const std::string_view name = trim(l.substr(0, eq));
        std::string_view value = l.substr(eq + 1);
        if (size_t hash = value.find('#'); hash != std::string_view::npos)
            value = value.substr(0, hash);
        value = trim(value);
        if (value.empty()) {
            errors.push_back({line, trf("no value for '%s'", {escape_text(name)})});
            continue;
        }
        if (std::string e = apply_line(name, value, line, o); !e.empty())
            errors.push_back({line, std::move(e)});
    }
    return errors;
}

std::string with_setting(std::string_view text, std::string_view name, std::string_view value) {
    size_t at = std::string_view::npos, at_end = 0; // the value's bytes in the last line for name
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view l = text.substr(pos, end - pos);
        const size_t eq = l.find('=');
        if (eq != std::string_view::npos && trim(l.substr(0, eq)) == name) {
            std::string_view v = l.substr(eq + 1);
            v = v.substr(0, v.find('#'));
            const size_t a = v.find_first_not_of(" \t\r");
            at = pos + eq + 1 + (a == std::string_view::npos ? 0 : a);
            at_end =
                a == std::string_view::npos ? at : pos + eq + 1 + v.find_last_not_of(" \t\r") + 1;
        }
        pos = end + 1;
    }
    std::string out(text);
    if (at != std::string_view::npos) {
        const bool bare = at_end == at && text[at - 1] == '='; // "volume =" and nothing
        return out.replace(at, at_end - at, (bare ? " " : "") + std::string(value));
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + std::string(name) + " = " + std::string(value) + "\n";
}

bool save_setting(const Options& o, std::string_view name, std::string_view value,
                  std::string& why) {
    if (o.no_config) return true;
    const std::string path = o.config.empty() ? default_config_path() : o.config;
    if (path.empty()) return true;
    std::string text;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) &&
        !pc98::read_regular_file(path, CONFIG_MAX_BYTES, text, &why))
        return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return write_whole_file(path, with_setting(text, name, value), FileIds{}, why);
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
