/*
 * Turns script text into Steps a line at a time, and builds the same Steps for callers in code.
 * Text goes through parse_line, whose ScriptState carries the timeout in force, the waits so far
 * and the line count from one line to the next. Script reads its text twice: load and append check
 * it with one state and drop the steps, then next reads it again with a second state as the run
 * goes. What next reads has therefore already passed the check.
 */
#include "host/runner/script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "host/setup/number.h"
#include "pc98/catalogue.h"
#include "pc98/scancodes.h"

namespace runner {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trim_left(s);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits off the first word of s.
std::string_view next_word(std::string_view& s) {
    s = trim_left(s);
    size_t n = 0;
    while (n < s.size() && !is_blank(s[n])) ++n;
    // Empty when only blanks are left, which the callers take as a missing argument.
    std::string_view w = s.substr(0, n);
    s.remove_prefix(n);
    return w;
}

// A '#' that starts a word starts a comment.
std::string_view strip_comment(std::string_view s) {
    // Within a word '#' is ordinary: "a#b" stays whole, while "press A #x" is cut to "press A ".
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || is_blank(s[i - 1]))) return s.substr(0, i);
    return s;
}

std::optional<uint64_t> parse_ms(std::string_view s) {
    // The whole 64-bit range passes here, so callers compare with SCRIPT_LIMIT_MS before they add
    // or multiply.
    return host::whole_number<uint64_t>(s, 0, UINT64_MAX);
}

const std::string BEYOND_LIMIT =
    "a script runs for at most " + std::to_string(SCRIPT_LIMIT_HOURS) + " hours of machine time";

} // namespace

std::optional<uint8_t> parse_key(std::string_view name) {
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        unsigned v = 0;
        std::string_view hex = name.substr(2);
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
        // The end test refuses digits followed by something else, such as "0x1G"; codes above 0x7F
        // are refused too.
        if (ec != std::errc{} || end != hex.data() + hex.size() || v > 0x7F) return std::nullopt;
        return static_cast<uint8_t>(v);
    }
    std::string upper(name);
    // Only ASCII letters change, whatever the locale; other bytes reach the lookup as written.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return pc98::scan_code_by_name(upper);
}

std::string key_label(uint8_t scan) {
    if (auto name = pc98::key_name(scan)) return std::string(*name);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", scan);
    return hex;
}

