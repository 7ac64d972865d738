// How a question file's encoding is read, by the game and by zoq-check.
#include "e2e_helpers.h"

namespace {

// Half-width katakana in Shift-JIS can be valid UTF-8 too; the game shows
// it as written, and zoq-check says how the file was read. A byte-order mark
// makes the same bytes UTF-8, whose characters have no Shift-JIS form.
TEST(Encoding, ShiftJisThatIsAlsoUtf8ReadsAsShiftJis) {
    std::string sjis = read_text(fixture("katakana-sjis.txt"));
    struct Case {
        const char* name;
        std::string bytes;
        const char* question; // on the screen
        int check_status;
        const char* check_says;
    } cases[] = {
        {"sjis.txt", sjis, "ﾈｺ ﾘｽ?", 0,
         "warning: read as Shift-JIS, though it is also valid UTF-8"},
        {"bom.txt", "\xEF\xBB\xBF" + sjis, "〓 〓?", 1, "error: no Shift-JIS form for \"Ⱥ\" \"ؽ\""},
    };
    for (const Case& c : cases) {
        Headless h;
        std::string file = h.dir + "/" + c.name;
        write_text(file, c.bytes);
        RunResult r = h.run(MENU_UP + presses({"RETURN"}) + "timeout 3000\nuntil " + c.question +
                                "\npress ESC\n" + MENU_UP + "press ESC\nwait 3000\n",
                            file);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        // Named as on DOS, in capitals: found as the game finds it.
        std::string upper = c.name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        RunResult check = run_binary(ZOQ_CHECK, {upper}, h.dir);
        EXPECT_EQ(check.status, c.check_status) << check.out;
        EXPECT_NE(check.out.find(c.check_says), std::string::npos) << check.out;
    }
}

// A Shift-JIS kanji of lead E0h-EFh and the kana after it begin like UTF-8
// (箏の is E2h B5h 82h CCh), but the file is no UTF-8 as a whole: the game
// shows it as written, and zoq-check says it read Shift-JIS.
TEST(Encoding, ShiftJisThatStartsLikeUtf8ReadsAsShiftJis) {
    Headless h;
    RunResult r = h.run(MENU_UP + presses({"RETURN"}) + "until 残り\nsnap question\npress ESC\n" +
                            MENU_UP + "press ESC\nwait 3000\n",
                        fixture("koto-sjis.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto rows = h.rows("question");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_NE(rows[6].find("箏の弦は何本？"), std::string::npos) << rows[6];
    for (const char* choice : {"七本", "十本", "十三本"}) {
        int shown = 0;
        for (int row : {13, 15, 17}) shown += rows[row].find(choice) != std::string::npos;
        EXPECT_EQ(shown, 1) << choice;
    }
    RunResult check = run_binary(ZOQ_CHECK, {fixture("koto-sjis.txt")}, h.dir);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, fixture("koto-sjis.txt") + ": note: read as Shift-JIS\n" +
                             fixture("koto-sjis.txt") +
                             ": 1 question(s), 0 error(s), 0 warning(s)\n");
}

} // namespace
