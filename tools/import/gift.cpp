/*
 * Turns GIFT quiz text into a Sheet of three-choice questions, and a Sheet back into GIFT.
 * read_gift decodes the bytes, drops comment lines and gathers what stands between blank lines
 * into blocks; question() cuts each block into text and answers, then adds it or records why it
 * was left out, and finish() ends the run. All cutting is done on raw text with its backslashes in
 * place, and each piece is unescaped last, or an escaped '=' or '}' would pass for syntax.
 * write_gift relies on the same rules in reverse: what it escapes or prefixes is what question()
 * would otherwise take for markup.
 */
#include "import/gift.h"

#include <vector>

#include "host/words/words.h"
#include "pc98/sjis.h"

namespace sheet {

namespace {

using host::tr;
using host::trf;

// What a backslash makes plain text of; "\n" is a line break.
constexpr std::string_view ESCAPED = "~=#{}:\\";

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string trim(std::string_view t) {
    size_t from = 0, to = t.size();
    while (from < to && space(t[from])) from++;
    while (to > from && space(t[to - 1])) to--;
    // A copy, so question() can assign the trim of a text to that same text.
    return std::string(t.substr(from, to - from));
}

// A run of white space with a line break in it is one space: GIFT's text
// goes on over lines.
std::string fold_lines(std::string_view t) {
    std::string out;
    for (size_t i = 0; i < t.size();) {
        if (!space(t[i])) {
            out += t[i++];
            continue;
        }
        size_t j = i;
        bool line = false;
        while (j < t.size() && space(t[j])) line |= t[j++] == '\n';
        // "a\n  b" with a real line break becomes "a b", while two spaces within a line stay two.
        out += line ? std::string(" ") : std::string(t.substr(i, j - i));
        i = j;
    }
    return out;
}

// A text with its escapes resolved: "\~" is '~', "\n" a line break. Done
// last, once the raw text's braces, '=', '~' and '#' have parted it.
std::string unescape(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); i++) {
        // Both characters are taken at once, so a doubled backslash before an n gives a backslash
        // and an n, not a line break. A lone backslash at the end stays.
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char c = raw[++i];
            out += c == 'n' ? '\n' : c;
            continue;
        }
        out += raw[i];
    }
    return out;
}

// The place of the first `c` not escaped, from `from`; npos if none.
size_t find_plain(std::string_view t, char c, size_t from = 0) {
    for (size_t i = from; i < t.size(); i++) {
        // The character after a backslash is passed over unseen, whatever it is.
        if (t[i] == '\\') {
            i++;
            continue;
        }
        if (t[i] == c) return i;
    }
    return std::string_view::npos;
}

// The same for a mark of several characters. A backslash inside the mark also prevents a match,
// which is why escape() can write "->" with one before the '>'.
size_t find_plain(std::string_view t, std::string_view s, size_t from = 0) {
    for (size_t i = from; i + s.size() <= t.size(); i++) {
        if (t[i] == '\\') {
            i++;
            continue;
        }
        if (t.substr(i, s.size()) == s) return i;
    }
    return std::string_view::npos;
}

// right says only that the answer began with '='. An answer begun with '~' and weighted 100 is a
// right one too, so the counting in question() looks at both fields.
struct Answer {
    bool right = false;
    std::string weight; // "%50%" as written, without the signs
    std::string text;
};

// line is where the block's first kept line stood, and every finding about the question is
// reported there.
struct Block {
    int line;
    std::string text; // its lines, comments left out
};

void skipped(Sheet& s, int line, std::string_view why) {
    add(s, line, Finding::warning, trf("skipped: %s", {tr(why)}));
}