bool valid_snapshot_name(std::string_view name) {
    // No path separator is allowed below, so these two are the names left that would mean a
    // directory.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

namespace {

// The next line of text from at, without its line feed; at moves past it.
std::string_view next_line(std::string_view text, size_t& at) {
    const size_t nl = text.find('\n', at);
    const std::string_view line = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
    // A last line without a line feed puts at on the text's end, which stops the callers' loops; a
    // text that ends in a line feed gives no extra empty line.
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    return line;
}

// Appends the steps of one line.
std::optional<ScriptError> parse_line(ScriptState& state, std::string_view raw,
                                      std::vector<Step>& out) {
    uint64_t& timeout = state.timeout_ms;
    uint64_t& waited = state.waited_ms;
    // Counted before any return, so blank and comment lines have numbers too.
    const int line_no = ++state.line;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string source = clip_quote(raw);
    auto fail = [&](std::string message) {
        return ScriptError{line_no, std::move(message), source};
    };

    std::string_view rest = raw;
    std::string_view cmd = next_word(rest);
    // Comment lines have to be caught here, since strip_comment runs only after until has taken
    // its text.
    if (cmd.empty() || cmd.front() == '#') return std::nullopt;
    Step step;
    step.line = line_no;
    step.source = source;

    if (cmd == "until") {
        // The text is the rest of the line as written, '#' included.
        std::string_view t = trim(rest);
        if (t.empty()) return fail("until needs a text");
        step.kind = StepKind::until;
        step.text = std::string(t);
        // The step keeps the timeout in force at its own line; a later timeout line does not
        // change it. The product fits, as timeout is at most SCRIPT_LIMIT_MS.
        step.ns = timeout * NS_PER_MS;
        out.push_back(step);
        return std::nullopt;
    }

    rest = strip_comment(rest);
    std::string_view arg = next_word(rest);
    std::string_view arg2 = next_word(rest);
    // Refuses a third word for every command below, so the branches have only arg and arg2 to look
    // at.
    if (!trim(rest).empty()) return fail("too many arguments to " + clip_quote(cmd));

    if (cmd == "start-time" || cmd == "lang") {
        // How the run was started, for a record: before the first step.
        if (state.stepped) return fail(std::string(cmd) + " comes before the script's steps");
        if (arg.empty() || !arg2.empty()) return fail(std::string(cmd) + " needs one value");
        if (cmd == "lang") {
            if (!pc98::language_known(std::string(arg)))
                return fail("no language '" + clip_quote(arg) + "' is built in (" +
                            pc98::language_list() + ")");
            state.language = std::string(arg);
            return std::nullopt;
        }
        // Nine decimals make the result nanoseconds: 12.5 becomes 12500000000. The largest time
        // allowed, about 4.3e18 ns, still fits in 64 bits.
        auto ns = host::scaled_decimal(arg, 9, START_TIME_MAX_SECONDS);
        if (!ns) return fail("start-time needs seconds since 1970 (a fraction: 12.5)");
        state.start_time_ns = *ns;
        return std::nullopt;
    }
    state.stepped = true;

    if (cmd == "at") {
        auto ns = host::scaled_decimal(arg, 6, SCRIPT_LIMIT_MS);
        if (!ns || !arg2.empty())
            return fail("at needs the milliseconds since power-on (to the ns: 12.000345)");
        // Compared in nanoseconds so that a fraction over the limit counts: 43200000.000001 is
        // refused.
        if (*ns > SCRIPT_LIMIT_MS * NS_PER_MS) return fail("at too late: " + BEYOND_LIMIT);
        // A clock time, not a length, so it raises the sum instead of adding to it: after "wait
        // 500", "at 2000" makes it 2000, and "at 300" would leave it at 500.
        waited = std::max(waited, *ns / NS_PER_MS);
        step.kind = StepKind::at;
        step.ns = *ns;
        out.push_back(step);
        return std::nullopt;
    }
    if (cmd == "wait" || cmd == "timeout") {
        auto ms = parse_ms(arg);
        if (!ms) return fail(std::string(cmd) + " needs a number of milliseconds");
        if (!arg2.empty()) return fail("too many arguments to " + std::string(cmd));
        // Checked before the sum below: with both terms at most SCRIPT_LIMIT_MS, the addition
        // cannot wrap around.
        if (*ms > SCRIPT_LIMIT_MS) return fail(std::string(cmd) + " too long: " + BEYOND_LIMIT);
        if (cmd == "timeout") {
            // Makes no step; it only changes the state for the until and settle lines after it.
            timeout = *ms;
            return std::nullopt;
        }
        waited += *ms;
        if (waited > SCRIPT_LIMIT_MS) return fail("the waits add up to too long: " + BEYOND_LIMIT);
        // The kind is left at its default, which is wait.
        step.ns = *ms * NS_PER_MS;
        out.push_back(step);
    } else if (cmd == "settle") {
        if (!arg.empty()) return fail("too many arguments to settle");
        step.kind = StepKind::settle;
        step.ns = timeout * NS_PER_MS;
        out.push_back(step);
    } else if (cmd == "down" || cmd == "up" || cmd == "press") {
        if (arg.empty()) return fail(std::string(cmd) + " needs a key");
        auto scan = parse_key(arg);
        if (!scan) return fail("unknown key '" + clip_quote(arg) + "'");
        uint64_t hold = DEFAULT_PRESS_MS;
        if (!arg2.empty()) {
            if (cmd != "press") return fail("too many arguments to " + std::string(cmd));
            auto ms = parse_ms(arg2);
            if (!ms) return fail("bad hold time '" + clip_quote(arg2) + "'");
            if (*ms > SCRIPT_LIMIT_MS) return fail("hold too long: " + BEYOND_LIMIT);
            hold = *ms;
        }
        step.scan = *scan;
        if (cmd == "press") {
            // The hold is machine time like any wait, so it counts towards the script's limit: ten
            // plain presses add 1000 ms.
            waited += hold;
            if (waited > SCRIPT_LIMIT_MS)
                return fail("the waits add up to too long: " + BEYOND_LIMIT);
            step.kind = StepKind::down;
            out.push_back(step);
            // Copied from the step so that the wait also carries the press line's number and
            // source for messages.
            Step hold_step = step;
            hold_step.kind = StepKind::wait;
            hold_step.ns = hold * NS_PER_MS;
            out.push_back(hold_step);
            step.kind = StepKind::up;
        } else {
            step.kind = cmd == "down" ? StepKind::down : StepKind::up;
        }
        // Either the lone down or up, or the release that ends a press.
        out.push_back(step);
    } else if (cmd == "snap") {
        // A missing name is empty and fails here as well, with the same message.
        if (!valid_snapshot_name(arg))
            return fail("snapshot name must be letters, digits, '-', '_' or '.'");
        if (!arg2.empty()) return fail("too many arguments to snap");
        step.kind = StepKind::snap;
        step.text = std::string(arg);
        out.push_back(step);
    } else if (cmd == "digest") {
        if (!arg.empty()) return fail("digest takes no arguments");
        step.kind = StepKind::digest;
        out.push_back(step);
    } else {
        return fail("unknown command '" + clip_quote(cmd) + "'");
    }
    return std::nullopt;
}

} // namespace

// On an error, out keeps the steps of the lines before the faulty one.
std::optional<ScriptError> parse_script(std::string_view text, std::vector<Step>& out) {
    ScriptState state;
    for (size_t at = 0; at < text.size();)
        if (auto e = parse_line(state, next_line(text, at), out)) return e;
    return std::nullopt;
}

// Starts from an empty Script and fills the members only after the last line has passed, so a
// failed load leaves no steps to run. The reading position and its state stay at the beginning for
// next.
std::optional<ScriptError> Script::load(std::string text) {
    *this = Script();
    ScriptState state;
    std::vector<Step> steps;
    size_t end = 0;
    for (size_t at = 0; at < text.size();) {
        // Emptied for each line, so the check holds one line's steps at most, however long the
        // text.
        steps.clear();
        if (auto e = parse_line(state, next_line(text, at), steps)) return e;
        // at is already past the line here. Trailing comments and blanks stay outside end: for
        // "wait 5\n# x\n" it is 7, and done() holds once the wait has been read.
        if (!steps.empty()) end = at;
    }
    start_time_ns_ = state.start_time_ns;
    language_ = state.language;
    text_ = std::move(text);
    end_ = end;
    checked_ = state;
    return std::nullopt;
}

// Works on copies of the text and the checked state, so a fault in more leaves the script as it
// was. at_ and state_ are not touched: next goes on from where it stood.
std::optional<ScriptError> Script::append(std::string_view more) {
    ScriptState state = checked_;
    std::vector<Step> steps;
    std::string text = text_;
    // Keeps the first new line from running on from an unfinished last one: "wait 5" and "0" would
    // otherwise read as "wait 50".
    if (!text.empty() && text.back() != '\n') text += '\n';
    const size_t from = text.size();
    text += more;
    size_t end = end_;
    for (size_t at = from; at < text.size();) {
        steps.clear();
        if (auto e = parse_line(state, next_line(text, at), steps)) return e;
        // Without new steps end_ stays put. A trailing timeout line left beyond it is still read
        // by next once a later append brings steps.
        if (!steps.empty()) end = at;
    }
    text_ = std::move(text);
    end_ = end;
    checked_ = state;
    return std::nullopt;
}

bool Script::next(std::vector<Step>& out) {
    // out may already hold steps, so growth is the test. Lines without steps are parsed on the way
    // for what they change in state_, and the result of parse_line is dropped because load or
    // append has checked these lines.
    const size_t before = out.size();
    while (at_ < end_ && out.size() == before) parse_line(state_, next_line(text_, at_), out);
    return out.size() > before;
}

void Script::for_each_step(const std::function<void(const Step&)>& f) const {
    // A state of its own from the first line on, so the walk neither depends on nor moves the
    // reading position of next.
    ScriptState state;
    std::vector<Step> steps;
    for (size_t at = 0; at < end_;) {
        steps.clear();
        parse_line(state, next_line(text_, at), steps);
        // The reference is good only during the call, as the next line clears the vector.
        for (const Step& s : steps) f(s);
    }
}

std::string clip_quote(std::string_view text) {
    if (text.size() <= QUOTE_MAX_BYTES) return std::string(text);
    // text[n] is the first byte left out. While it is a UTF-8 continuation byte the cut moves
    // back, so a character that straddles it is dropped whole: with a two-byte one at 199 in 300
    // bytes, 199 are kept and "101 more bytes" reported.
    size_t n = QUOTE_MAX_BYTES;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n)) + "… (" + std::to_string(text.size() - n) +
           " more bytes)";
}

