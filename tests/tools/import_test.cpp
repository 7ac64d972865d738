// zoq-import's conversions: spreadsheets' CSV and TSV as they are written,
// question files as the game reads them, and what reaches the game is what
// the sheet said, held to zoq-check's reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "check/question_check.h"
#include "import/spreadsheet.h"
#include "pc98/sjis.h"
#include "tools/sheet_text.h"

namespace {

// Opening in binary keeps CR, LF and 1Ah bytes as they are stored, which the readers under test
// tell apart. A file that cannot be opened gives "" and no error here, so a wrong path shows up
// only in the assertions that follow.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One spreadsheet text with what reading it must give. The loop compares rows only where errors is
// 0, so the failing cases leave it "". A says that is not empty need only occur somewhere in the
// findings, while "" demands that there are none.
struct SheetCase {
    const char* name;
    // A std::string and not a char pointer because the Excel 97-2003 case holds NUL bytes and
    // gives its length, 10, itself.
    std::string bytes;
    // 0 leaves the choice to the reader, which goes by the first row; any other value is the
    // delimiter itself, as '\t' in the --tsv case.
    char delimiter;
    const char* rows; // rows_of the questions read
    const char* says; // a line of the findings, "" for none at all
    // The exact number of errors, not just whether there were some. The case with no Shift-JIS
    // form has two bad cells in one row and expects 2, though says looks for the first only.
    int errors;
};

TEST(Import, SpreadsheetsAreReadAsTheyAreWritten) {
    // The number before each finding is the row, counted from 1, or 0 for the file as a whole. A
    // quoted line break does not add a row: after "Two CR LF lines" the next record is still row
    // 2, and the CR LF pair becomes a single space. In the quotes case the doubled quotes become
    // one, the quote in 5" disk stays because its field does not begin with one, and " 3 " is read
    // as 3.
    const SheetCase cases[] = {
        {"header row, LF", "question,choice 1,choice 2,choice 3,correct\nQ,a,b,c,2\n", 0,
         "Q|a|b|c|2\n", "1: note: taken as the header row", 0},
        {"byte-order mark, CR LF, no header", "\xEF\xBB\xBFQ,a,b,c,1\r\nR,d,e,f,3\r\n", 0,
         "Q|a|b|c|1\nR|d|e|f|3\n", "", 0},
        {"CR alone, no last line end", "Q,a,b,c,1\rR,d,e,f,2", 0, "Q|a|b|c|1\nR|d|e|f|2\n", "", 0},
        {"quotes doubled, a quote inside an unquoted field",
         "\"He said \"\"hi\"\"\",5\" disk,\"\",\"c\",\" 3 \"\n", 0,
         "He said \"hi\"|5\" disk||c|3\n", "", 0},
        {"tabs by the first row; commas are text there", "Q\t1,000\tb\tc\t1\n", 0,
         "Q|1，000|b|c|1\n", "1: warning: choice 1: ',' written as '，': it would end the field",
         0},
        {"--tsv", "Q\ta\tb\tc\t1\n", '\t', "Q|a|b|c|1\n", "", 0},
        {"comma by the first row, a tab inside a field", "Q\tx,a,b,c,1\n", 0, "Q x|a|b|c|1\n",
         "1: warning: question: tab written as ' ': the screen has no tabs", 0},
        {"empty cells right of the table and empty rows", "Q,a,b,c,1,,\n,,,,,,\n\nR,d,e,f,2\n", 0,
         "Q|a|b|c|1\nR|d|e|f|2\n", "2: note: 2 empty rows, skipped", 0},
        {"one empty row inside the table, empty rows after it",
         "Q,a,b,c,1\n,,,,\nR,d,e,f,2\n,,,,\n,,,,\n", 0, "Q|a|b|c|1\nR|d|e|f|2\n",
         "2: note: an empty row, skipped", 0},
        {"a line break in quotes, counted as one row",
         "\"Two\r\nlines\",a,b,c,1\nQ,\"x\ny\",b,c,2\n", 0, "Two lines|a|b|c|1\nQ|x y|b|c|2\n",
         "2: warning: choice 1: line break written as ' ': a record is one line", 0},
        {"Shift-JIS, as a Japanese Excel saves CSV", pc98::utf8_to_sjis("問題,あ,い,う,1\r\n"), 0,
         "問題|あ|い|う|1\n", "0: note: read as Shift-JIS", 0},
        {"a full-width digit in the correct column, as a Japanese sheet has it",
         "Q,a,b,c,\xEF\xBC\x92\nR,d,e,f, \xEF\xBC\x93 \n", 0, "Q|a|b|c|2\nR|d|e|f|3\n",
         "1: note: correct choice: full-width '２' read as 2", 0},
        {"only the first row can be the header", "Q,a,b,c,x\nR,a,b,c,y\n", 0, "",
         "2: error: correct choice 'y': it must be 1, 2 or 3", 1},
        {"a quote never closed", "Q,a,b,c,1\n\"R,a,b,c,1\n", 0, "",
         "2: error: a quoted text is never closed", 1},
        {"too few columns", "Q,a,b,1\n", 0, "",
         "1: error: 4 columns; a question has 5: question, choice 1, choice 2, choice 3, correct "
         "choice",
         1},
        {"too many", "Q,a,b,c,1,note\n", 0, "", "1: error: 6 columns;", 1},
        {"control character", "Q\x1b[31m,a,b,c,1\n", 0, "",
         "1: error: question: control character '\x1b'", 1},
        {"no Shift-JIS form", "Q,\xF0\x9F\x98\x80,\xC3\xA9,c,1\n", 0, "",
         "1: error: choice 1: no Shift-JIS form for '\xF0\x9F\x98\x80'", 2},
        {"neither encoding", "Q,\xFF\xFE,b,c,1\n", 0, "", "0: error: neither UTF-8 nor Shift-JIS",
         1},
        {"nothing", "\xEF\xBB\xBF\r\n", 0, "", "0: error: no questions", 1},
        {"Excel 97-2003", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), 0, "",
         "0: error: an Excel 97-2003 file (.xls), which is not read", 1},
    };
    // All cases run even if one fails, since the checks inside are EXPECTs; the trace puts the
    // case's name beside each failure.
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const sheet::Sheet s = sheet::read_spreadsheet(c.bytes, c.delimiter);
        // The findings are made into text once, to be both searched and printed when a check
        // fails.
        const std::string said = findings_of(s);
        EXPECT_EQ(s.errors, c.errors) << said;
        // A sheet with errors may still hold the questions read before the bad row, so nothing is
        // asked of them.
        if (c.errors == 0) {
            EXPECT_EQ(rows_of(s.questions), c.rows);
        }
        // find("") would succeed on any text, so an empty says needs its own branch to mean that
        // nothing was reported.
        if (*c.says == 0) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        }
    }
}

