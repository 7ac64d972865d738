/*
 * Holds one language for the whole process and turns English messages into it. choose_words or
 * set_words sets the shared current, and later tr calls read it. trf fills arguments into whatever
 * format tr returns, so a translation may reorder them.
 */
#include "host/words/words.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

Words current = Words::english;

} // namespace

Words words_from(const char* lc_all, const char* lc_messages, const char* lang) {
    // The first non-empty value decides alone: LC_ALL=C with LANG=ja_JP gives English.
    for (const char* v : {lc_all, lc_messages, lang})
        if (v && *v) return std::strncmp(v, "ja", 2) == 0 ? Words::japanese : Words::english;
    return Words::english;
}

void choose_words(std::string_view given) {
    if (!given.empty())
        current = given == "ja" ? Words::japanese : Words::english;
    else
        current =
            words_from(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

void set_words(Words w) {
    current = w;
}

Words words() {
    return current;
}

std::string_view tr(std::string_view english) {
    if (current != Words::japanese) return english;
    const WordsEntry* end = WORDS_JA + WORDS_JA_COUNT;
    const WordsEntry* e =
        std::lower_bound(WORDS_JA, end, english,
                         [](const WordsEntry& a, std::string_view b) { return a.english < b; });
    // lower_bound gives the first key not less than english, so a missing one must be caught here;
    // it returns the caller's own view, valid only while that text lives.
    return e != end && e->english == english ? std::string_view(e->japanese) : english;
}

std::string trf(std::string_view english, std::initializer_list<std::string_view> args) {
    const std::string_view f = tr(english);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 == f.size()) {
            out += f[i];
            continue;
        }
        if (f[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1, n = 0;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') n = n * 10 + (f[j++] - '0');
        size_t which = next;
        if (j > i + 1 && j < f.size() && f[j] == '$') {
            // "%0$s" wraps to the largest size_t, which the range check below rejects.
            which = n - 1;
            ++j;
        } else {
            j = i + 1;
            ++next;
        }
        if (j < f.size() && f[j] == 's' && which < args.size()) {
            out += args.begin()[which];
            i = j;
        } else {
            // Only the percent sign is copied and the loop takes the rest as plain text, so %s
            // without an argument shows as written.
            out += f[i];
        }
    }
    return out;
}

} // namespace host