Step wait_step(uint64_t ms) {
    // No script limit applies here; ms must stay below about 1.8e13 or the product wraps.
    return wait_ns_step(ms * NS_PER_MS);
}

Step wait_ns_step(uint64_t ns) {
    Step s;
    s.ns = ns;
    return s;
}

Step at_step(uint64_t ns) {
    Step s;
    s.kind = StepKind::at;
    s.ns = ns;
    return s;
}

Step key_step(StepKind down_or_up, uint8_t scan) {
    // The kind is taken as given, so the caller must pass down or up.
    Step s;
    s.kind = down_or_up;
    s.scan = scan;
    return s;
}

std::vector<Step> press_steps(uint8_t scan, uint64_t hold_ms) {
    // The same three steps as a press line, but without a line number or source.
    return {key_step(StepKind::down, scan), wait_step(hold_ms), key_step(StepKind::up, scan)};
}

Step until_text(std::string text, uint64_t timeout_ms) {
    Step s;
    s.kind = StepKind::until;
    s.ns = timeout_ms * NS_PER_MS;
    s.text = std::move(text);
    return s;
}

Step until_test(std::function<bool(const pc98::Machine&)> test, std::string what,
                uint64_t timeout_ms) {
    // The description goes where an until keeps its text; the test set next is what decides.
    Step s = until_text(std::move(what), timeout_ms);
    s.test = std::move(test);
    return s;
}

Step settle_step(uint64_t timeout_ms) {
    Step s;
    s.kind = StepKind::settle;
    s.ns = timeout_ms * NS_PER_MS;
    return s;
}

Step act_step(std::function<void(pc98::Machine&)> act, std::string what) {
    Step s;
    s.kind = StepKind::act;
    s.act = std::move(act);
    s.text = std::move(what);
    return s;
}

} // namespace runner
