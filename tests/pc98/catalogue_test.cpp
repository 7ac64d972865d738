// The console's translations: what pc::printf prints with and without a
// language, on a fresh machine per case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc98/catalogue.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "platform.h"

namespace {

using namespace pc98;

// The machine is declared before the power-on that refers to it, and so outlives it. The trace is
// hooked up in SetUp, after power-on, so the record starts with what the test itself does. Events
// are copied into strings because a string_view owns nothing.
struct Translation : ::testing::Test {
    Machine m;
    PoweredOn powered{m};
    std::vector<std::string> record;
    void SetUp() override {
        m.trace = [this](uint64_t, std::string_view event) { record.emplace_back(event); };
    }
    std::string row(int r) const { return console_row_utf8(m.console, r); }
    const Catalogue& english() const { return *find_catalogue("en"); }
};

TEST_F(Translation, EveryEntryIsFoundWhereTheTableHasIt) {
    // english() dereferences the result unchecked, so a missing catalogue has to end the test
    // here.
    ASSERT_NE(find_catalogue("en"), nullptr);
    const Catalogue& en = english();
    ASSERT_GT(en.count, 0u);
    for (size_t i = 0; i < en.count; ++i) {
        EXPECT_EQ(catalogue_index(en, en.entries[i].original), static_cast<long>(i));
        if (i > 0) {
            // Strictly less: this asks for strcmp order and rules out duplicate originals at once.
            EXPECT_LT(std::strcmp(en.entries[i - 1].original, en.entries[i].original), 0);
        }
    }
    EXPECT_EQ(catalogue_index(en, ""), -1);
}

TEST_F(Translation, OnlyAWholeFormatIsTranslated) {
    const char* right = "\x1b[22;21H\x1b[40m正解だす！んがぁ！\x1b[37m";
    // The lookup is by the format with its %d still in it, not by the printed text. Argument 3
    // fills the column, giving two blanks before the text, and 42 fills %4d as "  42". Row 13 on
    // the screen is row 12 here.
    const char* panel = "\x1b[13;%dH\x1b[40m得点\x1b[37m  \x1b[44m(%4d)\x1b[37m";
    struct Case {
        const char* language;
        const char* format;
        int arg;
        int row;
        const char* shown;
    } cases[] = {
        {"", right, 0, 21, "                    正解だす！んがぁ！"},
        {"ja", panel, 3, 12, "  得点  (  42)"},
        {"en", right, 0, 21, "                    Right-o! Ngaaah!"},
        {"en", panel, 3, 12, "  Score (  42)"},
        // Not an entry: the text a format's end cut off, a format of no string.
        {"en", "\x1b[22;21H\x1b[40m正解だす！んがぁ！", 0, 21,
         "                    正解だす！んがぁ！"},
        {"en", "\x1b[1;1H得点 %d", 7, 0, "得点 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Several cases print on the same row, so text left by the one before could pass for this
        // one's.
        console_reset(m.console);
        ASSERT_TRUE(set_language(m, c.language));
        // Only the panel uses both arguments; for the format with a single %d the 42 is left over.
        if (std::strchr(c.format, '%'))
            pc::printf(c.format, c.arg, 42);
        else
            pc::printf(c.format, 0);
        EXPECT_EQ(row(c.row), c.shown);
    }
}

TEST_F(Translation, UnknownLanguageChangesNothingAndJaGoesBack) {
    ASSERT_TRUE(set_language(m, "en"));
    EXPECT_FALSE(set_language(m, "xx"));
    // The refused "xx" must leave English in place; a null catalogue, as after "ja", means no
    // translation.
    EXPECT_EQ(m.catalogue, &english());
    EXPECT_TRUE(set_language(m, "ja"));
    EXPECT_EQ(m.catalogue, nullptr);
    EXPECT_TRUE(language_known("") && language_known("en") && !language_known("EN"));
}

TEST_F(Translation, FirstUseOfEachTranslationIsRecordedOnce) {
    ASSERT_TRUE(set_language(m, "en"));
    for (int i = 0; i < 3; ++i) pc::printf("\x1b[20;21H\x1b[31m 残り ");
    pc::printf("＜ドロペタ{ぬらりん} Ver1.00 ＞\n");
    std::vector<std::string> translated;
    // The record can hold other events too; rfind from position 0 tests for the prefix alone.
    for (const std::string& e : record)
        if (e.rfind("translate ", 0) == 0) translated.push_back(e);
    // Three prints of one format leave one entry, in order of first use, with ESC written as \e
    // and the newline as \n.
    EXPECT_EQ(translated,
              (std::vector<std::string>{"translate \\e[20;21H\\e[31m 残り ",
                                        "translate ＜ドロペタ{ぬらりん} Ver1.00 ＞\\n"}));
}

} // namespace
