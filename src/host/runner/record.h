// The record of a game as a key script: every key that reached the machine,
// at the machine time it did, after the start time and language the run
// began with. The machine being deterministic, the headless host plays the
// record as it stands into the same run, and a resumed game replays it at
// machine speed before it goes on live.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/runner/script.h"
#include "pc98/machine.h"

namespace runner {

// The identity of a question file's bytes (FNV-1a, 64 bits, as 16 hex
// digits): the page keeps a game's record under it, the window names its
// state file by it.
std::string content_hash(std::string_view bytes);

struct RecordStart {
    uint64_t start_time_ns = 0;
    std::string language;      // empty: the program's own
    std::string question_name; // as the program was given it
    std::string question_hash; // content_hash of its bytes
};

// A marked clock is at most this old when a window is killed.
constexpr uint64_t RECORD_MARK_EVERY_NS = 1'000'000'000;

// What keeps text from being a game's record: its first fault as a script,
// or its first line a recorder never writes (a record holds comments,
// start-time, lang, at, down and up lines, nothing else).
std::optional<ScriptError> record_fault(std::string_view text);

class Recorder {
  public:
    // Each piece of text as it is written, whole lines.
    std::function<void(std::string_view text)> sink;

    // The first lines: how to play it, the question file, start-time, lang.
    void begin(const RecordStart& start);
    // Goes on from a replayed record: its text is this record's start (the
    // host has it already: the sink gets only what follows, the first piece
    // with the line break a record cut short lacks).
    void resume(std::string_view record);
    void replayed_to(uint64_t now) { last_ns_ = now; }
    // A key the machine saw go down or up now.
    void key(const pc98::Machine& m, bool down, uint8_t scan);
    // Every key the machine holds is about to be released.
    void release_all(const pc98::Machine& m);
    // The clock as it stands (before a pause, at a frame once a second), so
    // a resumed game goes on at the time it was left.
    void mark(const pc98::Machine& m);
    void frame(const pc98::Machine& m);
    // The program has ended by itself: the record runs a nanosecond past
    // its end, so that a replay ends it the same way rather than switch off.
    void ended(const pc98::Machine& m);

    const std::string& text() const { return text_; }

  private:
    void write(std::string_view line);
    void at(uint64_t ns);

    std::string text_;
    uint64_t last_ns_ = 0; // the last at line's time
    bool line_owed_ = false;
};

} // namespace runner
