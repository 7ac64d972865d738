// GIFT in and out: each of the format's features read as Moodle means it,
// what the game cannot ask skipped with its line, and every question file
// through GIFT and back the same questions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "import/gift.h"
#include "import/spreadsheet.h"
#include "pc98/sjis.h"
#include "tools/sheet_text.h"

namespace {

// Each case goes GIFT to sheet, sheet to GIFT, and back again. A row reads question|choice
// 1|choice 2|choice 3|right answer, counted from 1: in "{~a =b ~c}" the = stands second, so the
// row ends in 2.
TEST(Gift, EachFeatureReadsAsMeantAndComesBack) {
    const struct {
        const char* name;
        std::string gift;
        const char* rows;
        const char* says; // the findings, whole
    } cases[] = {
        {"one line, the right answer second", "Which? {~a =b ~c}\n", "Which?|a|b|c|2\n", ""},
        {"answers over lines, CR LF, a question over two lines",
         "What is\r\n  2 + 2? {\r\n\t=4\r\n\t~3\r\n\t~5\r\n}\r\n", "What is 2 + 2?|4|3|5|1\n", ""},
        {"escapes", "a \\~ b \\= c \\# d \\{ e \\} f \\: g \\\\ h {~\\=1 ~\\~2 =\\{3\\}}\n",
         "a ~ b = c # d { e } f : g \\ h|=1|~2|{3}|3\n", ""},
        {"an escaped line break", "Two\\nlines {=a ~b ~c}\n", "Two lines|a|b|c|1\n",
         "1: warning: question: line break written as ' ': a record is one line\n"},
        {"comments", "// about the quiz\nQ1 {=a ~b ~c}\n  // between\n\nQ2 {~a ~b =c}\n",
         "Q1|a|b|c|1\nQ2|a|b|c|3\n", ""},
        {"titles", "::First::Q1 {=a ~b ~c}\n\n:: Second\\:: one ::Q2 {=a ~b ~c}\n",
         "Q1|a|b|c|1\nQ2|a|b|c|1\n",
         "1: note: title \"First\" left out: a question file has no titles\n"
         "3: note: title \"Second:: one\" left out: a question file has no titles\n"},
        {"feedback", "Q {=a#yes ~b#no ~c ####in general}\n", "Q|a|b|c|1\n",
         "1: note: feedback left out: the game has none\n"},
        {"weights of all or nothing", "Q {~%100%a ~%0%b ~%-50%c}\n", "Q|a|b|c|1\n", ""},
        {"a missing word", "The sun rises in the {=east ~west ~north} every day.\n",
         "The sun rises in the ___ every day.|east|west|north|1\n",
         "1: note: a missing-word question: its blank written as '___'\n"},
        {"formats", "[html]<b>Q</b> {=a ~b ~c}\n\n[moodle]R {=a ~b ~c}\n",
         "<b>Q</b>|a|b|c|1\nR|a|b|c|1\n",
         "1: note: [html] text taken as it stands: the game shows plain text\n"},
        {"a category, Shift-JIS",
         pc98::utf8_to_sjis("$CATEGORY: 理科\n\n豆は？ {~大豆 =小豆 ~黒豆}\n"),
         "豆は？|大豆|小豆|黒豆|2\n",
         "0: note: read as Shift-JIS\n"
         "1: note: a category line, left out: a question file has no categories\n"},
        {"what the game cannot ask",
         "Four {~a ~b ~c =d}\n\nTrue? {T}\n\nName it {=cat =dog}\n\nEssay {}\n\n"
         "Pi? {#3.14:0.01}\n\nMatch {=a -> 1 =b -> 2 =c -> 3}\n\nPrimes {~%50%2 ~%50%3 ~4}\n\n"
         "None {~a ~b ~c}\n\nTwo {=a =b ~c}\n\nJust text.\n\nOK {=a ~b ~c}\n",
         "OK|a|b|c|1\n",
         "1: warning: skipped: 4 answers; the game has three\n"
         "3: warning: skipped: a true-false question\n"
         "5: warning: skipped: a short-answer question\n"
         "7: warning: skipped: an essay question\n"
         "9: warning: skipped: a numerical question\n"
         "11: warning: skipped: a matching question\n"
         "13: warning: skipped: answers with partial credit; the game has one right answer\n"
         "15: warning: skipped: no right answer\n"
         "17: warning: skipped: more than one right answer; the game has one\n"
         "19: warning: skipped: no answers (a description)\n"},
        {"what a question file cannot hold", "Q, or; {=a ~b ~c}\n", "Q， or；|a|b|c|1\n",
         "1: warning: question: ',' written as '，': it would end the field\n"
         "1: warning: question: ';' written as '；': it would end the record\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sheet::Sheet s = sheet::read_gift(c.gift);
        EXPECT_EQ(rows_of(s), c.rows);
        // The findings are compared whole, so one too many fails as surely as one missing.
        EXPECT_EQ(findings_of(s), c.says);
        // Out and in again: the same questions, nothing said, and the
        // same GIFT once more.
        const std::string out = sheet::write_gift(s);
        // Titles, feedback and skipped questions are gone from the sheet by now, so the second
        // reading has nothing left to remark on. That holds for the Shift-JIS case too: what is
        // written out is not read as Shift-JIS again.
        const sheet::Sheet back = sheet::read_gift(out);
        EXPECT_EQ(rows_of(back), c.rows) << out;
        EXPECT_EQ(findings_of(back), "") << out;
        EXPECT_EQ(sheet::write_gift(back), out);
    }
    // A file with nothing but comments is an error, not an empty sheet.
    EXPECT_EQ(findings_of(sheet::read_gift("// nothing\n")), "0: error: no questions\n");
    // The closing brace is missing: one error, though the answers before it look complete.
    EXPECT_EQ(sheet::read_gift("Q {=a ~b ~c").errors, 1);
}

// Texts GIFT would take for something else are written so that they come
// back as they were.
TEST(Gift, TextsThatLookLikeGiftAreWrittenAsText) {
    // A record holds the question, the number of the right choice, a further number and the three
    // choices. The first has 2, so its second choice must come out with the = mark.
    const std::string file = "t\nA:2,\n"
                             "@:[html] //not a comment \\ :: {x} = ~ #,2,0,%50% a,-> b,$c;\n"
                             "@:$CATEGORY：x,1,0,//a,b,c;\n";
    sheet::Sheet s = sheet::read_question_file(file);
    ASSERT_EQ(s.errors, 0);
    const std::string gift = sheet::write_gift(s);
    // What guards each text: [plain] in front keeps [html] and $CATEGORY from being taken as
    // GIFT's own, the blank after ~ keeps %50% from being a weight, and -\> is no matching arrow.
    // The mark before //a keeps that line from starting like a comment.
    EXPECT_EQ(gift, "[plain][html] //not a comment \\\\ \\:\\: \\{x\\} \\= \\~ \\# {\n"
                    "\t~ %50% a\n\t=-\\> b\n\t~$c\n}\n\n"
                    "[plain]$CATEGORY：x {\n\t=//a\n\t~b\n\t~c\n}\n\n");
    // Read back, the guards must be gone again: the rows equal those of the question file, not
    // merely those of the GIFT.
    EXPECT_EQ(rows_of(sheet::read_gift(gift)), rows_of(s));
}

TEST(Gift, TheBundledQuestionFilesComeBackThroughGift) {
    for (const char* name : {"sample-ja.txt", "sample-en.txt", "sample-mini.txt"}) {
        SCOPED_TRACE(name);
        // Binary, so that the reader gets the file's own bytes and settles encoding and line ends
        // itself.
        std::ifstream in(std::filesystem::path(ZOQ_SOURCE_DIR) / "assets" / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const sheet::Sheet s = sheet::read_question_file(bytes.str());
        const sheet::Sheet back = sheet::read_gift(sheet::write_gift(s));
        // Only the way back has to be silent; what the first reading found is not compared.
        EXPECT_EQ(findings_of(back), "");
        EXPECT_EQ(rows_of(back), rows_of(s));
    }
}

} // namespace
