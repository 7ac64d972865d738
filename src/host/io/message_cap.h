// Faults of one kind said five times, then counted: a file of a million bad
// lines gives a screenful, not a million lines. zoq-check's findings, the
// settings file and the virtual pads' lines are held to it alike.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace host {

constexpr int SHOWN_PER_KIND = 5;

// What makes two messages the same kind: their words, but for those with a
// digit in them and what they quote ('…' or "…").
std::string message_kind(std::string_view text);

// "PREFIX: N more NOUN like the one on line L, not shown\n", in the user's
// words (NOUN a words_id: "error(s)").
std::string unshown_line(std::string_view prefix, int count, std::string_view noun, int line);

// The messages about one file, taken as they come, in line order.
class MessageCap {
  public:
    // True when the message is to be shown: one of the first of its kind.
    bool show(int line, std::string_view message);
    // An unshown_line of errors for each kind held back, by the line of its
    // first; "" when none was.
    std::string unshown(std::string_view prefix) const;

  private:
    struct Kind {
        int count = 0;
        int first_line = 0;
    };
    std::map<std::string, Kind> kinds_;
};

} // namespace host