// The checks run in order and the first that fails ends the block, so a block gets at most one
// skip warning, though notes may come before it. Only a block with three answers, exactly one of
// them right, reaches add_question.
void question(Sheet& s, const Block& b) {
    std::string_view t = b.text;
    if (t.starts_with("$CATEGORY:")) {
        add(s, b.line, Finding::note,
            std::string(tr("a category line, left out: a question file has no categories")));
        return;
    }
    std::string before_title;
    if (t.starts_with("::")) {
        // The search starts past the opening mark: in "::Title:: text" it finds 7, the title is
        // the five characters from 2, and nine are removed. The title has to go before the search
        // for '{', since it may hold a brace itself.
        const size_t end = find_plain(t, "::", 2);
        if (end == std::string_view::npos) {
            skipped(s, b.line, host::words_id("a title '::' never closed"));
            return;
        }
        add(s, b.line, Finding::note,
            trf("title \"%s\" left out: a question file has no titles",
                {trim(unescape(t.substr(2, end - 2)))}));
        t.remove_prefix(end + 2);
    }
    const size_t open = find_plain(t, '{');
    if (open == std::string_view::npos) {
        skipped(s, b.line, host::words_id("no answers (a description)"));
        return;
    }
    const size_t close = find_plain(t, '}', open + 1);
    if (close == std::string_view::npos) {
        skipped(s, b.line, host::words_id("its answers' '{' is never closed"));
        return;
    }
    std::string_view before = t.substr(0, open), answers = t.substr(open + 1, close - open - 1),
                     after = t.substr(close + 1);
    std::string text = trim(before);
    for (std::string_view format : {"[html]", "[moodle]", "[plain]", "[markdown]"})
        if (std::string_view(text).starts_with(format)) {
            if (format == "[html]" || format == "[markdown]")
                add(s, b.line, Finding::note,
                    trf("%s text taken as it stands: the game shows plain text", {format}));
            text = trim(std::string_view(text).substr(format.size()));
            break;
        }
    // Folding comes before unescaping, so that a line break written as an escape is not folded
    // into a space.
    text = trim(unescape(fold_lines(text)));
    if (!trim(after).empty()) {
        add(s, b.line, Finding::note,
            std::string(tr("a missing-word question: its blank written as '___'")));
        // "Tokyo is in {...} today" becomes "Tokyo is in ___ today".
        text = trim(text + " ___ " + unescape(fold_lines(trim(after))));
    }
    const std::string body = trim(answers);
    if (body.empty()) {
        skipped(s, b.line, host::words_id("an essay question"));
        return;
    }
    if (body[0] == '#') {
        skipped(s, b.line, host::words_id("a numerical question"));
        return;
    }
    // Only the bare words match. With feedback after it, as in "T#yes", the block is skipped
    // further down for not starting with '=' or '~'.
    for (std::string_view tf : {"T", "F", "TRUE", "FALSE"})
        if (body == tf) {
            skipped(s, b.line, host::words_id("a true-false question"));
            return;
        }
    if (find_plain(body, "->") != std::string_view::npos &&
        find_plain(body, '=') != std::string_view::npos) {
        skipped(s, b.line, host::words_id("a matching question"));
        return;
    }
    // The answers: each from its '=' or '~', its feedback from a '#'; the
    // question's feedback from "####".
    std::vector<Answer> list;
    bool general = false, feedback = false;
    std::string_view rest = body;
    // Cut off before the answers are parted, or an '=' or '~' in the general feedback would start
    // another answer.
    if (const size_t g = find_plain(rest, "####"); g != std::string_view::npos) {
        general = true;
        rest = rest.substr(0, g);
    }
    if (!rest.empty() && rest[0] != '=' && rest[0] != '~') {
        skipped(s, b.line, host::words_id("its answers do not start with '=' or '~'"));
        return;
    }
    // Each turn begins on an unescaped '=' or '~': the check above ensures it for the first, the
    // scan's stop for the rest.
    for (size_t i = 0; i < rest.size();) {
        Answer a;
        a.right = rest[i] == '=';
        size_t end = i + 1;
        while (end < rest.size() && rest[end] != '=' && rest[end] != '~') {
            if (rest[end] == '\\') end++;
            end++;
        }
        // A backslash as the last character carries end one past the text.
        end = std::min(end, rest.size());
        std::string_view one = rest.substr(i + 1, end - i - 1);
        // "%50%Kyoto" gives weight "50" and text "Kyoto". Without a second '%' it all stays text.
        // The test is made before trimming, so a '%' after a space is text, which answer_text
        // depends on.
        if (one.starts_with('%')) {
            const size_t w = one.find('%', 1);
            if (w != std::string_view::npos) {
                a.weight = one.substr(1, w - 1);
                one.remove_prefix(w + 1);
            }
        }
        const size_t hash = find_plain(one, '#');
        if (hash != std::string_view::npos) {
            feedback = true;
            one = one.substr(0, hash);
        }
        a.text = trim(unescape(fold_lines(trim(one))));
        list.push_back(std::move(a));
        i = end;
    }
    int right = 0, partial = 0, wrong = 0;
    for (const Answer& a : list) {
        const bool full = a.weight == "100";
        // "=%50%" counts as partial here and as wrong below, so its question is refused for
        // partial credit and not taken for a short-answer one.
        if (a.right && !a.weight.empty() && !full) partial++;
        if ((a.right && (a.weight.empty() || full)) || (!a.right && full))
            right++;
        else if (!a.right && !a.weight.empty() && a.weight[0] != '-' && a.weight != "0")
            partial++;
        else
            wrong++;
    }
    // With no wrong answer, several right ones are accepted spellings. This must come before the
    // test for one right answer, which would give another reason.
    if (wrong == 0 && right > 1) {
        skipped(s, b.line, host::words_id("a short-answer question"));
        return;
    }
    if (partial > 0) {
        skipped(s, b.line,
                host::words_id("answers with partial credit; the game has one right answer"));
        return;
    }
    if (right != 1) {
        skipped(s, b.line,
                right == 0 ? host::words_id("no right answer")
                           : host::words_id("more than one right answer; the game has one"));
        return;
    }
    if (list.size() != 3) {
        add(s, b.line, Finding::warning,
            trf("skipped: %s answers; the game has three", {std::to_string(list.size())}));
        return;
    }
    if (feedback || general)
        add(s, b.line, Finding::note, std::string(tr("feedback left out: the game has none")));
    // Numbered from 1. The test matches the count above, which found exactly one right answer, so
    // correct ends as 1 to 3.
    int correct = 0;
    for (size_t k = 0; k < 3; k++)
        if ((list[k].right && list[k].weight.empty()) || list[k].weight == "100")
            correct = static_cast<int>(k) + 1;
    add_question(s, b.line, text, {list[0].text, list[1].text, list[2].text}, correct);
}

} // namespace