// Each text that would move the game's fields, records or markers is
// replaced, said, and the game then reads each record as the sheet meant.
TEST(Import, TextsThatWouldMisleadTheGameAreReplacedAndSaid) {
    // Row 1 has commas and semicolons, row 2 has colons, and row 3 needs no change. Markers are
    // looked for in Shift-JIS bytes: ア is 83h 41h and 法 is 96h 40h, so a ':' after them would make
    // "A:" or "@:" from the second byte. In "a:b" the byte before the colon is a small letter, so
    // it stays.
    const std::string csv = "\"1,000; or more?\",a;b,\"c,d\",\"e,f;g\",1\n"
                            "Part A: the @:mark,ア:イ,法:,a:b,2\n"
                            "羊羹の原料になる豆は？,大豆,小豆,黒豆,3\n";
    // Not const, because write_question_file adds its own findings and errors to the sheet it is
    // given.
    sheet::Sheet s = sheet::read_spreadsheet(csv);
    // The title is not part of the sheet and is made safe only in this call; the cells were
    // already replaced while the CSV was read.
    const std::string file = sheet::write_question_file(s, "Part A: questions @: 1", false);
    ASSERT_EQ(s.errors, 0) << findings_of(s);
    // The correct choice moves from the sheet's last column to the second field of the record, so
    // row 1's final 1 comes right after its text. The count in "A:3," is the number of records
    // that follow.
    EXPECT_EQ(file, "Part A： questions @： 1\n"
                    "A:3,\n"
                    "@:1，000； or more?,1,0,a；b,c，d,e，f；g;\n"
                    "@:Part A： the @：mark,2,0,ア：イ,法：,a:b;\n"
                    "@:羊羹の原料になる豆は？,3,0,大豆,小豆,黒豆;\n");
    // The whole text is compared, so order counts too: the title's warning, row 0, stands first
    // although it was added last. Within one cell each kind of character gets one line, with a
    // count when it occurs more than once, as in "2 x ':'".
    EXPECT_EQ(findings_of(s),
              "0: warning: title: 2 x ':' written as '：': it would make a marker\n"
              "1: warning: question: ',' written as '，': it would end the field\n"
              "1: warning: question: ';' written as '；': it would end the record\n"
              "1: warning: choice 1: ';' written as '；': it would end the record\n"
              "1: warning: choice 2: ',' written as '，': it would end the field\n"
              "1: warning: choice 3: ',' written as '，': it would end the field\n"
              "1: warning: choice 3: ';' written as '；': it would end the record\n"
              "2: warning: question: 2 x ':' written as '：': it would make a marker\n"
              "2: warning: choice 1: ':' written as '：': it would make a marker\n"
              "2: warning: choice 2: ':' written as '：': it would make a marker\n");

    // The same sheet is written in both encodings, and each result must give the same questions to
    // the checker and to the reader.
    for (bool sjis : {false, true}) {
        SCOPED_TRACE(sjis ? "Shift-JIS" : "UTF-8");
        // A fresh copy for each round keeps the findings of one write out of the next and leaves s
        // as the reference to compare with.
        sheet::Sheet again = s;
        const std::string bytes = sheet::write_question_file(again, "Part A: questions @: 1", sjis);
        const check::CheckResult r = check::check_questions("q.txt", bytes);
        // The replacements must leave nothing for the checker to complain of, not even a warning.
        EXPECT_EQ(r.errors + r.warnings, 0) << check::format_report("q.txt", r);
        // An ASSERT, because the loop below indexes r.records up to 2 and would run past the end
        // if fewer were found.
        ASSERT_EQ(r.questions, 3);
        for (size_t k = 0; k < 3; k++) {
            EXPECT_EQ(r.records[k].correct_choice, s.questions[k].correct);
            // The checker gives its texts in Shift-JIS whichever encoding the file has, so the
            // sheet's UTF-8 is converted before comparing.
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(r.records[k].choices[c], pc98::utf8_to_sjis(s.questions[k].choices[c]));
        }
        if (sjis) {
            std::string crlf;
            // The Shift-JIS file must be the UTF-8 one converted, with each LF made CR LF. Going
            // byte by byte is sound because the second byte of a Shift-JIS character is 40h or
            // above and so cannot be an LF.
            for (char c : pc98::utf8_to_sjis(file)) crlf += c == '\n' ? "\r\n" : std::string(1, c);
            EXPECT_EQ(bytes, crlf);
        }
        // And back as the game reads it, in either encoding.
        EXPECT_EQ(rows_of(sheet::read_question_file(bytes).questions), rows_of(s.questions));
    }

    // The sheet itself has no fault, so the one error counted below comes from the title.
    sheet::Sheet bad = sheet::read_spreadsheet("Q,a,b,c,1\n");
    // The title is held to Shift-JIS even though the file asked for is UTF-8. The text returned is
    // not looked at; the finding left in the sheet is what counts.
    sheet::write_question_file(bad, "Title \xE2\x80\xAE", false);
    EXPECT_EQ(bad.errors, 1);
    EXPECT_NE(findings_of(bad).find("0: error: title: no Shift-JIS form"), std::string::npos);
}

