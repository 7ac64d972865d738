// zoq-import's GIFT on any text: what it reads goes out as GIFT and comes
// back the same questions with nothing new said, and that GIFT is written
// again byte for byte; the question file made from it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/gift.h"
#include "import/spreadsheet.h"
#include "pc98/sjis.h"

namespace {

bool same(const sheet::Sheet& a, const sheet::Sheet& b) {
    if (a.questions.size() != b.questions.size()) return false;
    for (size_t k = 0; k < a.questions.size(); k++) {
        const sheet::Question &x = a.questions[k], &y = b.questions[k];
        if (x.text != y.text || x.correct != y.correct || x.choices[0] != y.choices[0] ||
            x.choices[1] != y.choices[1] || x.choices[2] != y.choices[2])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const sheet::Sheet s = sheet::read_gift(input);
    if (s.errors > 0) return 0;
    for (const sheet::Question& q : s.questions)
        if (q.correct < 1 || q.correct > 3) std::abort();
    const std::string gift = sheet::write_gift(s);
    const sheet::Sheet back = sheet::read_gift(gift);
    // Said again: only that a choice is longer than the game shows.
    for (const sheet::Finding& f : back.findings)
        if (f.text.find("bytes in Shift-JIS") == std::string::npos) std::abort();
    if (!same(back, s)) std::abort();
    if (sheet::write_gift(back) != gift) std::abort();
    // And through the question file the game reads.
    sheet::Sheet copy = s;
    const std::string file = sheet::write_question_file(copy, "t", false);
    if (copy.errors > 0) return 0;
    const sheet::Sheet read = sheet::read_question_file(file);
    if (s.questions.size() <= 200 && !same(read, s)) std::abort();
    return 0;
}
