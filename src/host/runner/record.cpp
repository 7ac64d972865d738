/*
 * Writes a game's keys as timed script lines, and checks whether a text is such a record. Each
 * piece is added to the kept text and then handed unchanged to the sink, if one is set. Whatever
 * logs a key or the clock goes through at(), which leaves out a time already written, so keys of
 * one moment share one at line. resume() takes over the old text but not its time, which
 * replayed_to() sets.
 */
#include "host/runner/record.h"

#include <cstdio>

#include "host/runner/script.h"

namespace runner {

std::string content_hash(std::string_view bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    // Unsigned, or bytes from 80h up would be sign-extended where char is signed and hash
    // differently there.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

namespace {

// A file name in a comment line: no line break or other control of it.
std::string plain(std::string_view text) {
    std::string out;
    // The cast keeps UTF-8 names whole: as signed chars their bytes from 80h up would be negative
    // and turn into question marks.
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

std::string_view first_word(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    line.remove_prefix(start);
    return line.substr(0, line.find_first_of(" \t\r"));
}

} // namespace

std::optional<ScriptError> record_fault(std::string_view text) {
    Script script;
    // The loader's own error comes first; a command that loads but is not on the list below is
    // refused afterwards.
    if (auto e = script.load(std::string(text))) return e;
    int line_no = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t nl = text.find('\n', at);
        const std::string_view line = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
        ++line_no;
        const std::string_view cmd = first_word(line);
        if (cmd.empty() || cmd.front() == '#' || cmd == "at" || cmd == "down" || cmd == "up" ||
            cmd == "start-time" || cmd == "lang")
            continue;
        return ScriptError{line_no,
                           "'" + clip_quote(cmd) +
                               "' is no part of a game's record (only at, down and up are)",
                           clip_quote(line)};
    }
    return std::nullopt;
}

void Recorder::write(std::string_view line) {
    // The break owed to a record cut short goes out once, in front of the first new line.
    std::string piece = line_owed_ ? "\n" : "";
    line_owed_ = false;
    piece += line;
    piece += '\n';
    text_ += piece;
    if (sink) sink(piece);
}

void Recorder::begin(const RecordStart& s) {
    write("# A game of zoq as it was played: each key at the machine time it came.");
    write("# zoq --headless --script THIS_FILE QUESTION_FILE plays it again.");
    write("# question file: " + plain(s.question_name) + " (" + s.question_hash + ")");
    char line[48];
    // The padding matters: 1,050,000,000 ns gives 1.050000000, which without it would read
    // 1.50000000.
    std::snprintf(line, sizeof line, "start-time %llu.%09llu",
                  static_cast<unsigned long long>(s.start_time_ns / 1'000'000'000),
                  static_cast<unsigned long long>(s.start_time_ns % 1'000'000'000));
    write(line);
    if (!s.language.empty()) write("lang " + plain(s.language));
}

void Recorder::resume(std::string_view record) {
    text_ = std::string(record);
    line_owed_ = !text_.empty() && text_.back() != '\n';
}

void Recorder::at(uint64_t ns) {
    // last_ns_ starts at 0, so the text test lets an empty record still write a line for time 0.
    if (ns == last_ns_ && !text_.empty()) return;
    last_ns_ = ns;
    char line[48];
    std::snprintf(line, sizeof line, "at %llu.%06llu",
                  static_cast<unsigned long long>(ns / NS_PER_MS),
                  static_cast<unsigned long long>(ns % NS_PER_MS));
    write(line);
}

void Recorder::key(const pc98::Machine& m, bool down, uint8_t scan) {
    at(m.now);
    write((down ? "down " : "up ") + key_label(scan));
}

void Recorder::release_all(const pc98::Machine& m) {
    // One bit per key: scan 28 is bit 4 of byte 3. The bits come from the machine's memory, so
    // call this while the keys still count as down.
    for (int scan = 0; scan < pc98::KEY_GROUPS * 8; ++scan)
        if ((m.memory[pc98::BIOS_KEY_STATE + (scan >> 3)] >> (scan & 7)) & 1)
            key(m, false, static_cast<uint8_t>(scan));
}

void Recorder::mark(const pc98::Machine& m) {
    at(m.now);
}

void Recorder::ended(const pc98::Machine& m) {
    at(m.now + 1);
}

void Recorder::frame(const pc98::Machine& m) {
    // The difference is unsigned: a clock behind last_ns_ would wrap and be marked at once.
    if (m.now - last_ns_ >= RECORD_MARK_EVERY_NS) at(m.now);
}

} // namespace runner
