// compile_catalogue against small catalogues, each compiled by msgfmt first
// as the build does: what fits the screen passes, what would not is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_zoq.h"

namespace fs = std::filesystem;

namespace {

// status is the shell's exit status, or -1 when it exited 0 without leaving the files it should
// have; -1 matches neither the 0 nor the 1 the tests ask for.
struct Result {
    int status;
    std::string err;
};

// The texts are pasted between the quotes of a PO file as they are, so callers write PO escapes:
// "\\x1b" in C++ reaches the file as \x1b, which msgfmt turns into the ESC byte. The name becomes
// the case's folder and must differ between cases that should keep their files.
Result compile(const std::string& name, const std::string& msgid, const std::string& msgstr) {
    fs::path dir = fs::path(WORK) / name;
    // A table.cpp left by an earlier run would satisfy the check for a written table below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The entry with the empty msgid is the PO header, which tells msgfmt the charset. Every
    // tested entry is flagged c-format, so --check-format compares its conversions and a plain
    // percent sign has to be written %%.
    write_text((dir / "xx.po").string(),
               "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
               "#, c-format\nmsgid \"" +
                   msgid + "\"\nmsgstr \"" + msgstr + "\"\n");
    // With && a failing msgfmt ends the chain and its status comes back as the result, so a status
    // alone does not tell which tool refused.
    RunResult r = run_binary(SHELL_BINARY,
                             {"-c", std::string(MSGFMT) + " --check-format -o xx.mo xx.po && " +
                                        COMPILE_CATALOGUE + " -o table.cpp xx=xx.mo"},
                             dir.string());
    if (r.status == 0 && !fs::exists(dir / "table.cpp")) return {-1, "no table written"};
    return {r.status, r.err};
}

TEST(CatalogueTool, WhatFitsTheScreenPasses) {
    // Widths are display columns: ＡＢ takes 4, as ABCD does, and ｱｲｳ takes 3. "Rate %%" prints as
    // "Rate %", 6 columns like 正解率; counting both signs would make it 7. In the spare column case
    // the coloured parts differ, 4 against 2, but the line totals agree: 4 + 1 and 2 + 3.
    struct Case {
        const char* name;
        const char* msgid;
        const char* msgstr;
    } cases[] = {
        {"same", "\\x1b[1;1H\\x1b[40mＡＢ\\x1b[37m", "\\x1b[1;1H\\x1b[40mABCD\\x1b[37m"},
        {"shorter", "得点 (%4d)", "Pts (%4d)"},
        {"half_width_kana", "ｱｲｳ", "abc"},
        {"percent_sign", "正解率", "Rate %%"},
        {"spare_column_moves_along_a_line", "\\x1b[40mＨＰ\\x1b[37m ", "\\x1b[40mHP\\x1b[37m   "},
        // The labels the layout gives a width, filled exactly.
        {"choice_label", "\\x1b[14;21H\\x1b[41mﾛ１ﾛ \\x1b[37m \\x1b[40m%s\\x1b[37m",
         "\\x1b[14;21H\\x1b[41m [1] \\x1b[37m \\x1b[40m%s\\x1b[37m"},
        {"clock_label", "\\x1b[20;21H\\x1b[31m 残り ", "\\x1b[20;21H\\x1b[31m Time "},
        {"marker", "\\x1b[%d;21H\\x1b[45m<Ａ> \\x1b[37m", "\\x1b[%d;21H\\x1b[45m <A> \\x1b[37m"},
    };
    for (const Case& c : cases) {
        Result r = compile(c.name, c.msgid, c.msgstr);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    }
}

TEST(CatalogueTool, WhatWouldBreakTheScreenIsRefused) {
    // said is a piece of the expected message, so that a case refused for some other reason fails
    // the test. The narrow labels are one column short: "[2] " and the space after the colour
    // change make 5 of 6, " Left" makes 5 of 6, "<A> " makes 4 of 5.
    struct Case {
        const char* name;
        const char* msgid;
        const char* msgstr;
        const char* said;
    } cases[] = {
        {"one_column_too_many", "ＡＢ", "ABCDE", "takes 5 columns where the original takes 4"},
        // Each line on its own: the second line's spare room is not the first's.
        {"wider_line", "\\x1b[1;1Hab\\x1b[2;1Hcd", "\\x1b[1;1Habc\\x1b[2;1Hd", "takes 3"},
        {"wider_after_newline", "ab\\ncd", "a\\ncde", "takes 3"},
        // msgfmt lets these through.
        {"field_width", "(%3d)", "(%d)", "conversions"},
        {"colour", "\\x1b[40mＡ\\x1b[37m", "\\x1b[41mA\\x1b[37m", "escape sequences"},
        {"cursor", "\\x1b[8;22HＡ", "\\x1b[8;21HA", "escape sequences"},
        {"dropped_escape", "\\x1b[40mＡ\\x1b[37m", "\\x1b[40mA", "escape sequences"},
        {"no_shift_jis_form", "ＡＢ", "\xF0\x9F\x98\x80", "no Shift-JIS form"},
        // A label narrower than its space: the choice or the clock's blocks
        // would start a column early.
        {"narrow_choice_label", "\\x1b[16;21H\\x1b[41mﾛ２ﾛ \\x1b[37m \\x1b[40m%s\\x1b[37m",
         "\\x1b[16;21H\\x1b[41m[2] \\x1b[37m \\x1b[40m%s\\x1b[37m",
         "label takes 5 columns where the layout gives it 6"},
        {"narrow_clock_label", "\\x1b[20;21H\\x1b[31m 残り ", "\\x1b[20;21H\\x1b[31m Left",
         "label takes 5 columns where the layout gives it 6"},
        {"narrow_marker", "\\x1b[%d;21H\\x1b[45m<Ａ> \\x1b[37m",
         "\\x1b[%d;21H\\x1b[45m<A> \\x1b[37m", "label takes 4 columns where the layout gives it 5"},
    };
    for (const Case& c : cases) {
        Result r = compile(c.name, c.msgid, c.msgstr);
        // Exactly 1, not just any failure: a shell that cannot find a program gives 127, and one
        // whose program died of a signal gives more than 128.
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << "\n" << r.err;
    }
}

} // namespace

