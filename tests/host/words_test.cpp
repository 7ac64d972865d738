// The hosts' words: which language the environment and the settings choose,
// the formats' arguments in a translation's order, and the keys page and the
// resume prompt in Japanese, held to the catalogue.
#include <gtest/gtest.h>

#include <string>

#include "host/core/help.h"
#include "host/core/keytable.h"
#include "host/io/message_cap.h"
#include "host/words/words.h"

namespace {

struct Japanese {
    Japanese() { host::set_words(host::Words::japanese); }
    ~Japanese() { host::set_words(host::Words::english); }
};

// As POSIX orders them: LC_ALL over LC_MESSAGES over LANG, an empty one as
// if unset; only "ja..." is Japanese.
TEST(Words, TheEnvironmentChoosesInPosixOrder) {
    using host::Words;
    struct Case {
        const char *all, *messages, *lang;
        Words want;
    } cases[] = {
        {nullptr, nullptr, nullptr, Words::english},
        {nullptr, nullptr, "ja_JP.UTF-8", Words::japanese},
        {nullptr, nullptr, "ja", Words::japanese},
        {nullptr, nullptr, "C.UTF-8", Words::english},
        {nullptr, nullptr, "en_US.UTF-8", Words::english},
        {"C", nullptr, "ja_JP.UTF-8", Words::english},
        {"", nullptr, "ja_JP.UTF-8", Words::japanese},
        {nullptr, "ja_JP.eucJP", "C", Words::japanese},
        {"ja_JP.UTF-8", "C", "C", Words::japanese},
        {nullptr, "C", "ja_JP.UTF-8", Words::english},
        {nullptr, "", "ja_JP.UTF-8", Words::japanese},
        {nullptr, nullptr, "jaX", Words::japanese},
        {nullptr, nullptr, "fr_FR.UTF-8", Words::english},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::words_from(c.all, c.messages, c.lang), c.want)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    // A --lang or lang = speaks over the environment.
    host::choose_words("ja");
    EXPECT_EQ(host::words(), Words::japanese);
    host::choose_words("en");
    EXPECT_EQ(host::words(), Words::english);
}

TEST(Words, FormatsTakeTheirArgumentsInTheTranslationsOrder) {
    EXPECT_EQ(host::trf("cannot read %s: %s", {"q.txt", "No such file"}),
              "cannot read q.txt: No such file");
    EXPECT_EQ(host::trf("100%% of %s", {"x"}), "100% of x");
    const Japanese ja;
    EXPECT_EQ(host::trf("cannot read %s: %s", {"q.txt", "No such file"}),
              "q.txt を読めません: No such file");
    // %2$s before %1$s, as the Japanese puts them.
    EXPECT_EQ(host::trf("bad value %s for %s: %s", {"'x'", "key.z", "why"}),
              "key.z の値 'x' が正しくありません: why");
    // Not in the catalogue: the English as it stands.
    EXPECT_EQ(host::tr("no such words"), "no such words");
}

TEST(Words, CellsCountWideCharactersTwice) {
    EXPECT_EQ(host::text_cells("abc"), 3);
    EXPECT_EQ(host::text_cells("問題 1"), 6);
    EXPECT_EQ(host::text_cells("ｱｲ"), 2); // half-width kana
    EXPECT_EQ(host::text_cells("（なし）"), 8);
}

// Japanese has no spaces: a count in a message must not make it a kind of
// its own, nor every message one kind.
TEST(Words, JapaneseMessagesAreCappedByKindLikeEnglishOnes) {
    EXPECT_EQ(host::message_kind("第3問: 正解番号 5 は不正"),
              host::message_kind("第12問: 正解番号 7 は不正"));
    EXPECT_NE(host::message_kind("第3問: 正解番号 5 は不正"),
              host::message_kind("第3問: 問題文が長い"));
    EXPECT_EQ(host::message_kind("record 3: correct choice 5"), "record correct choice ");
}

// Every row of the keys page in Japanese is the catalogue's translation of
// its row, within its column, and no English label is left.
TEST(Words, TheKeysPageInJapaneseIsTheCataloguesAndFitsItsCells) {
    const host::KeyNamer code = [](uint16_t u) { return std::string(host::key_code_of(u)); };
    const host::PadMap pads = host::default_pad_map();
    const auto english = host::help_lines({}, pads, {false, false}, code);
    const Japanese ja;
    const auto lines = host::help_lines({}, pads, {false, false}, code);
    ASSERT_EQ(lines.size(), english.size());
    EXPECT_EQ(lines[0], host::tr(host::HELP_TITLE));
    for (size_t i = 0; i < host::HELP_ROWS.size(); ++i) {
        const std::string& l = lines[2 + i];
        const std::string label(host::tr(host::HELP_ROWS[i].what));
        EXPECT_NE(label, host::HELP_ROWS[i].what);
        EXPECT_EQ(l.rfind("  " + label, 0), 0u) << l;
        // The keys start where the English page has them.
        const std::string keys = english[2 + i].substr(26);
        ASSERT_GE(l.size(), keys.size());
        EXPECT_EQ(l.substr(l.size() - keys.size()), keys) << l;
        EXPECT_EQ(host::text_cells(l.substr(0, l.size() - keys.size())), 26) << l;
    }
    for (const std::string& l : lines) {
        EXPECT_LE(host::text_cells(l), 80) << l;
        for (size_t i = 0; i < host::WORDS_JA_COUNT; ++i) {
            const host::WordsEntry& e = host::WORDS_JA[i];
            if (std::string_view(e.english) != e.japanese &&
                std::string_view(e.english).size() > 4) {
                EXPECT_EQ(l.find(e.english), std::string::npos)
                    << "\"" << e.english << "\" in " << l;
            }
        }
    }
    // The pads' buttons are the settings file's names, as in English.
    bool pad = false;
    for (const std::string& l : host::help_lines({}, pads, {true, false}, code))
        pad = pad || l.find("パッド1 a") != std::string::npos;
    EXPECT_TRUE(pad);
}

} // namespace