// The records the game asks, as it reads them: the bundled files as
// zoq-check reads them, and the ways a file can differ from its look.
TEST(Import, QuestionFilesAreReadAsTheGameReadsThem) {
    // Two separate readings of each bundled file, the importer's and the checker's, are held
    // against each other.
    for (const char* name : {"sample-ja.txt", "sample-en.txt", "sample-mini.txt"}) {
        SCOPED_TRACE(name);
        // ZOQ_SOURCE_DIR comes from the build, so the files are found whatever directory the test
        // runs in.
        const std::string bytes = slurp(std::filesystem::path(ZOQ_SOURCE_DIR) / "assets" / name);
        const sheet::Sheet s = sheet::read_question_file(bytes);
        const check::CheckResult r = check::check_questions(name, bytes);
        EXPECT_EQ(findings_of(s), "");
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(s.questions.size(), static_cast<size_t>(r.questions));
        for (size_t k = 0; k < s.questions.size(); k++) {
            EXPECT_EQ(s.questions[k].correct, r.records[k].correct_choice);
            // The sheet holds UTF-8 and the checker's records hold Shift-JIS, so the sheet's side
            // is converted.
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(pc98::utf8_to_sjis(s.questions[k].choices[c]), r.records[k].choices[c]);
        }
        // The file back from its CSV, with its own title, is the file but
        // for its comment lines.
        std::istringstream lines(bytes);
        // What the rewritten file must equal is gathered from the original: its first line as the
        // title, then only the lines that begin with a marker.
        std::string title, kept;
        std::getline(lines, title);
        // getline takes the line end off, so "\n" is put back on each line kept. The title was
        // read before the loop and so is kept whatever it begins with.
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("A:") || line.starts_with("@:")) kept += line + "\n";
        // Writing takes a sheet it can change, and s is const, hence the copy.
        sheet::Sheet csv = s;
        sheet::Sheet back = sheet::read_spreadsheet(sheet::write_spreadsheet(csv, ',', true));
        // The CSV carries neither the title nor the count. The title is handed in again and the
        // "A:" line is made anew from the number of questions, so a lost or doubled row would show
        // in it as well.
        EXPECT_EQ(sheet::write_question_file(back, title, false), title + "\n" + kept);
    }

    const struct {
        const char* name;
        std::string bytes;
        const char* rows;
        const char* says;
    } cases[] = {
        {"comments, a count below the records, choice 3's comma dropped",
         "title\nA:2;\nnote\n@:Q,1,0,a,b,c,d;\n\n@:R,12 3 ,x,d;e,f,g;\n@:S,1,0,a,b,c;\n",
         "Q|a|b|cd|1\nR|de|f|g|123\n",
         "0: note: 1 record(s) after the first 2 are never asked; left out\n"
         "6: warning: correct choice 123: it must be 1, 2 or 3\n"},
        {"an '@:' made of a double-byte character", "t\nA:2,\n@:Q,1,0,a,b,c;\n　:x,2,0,a,b,c;\n",
         "Q|a|b|c|1\nx|a|b|c|2\n", ""},
        {"Shift-JIS, CR LF, a 1Ah end",
         pc98::utf8_to_sjis("題\r\nA:1,\r\n@:問,2,0,あ,い,う;\r\n\x1A@:x,1,0,a,b,c;"),
         "問|あ|い|う|2\n", ""},
        {"the count above the records", "A:3,\n@:Q,1,0,a,b,c;\n@:R,2,0,a,b", "Q|a|b|c|1\n",
         "0: warning: the count is 3 but the game finds 1 complete record(s)\n"},
        {"no header", "@:Q,1,0,a,b,c;\n", "", "0: error: no \"A:\" header\n"},
    };
    // Both checks are exact here. The 1Ah case expects no finding about a record beyond the count,
    // which shows that nothing after that byte is read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sheet::Sheet s = sheet::read_question_file(c.bytes);
        EXPECT_EQ(rows_of(s.questions), c.rows);
        EXPECT_EQ(findings_of(s), c.says);
    }
}