Sheet read_gift(std::string_view bytes) {
    Sheet s;
    std::string text;
    // Moodle writes and reads GIFT as UTF-8: Shift-JIS only when it is none.
    if (pc98::utf8_valid(bytes)) {
        // Left in, the mark would stand before the first line and hide a "//", "::" or
        // "$CATEGORY:" there.
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        text = bytes;
    } else if (!decode_text(bytes, text, s)) {
        return s;
    }
    // Its lines, comments left out, in blocks parted by blank lines.
    std::vector<Block> blocks;
    bool open = false;
    int line = 0;
    // The <= lets an empty text make one pass; the breaks at the text's end finish the loop.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view l = std::string_view(text).substr(at, end - at);
        if (l.ends_with('\r')) l.remove_suffix(1);
        line++;
        at = end + 1;
        const std::string trimmed = trim(l);
        // open is left as it is, so a comment within a question does not part it in two.
        if (std::string_view(trimmed).starts_with("//")) continue;
        if (trimmed.empty()) {
            open = false;
            if (end == text.size()) break;
            continue;
        }
        if (!open)
            blocks.push_back({line, ""});
        else
            blocks.back().text += '\n';
        blocks.back().text += l;
        open = true;
        if (end == text.size()) break;
    }
    for (Block& b : blocks) {
        // question() looks for its markers at the very start, so leading white space has to go.
        b.text = trim(b.text);
        question(s, b);
    }
    finish(s);
    return s;
}

namespace {

// The reverse of unescape: "a=b" gets a backslash before the '='. A line break becomes a backslash
// and an n, so a blank line within a text cannot end its block when read back.
std::string escape(std::string_view t) {
    std::string out;
    for (size_t i = 0; i < t.size(); i++) {
        const char c = t[i];
        // "->" would make a matching question of it.
        if (ESCAPED.find(c) != std::string_view::npos || (c == '>' && i > 0 && t[i - 1] == '-'))
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// A question GIFT would take for a comment, a category or a format:
// "[plain]" keeps it text.
std::string question_text(std::string_view t) {
    const std::string out = escape(t);
    // escape() leaves '[', '/' and '$' alone, so its result can be tested. A leading "::" needs no
    // prefix, its colons being escaped already.
    return out.starts_with('[') || out.starts_with("//") || out.starts_with('$') ? "[plain]" + out
                                                                                 : out;
}

// An answer GIFT would take for its weight ("%50%") starts after a space.
std::string answer_text(std::string_view t) {
    const std::string out = escape(t);
    // question() trims the space off again after it has looked for a weight.
    return out.starts_with('%') ? " " + out : out;
}

} // namespace

// Each question is its text and " {", three tabbed answers with '=' before the one numbered
// correct and '~' before the others, and a closing brace. The blank line after it is what parts
// the blocks for read_gift.
std::string write_gift(const Sheet& s) {
    std::string out;
    for (const Question& q : s.questions) {
        out += question_text(q.text) + " {\n";
        for (int c = 0; c < 3; c++)
            out += std::string("\t") + (c + 1 == q.correct ? "=" : "~") +
                   answer_text(q.choices[c]) + "\n";
        out += "}\n\n";
    }
    return out;
}

} // namespace sheet