namespace {

// compile_words on a small catalogue of the hosts' words, checked by msgfmt
// first as the build does.
Result compile_words(const std::string& name, const std::string& entries) {
    // The prefix keeps these folders apart from those of compile. The tests below pass one name
    // for all their cases, so each case wipes the files of the one before.
    fs::path dir = fs::path(WORK) / ("words-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_text((dir / "ja.po").string(),
               "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + entries);
    // msgfmt only checks here and its output is thrown away. compile_words reads the PO file
    // itself, since the "#." comments that carry the cell limits do not survive into a .mo file.
    RunResult r = run_binary(SHELL_BINARY,
                             {"-c", std::string(MSGFMT) + " --check-format -o /dev/null ja.po && " +
                                        COMPILE_WORDS + " -o table.cpp -j words.js ja.po"},
                             dir.string());
    // Both outputs are required, the C++ table and the script; one without the other counts as a
    // failure.
    if (r.status == 0 && !(fs::exists(dir / "table.cpp") && fs::exists(dir / "words.js")))
        return {-1, "no table written"};
    return {r.status, r.err};
}

TEST(WordsTool, TranslatedEntriesThatFitTheirPlacePass) {
    // A limit may be filled exactly: 上へ進む takes 8 of 8. パッド%s %s counts as 6 + 1 = 7 of 10. With
    // "after", the translation of the named entry is added in front: 窓: takes 4 with its space,
    // 一時停止 8, together 12 of 13. Lines are measured singly, here 4 and 6 of 6.
    const char* cases[] = {
        "msgid \"pause\"\nmsgstr \"一時停止\"\n",
        "#. cells: 8\nmsgid \"menu: up\"\nmsgstr \"上へ進む\"\n",
        // Conversions take no cells of their own.
        "#. cells: 10\n#, c-format\nmsgid \"pad %s %s\"\nmsgstr \"パッド%s %s\"\n",
        "#. cells: 12\nmsgid \"window: \"\nmsgstr \"窓: \"\n\n"
        "#. cells: 13 after \"window: \"\nmsgid \"pause\"\nmsgstr \"一時停止\"\n",
        "#. cells: 6\nmsgid \"a\\nbcdef\"\nmsgstr \"ああ\\nいいい\"\n",
    };
    for (const char* c : cases) {
        Result r = compile_words("fits", c);
        EXPECT_EQ(r.status, 0) << c << "\n" << r.err;
    }
}

TEST(WordsTool, UntranslatedFuzzyOrTooWideIsRefused) {
    // The English is held to the limit too: "menu: up" takes 8 of 4 and is refused although 上
    // would fit. In the "after" case ウィンドウ: takes 12 with its space and 一時停止 8, which gives the 20
    // of the message against a limit of 16.
    struct Case {
        const char* entries;
        const char* said;
    } cases[] = {
        {"msgid \"pause\"\nmsgstr \"\"\n", "is not translated"},
        {"#, fuzzy\nmsgid \"pause\"\nmsgstr \"一時停止\"\n", "fuzzy"},
        {"#. cells: 7\nmsgid \"menu: up\"\nmsgstr \"上へ進む\"\n",
         "the translation takes 8 columns where its place has 7"},
        {"#. cells: 4\nmsgid \"menu: up\"\nmsgstr \"上\"\n", "the English takes 8"},
        {"#. cells: 6\nmsgid \"ab\\ncd\"\nmsgstr \"ああ\\nいいいい\"\n", "takes 8 columns"},
        {"msgid \"window: \"\nmsgstr \"ウィンドウ: \"\n\n"
         "#. cells: 16 after \"window: \"\nmsgid \"pause\"\nmsgstr \"一時停止\"\n",
         "takes 20 columns after \"window: \""},
        {"msgctxt \"x\"\nmsgid \"pause\"\nmsgstr \"一時停止\"\n", "contexts"},
    };
    for (const Case& c : cases) {
        Result r = compile_words("refused", c.entries);
        EXPECT_EQ(r.status, 1) << c.entries;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.entries << "\n" << r.err;
    }
}

} // namespace