// Shift-JIS that is also UTF-8 (half-width katakana in pairs, Cyrillic or
// Greek there, which the game would show) gets the comment line that keeps
// it Shift-JIS; the game then reads each text as the sheet said.
TEST(Import, ShiftJisIsNeverWrittenAsBytesTheGameReadsAsUtf8) {
    // A half-width katakana is one byte from A1h to DFh, so two of them can form a two-byte UTF-8
    // letter: ﾐｱ is D0h B1h, the UTF-8 of б, and ﾎｱ is CEh B1h, that of α. A kanji such as 猫
    // begins with a byte that cannot start a UTF-8 character, so one is enough to settle the
    // matter. The ※ of the added line works the same way, being 81h A6h.
    const struct {
        const char* name;
        std::string csv, title;
        const char* says; // "" when no line is needed
    } cases[] = {
        {"katakana pairs", "ﾐｱ ﾐｲ?,ﾐｱ,ﾐｲ,ﾐｳ,1\n", "zoq questions",
         "1: note: question: \"ﾐｱ ﾐｲ?\" in Shift-JIS is also the UTF-8 of \"б в?\", and the game "
         "would read the file as UTF-8; a comment line \"※ Shift-JIS\" after the title makes it "
         "read Shift-JIS\n"},
        {"only a choice, second row", "Q,a,b,c,1\nR,d,ﾎｱ,e,2\n", "t",
         "2: note: choice 2: \"ﾎｱ\" in Shift-JIS is also the UTF-8 of \"α\""},
        {"only the title", "Q,a,b,c,1\n", "ﾂｰ", "0: note: title: \"ﾂｰ\" in Shift-JIS"},
        // The UTF-8 of a letter the machine has no form for: the game
        // keeps Shift-JIS, but zoq-check would warn.
        {"a pair that is no letter the game has", "ﾈｺ,a,b,c,1\n", "t",
         "1: note: question: \"ﾈｺ\" in Shift-JIS is also the UTF-8 of \"Ⱥ\", and the file could be "
         "taken for UTF-8; a comment line"},
        {"a kanji makes it Shift-JIS already", "ﾐｱ,猫,b,c,1\n", "t", ""},
        {"ASCII", "Q,a,b,c,1\n", "t", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet::Sheet s = sheet::read_spreadsheet(c.csv);
        const std::string bytes = sheet::write_question_file(s, c.title, true);
        // The note about the added line is no error, and a sheet with errors would make the checks
        // on the bytes meaningless.
        ASSERT_EQ(s.errors, 0) << findings_of(s);
        const std::string said = findings_of(s);
        // Where no line is needed, neither the findings nor the file may mention one.
        if (*c.says == 0) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(bytes.find(pc98::utf8_to_sjis("※")), std::string::npos);
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            // The line has to come directly after the title and before "A:": put first, it would
            // itself be taken as the title.
            EXPECT_TRUE(bytes.starts_with(pc98::utf8_to_sjis(c.title + "\r\n※ Shift-JIS\r\nA:")));
        }
        // Pure ASCII is the same bytes in both encodings, so only a file with other bytes has to
        // fail as UTF-8.
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char b) { return b > 0; });
        EXPECT_TRUE(ascii || !pc98::text_is_utf8(bytes));
        const check::CheckResult r = check::check_questions("q.txt", bytes);
        EXPECT_EQ(r.errors + r.warnings, 0) << check::format_report("q.txt", r);
        // Reading back also shows that the ※ line is skipped as a comment and adds no question.
        EXPECT_EQ(rows_of(sheet::read_question_file(bytes).questions), rows_of(s.questions));
    }
}

