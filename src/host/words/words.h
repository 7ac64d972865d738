// The hosts' and tools' own words (messages, labels, help), in English or
// in Japanese. The English text is the key: po/ja.po translates it, and the
// build compiles that into a table (po/compile_words.cpp), so nothing is
// looked up at run time but that table. The program's own screens are
// another matter: the machine's catalogues (pc98/catalogue.h).
#pragma once
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace host {

enum class Words { english, japanese };

// The language of the words from now on. From a --lang or lang = value when
// one is given ("ja": Japanese, any other: English), else from the
// environment as POSIX orders it: the first of LC_ALL, LC_MESSAGES, LANG
// that is set and not empty, Japanese when it starts with "ja".
void choose_words(std::string_view given);
void set_words(Words w);
Words words();
// What the environment's values choose (for the tests).
Words words_from(const char* lc_all, const char* lc_messages, const char* lang);

// The words for ENGLISH: its translation, or ENGLISH itself.
std::string_view tr(std::string_view english);
// A format of tr()'s whose %s (or %N$s, for a translation that needs
// another order) take ARGS in turn; %% is a percent sign.
std::string trf(std::string_view english, std::initializer_list<std::string_view> args);
// Marks a string kept in a table for the catalogue; tr() it where it shows.
constexpr std::string_view words_id(std::string_view english) {
    return english;
}
constexpr const char* words_text(const char* english) {
    return english;
}

// The C library's reasons (strerror) the catalogue has: tr() gives them in
// the user's words like any other.
extern const std::array<std::string_view, 14> REASONS;

// Columns a text takes on a terminal or in the frame's cells: a wide
// character (kanji, kana, full-width forms) two.
int text_cells(std::string_view utf8);

struct WordsEntry {
    const char* english;
    const char* japanese;
};
// The compiled catalogue, sorted by English in byte order.
extern const WordsEntry WORDS_JA[];
extern const size_t WORDS_JA_COUNT;

} // namespace host
