// Moodle's GIFT format, for quizzes that move between zoq and a learning
// platform: its multiple-choice questions of three answers, one right,
// become questions; every other kind is skipped and said with its line,
// and what a question file has no place for (titles, feedback, formats)
// is dropped and said. The way back writes one GIFT question a record.
#pragma once
#include <string>
#include <string_view>

#include "import/spreadsheet.h"

namespace sheet {

// The questions of a GIFT file (UTF-8, or Shift-JIS when it is no UTF-8),
// by the line each starts on.
Sheet read_gift(std::string_view bytes);

// The questions as GIFT, in UTF-8: the text, then the three answers in
// file order ('=' before the right one, '~' before the others), the
// characters GIFT gives a meaning escaped. read_gift gives them back.
std::string write_gift(const Sheet& s);

} // namespace sheet