// A sheet's own header row comes back with --csv --header: the question
// file keeps it in a comment line the game never reads; one the file
// cannot hold as it is is said and left out.
TEST(Import, TheSheetsHeaderRowComesBack) {
    // Each first row is taken as a header because its last cell is no choice number. The line kept
    // is the row as CSV, so a name with a comma or a quote keeps its quoting and can be split
    // again on reading.
    const struct {
        const char* name;
        std::string csv;
        const char* line; // the comment line kept, "" for none
        const char* says; // a line of the findings, "" for none beyond the header's note
    } cases[] = {
        {"Japanese names", "問題,選択肢1,選択肢2,選択肢3,正解\r\nQ,a,b,c,1\r\n",
         "# header: 問題,選択肢1,選択肢2,選択肢3,正解\n", ""},
        {"quotes and commas", "\"Q, text\",\"say \"\"a\"\"\",b,c,answer (1-3)\r\nQ,a,b,c,1\r\n",
         "# header: \"Q, text\",\"say \"\"a\"\"\",b,c,answer (1-3)\n", ""},
        {"a marker made safe", "Part A:,b,c,d,e\r\nQ,a,b,c,1\r\n", "# header: Part A：,b,c,d,e\n",
         "1: warning: header: ':' written as '：': it would make a marker"},
        {"zoq-import's own names need no line",
         "question,choice 1,choice 2,choice 3,correct choice\r\nQ,a,b,c,1\r\n", "", ""},
        {"a character the file cannot hold", "\xF0\x9F\x98\x80,b,c,d,e\r\nQ,a,b,c,1\r\n", "",
         "1: warning: header: not kept in the question file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The header line has to survive in both encodings, including the Japanese names.
        for (bool sjis : {false, true}) {
            sheet::Sheet s = sheet::read_spreadsheet(c.csv);
            const std::string file = sheet::write_question_file(s, "t", sjis);
            ASSERT_EQ(s.errors, 0) << findings_of(s);
            // Turning the file back to UTF-8 and dropping the CRs lets one expected line, ending
            // in LF, serve both encodings.
            std::string utf8 = sjis ? pc98::sjis_to_utf8(file) : file;
            std::erase(utf8, '\r');
            if (*c.line) {
                EXPECT_NE(utf8.find(c.line), std::string::npos) << utf8;
            } else {
                EXPECT_EQ(utf8.find("# header"), std::string::npos) << utf8;
            }
            // An empty says is not checked as "no findings" here, since taking the first row as
            // the header is itself noted.
            if (*c.says) {
                EXPECT_NE(findings_of(s).find(c.says), std::string::npos) << findings_of(s);
            }
            // The kept line holds free text from the sheet, so the checker makes sure that it does
            // not read as a marker or a record.
            const check::CheckResult r = check::check_questions("q.txt", file);
            EXPECT_EQ(r.errors + r.warnings, 0) << check::format_report("q.txt", r);
            sheet::Sheet back = sheet::read_question_file(file);
            const std::string csv = sheet::write_spreadsheet(back, ',', true);
            // Only a header that was kept unchanged can come back byte for byte. With zoq-import's
            // own names nothing was kept, and the CSV still matches because those names are
            // written when a sheet has no header.
            if (*c.says == 0) {
                EXPECT_EQ(csv, c.csv);
            }
            // Without --header, no header.
            sheet::Sheet plain = sheet::read_question_file(file);
            // The header read from the file is still in the sheet, but the false argument keeps it
            // out.
            EXPECT_EQ(sheet::write_spreadsheet(plain, ',', false), "Q,a,b,c,1\r\n");
        }
    }
    // The first line is the title whatever it holds, never a kept header.
    sheet::Sheet titled = sheet::read_spreadsheet("Q,a,b,c,1\r\n");
    // This title has the very form of a kept header line and passes unchanged, as its ':' follows
    // neither "A" nor "@".
    const std::string file = sheet::write_question_file(titled, "# header: a,b,c,d,e", false);
    EXPECT_TRUE(sheet::read_question_file(file).header.empty()) << file;
}

// A cell a spreadsheet may run as a formula is warned of by its line, or
// with the guard written after a "'"; the guard on reading gives back every
// text exactly, those that began with "'" too.
TEST(Import, CsvCellsASpreadsheetWouldRunAreWarnedOfOrGuarded) {
    // The first record begins each cell with one of = - + @, the second has leading quotes and a
    // tab, and the third is plain so that needless guarding would show.
    const std::string file = "t\nA:3,\n"
                             "@:=HYPERLINK(\"x\"),1,0,-5,+1,@me;\n"
                             "@:'quoted,2,0,''twice,a-b,\tx;\n"
                             "@:plain,3,0,a,b,c;\n";
    sheet::Sheet s = sheet::read_question_file(file);
    ASSERT_EQ(s.errors, 0);
    // The two ways of writing leave different findings, so each gets its own copy of the sheet.
    sheet::Sheet warned = s;
    // Without the guard the cells are written as they are. The formula is in quotes only because
    // it contains some, not because it is a formula.
    EXPECT_EQ(sheet::write_spreadsheet(warned, ',', false),
              "\"=HYPERLINK(\"\"x\"\")\",-5,+1,@me,1\r\n'quoted,''twice,a-b,\tx,2\r\n"
              "plain,a,b,c,3\r\n");
    const std::string formula = ": a spreadsheet may run it as a formula";
    const std::string hint = formula + " (--csv-safe writes it with a leading \"'\")\n";
    // Rows are again lines of the question file, so the first record is 3. The '-' in "a-b" brings
    // no warning, as only a cell's first character counts, and neither does a leading "'".
    EXPECT_EQ(findings_of(warned), "3: warning: question: begins with '='" + hint +
                                       "3: warning: choice 1: begins with '-'" + hint +
                                       "3: warning: choice 2: begins with '+'" + hint +
                                       "3: warning: choice 3: begins with '@'" + hint +
                                       "4: warning: choice 3: begins with '\t'" + hint);
    for (char delimiter : {',', '\t'}) {
        SCOPED_TRACE(delimiter == ',' ? "CSV" : "TSV");
        sheet::Sheet guarded = s;
        // The third argument asks for a header row and the fourth for the guard.
        const std::string csv = sheet::write_spreadsheet(guarded, delimiter, true, true);
        if (delimiter == ',') {
            // A text that already begins with "'" gets one more, so 'quoted becomes ''quoted. If
            // it were left alone, reading would take off its own quote and lose it.
            EXPECT_EQ(csv, "question,choice 1,choice 2,choice 3,correct choice\r\n"
                           "\"'=HYPERLINK(\"\"x\"\")\",'-5,'+1,'@me,1\r\n"
                           "''quoted,'''twice,a-b,'\tx,2\r\nplain,a,b,c,3\r\n");
            // Once guarded, a cell brings a note where the unguarded one brought a warning.
            const std::string note =
                "3: note: question: written with a leading \"'\" before '='" + formula + "\n";
            EXPECT_TRUE(findings_of(guarded).starts_with(note)) << findings_of(guarded);
            EXPECT_NE(findings_of(guarded).find("4: note: question: written with a leading \"'\" "
                                                "before ''': zoq-import --csv-safe takes one off "
                                                "again\n"),
                      std::string::npos);
        }
        // Tabs become spaces on the way to a question file, as ever.
        const sheet::Sheet back = sheet::read_spreadsheet(csv, delimiter, true);
        EXPECT_EQ(back.errors, 0) << findings_of(back);
        // Exactly one "'" has come off each guarded cell, so ''twice keeps its two. Both
        // delimiters must give the same rows, which for TSV means that the tab inside a cell did
        // not split it.
        EXPECT_EQ(rows_of(back.questions), "=HYPERLINK(\"x\")|-5|+1|@me|1\n"
                                           "'quoted|''twice|a-b| x|2\nplain|a|b|c|3\n");
    }
}

} // namespace
