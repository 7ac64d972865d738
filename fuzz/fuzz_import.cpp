// zoq-import's round trip against the game: any sheet it takes becomes a
// question file, in UTF-8 and in Shift-JIS, that the game reads in the
// encoding it was written in and record by record as the sheet said; the
// file's CSV and TSV, guarded or not, read back to the same questions and
// the same file. Input: the sheet, or TITLE, a 00h byte and the sheet.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "import/spreadsheet.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "questions.h"

namespace {

const char NAME[] = "questions.txt";

struct Quiet : pc98::HostLink {
    void error_output(std::string_view) override {}
};

[[noreturn]] void differ(const char* what, bool sjis, size_t k) {
    std::fprintf(stderr, "zoq-import's %s file: %s (question %zu)\n", sjis ? "Shift-JIS" : "UTF-8",
                 what, k + 1);
    std::abort();
}

// As the game tells texts apart: by their Shift-JIS ("£" and "￡" are one
// character there, and the file read back holds the second).
bool same(const sheet::Question& a, const sheet::Question& b) {
    const auto sjis = [](const std::string& t) { return pc98::utf8_to_sjis(t); };
    return a.correct == b.correct && sjis(a.text) == sjis(b.text) &&
           sjis(a.choices[0]) == sjis(b.choices[0]) && sjis(a.choices[1]) == sjis(b.choices[1]) &&
           sjis(a.choices[2]) == sjis(b.choices[2]);
}

bool has_non_ascii(const std::string& bytes) {
    for (char c : bytes)
        if (c & 0x80) return true;
    return false;
}

// The records the game asks, as its start-up counts them and its reader
// reads each: the text's bytes up to its ',', then the record's fields.
void held_to_the_game(const std::string& file, const sheet::Sheet& s, bool sjis) {
    pc98::MachineConfig config;
    config.files = {{NAME, file}};
    pc98::Machine m(config);
    Quiet quiet;
    m.host = &quiet;
    pc98::PoweredOn on(m);
    const size_t asked = std::min<size_t>(s.questions.size(), MAX_QUESTIONS);
    pc::FILE* f = pc::fopen(NAME, "r");
    if (!f) std::abort();
    pc::fpos_t top;
    pc::fgetpos(f, &top);
    int16_t count = count_questions(f);
    if (count > MAX_QUESTIONS) count = MAX_QUESTIONS;
    if (count < 1 || static_cast<size_t>(count) != asked) differ("the count", sjis, 0);
    pc::fsetpos(f, &top);
    if (count_records(f, count) != count) differ("the records found", sjis, 0);
    pc::fclose(f);

    question_total = count;
    if (!open_questions(NAME)) std::abort();
    for (size_t k = 0; k < asked; k++) {
        const sheet::Question& q = s.questions[k];
        if (!seek_question(static_cast<int16_t>(k))) differ("the record is not there", sjis, k);
        pc::fpos_t start;
        pc::fgetpos(reader.stream, &start);
        std::string text;
        for (int c = pc::fgetc(reader.stream); c != ','; c = pc::fgetc(reader.stream)) {
            if (c < 0) differ("the text runs to the end", sjis, k);
            text += static_cast<char>(c);
        }
        if (text != pc98::utf8_to_sjis(q.text)) differ("the text", sjis, k);
        pc::fsetpos(reader.stream, &start);
        RecordScan r;
        read_record(reader.stream, &r);
        if (!r.complete) differ("the record is cut short", sjis, k);
        if (r.correct_choice != q.correct) differ("the correct choice", sjis, k);
        for (int c = 0; c < 3; c++) {
            const std::string shown = pc98::utf8_to_sjis(q.choices[c]).substr(0, CHOICE_SIZE - 1);
            if (shown != r.choices[c]) differ("a choice", sjis, k);
        }
    }
    close_questions();
    m.host = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string title = nul == std::string::npos ? "zoq questions" : input.substr(0, nul);
    const std::string bytes = nul == std::string::npos ? input : input.substr(nul + 1);
    const sheet::Sheet sheet = sheet::read_spreadsheet(bytes);
    if (sheet.errors > 0) return 0;

    for (bool sjis : {false, true}) {
        sheet::Sheet s = sheet;
        const std::string file = sheet::write_question_file(s, title, sjis);
        if (s.errors > 0) continue; // the title
        // The game's own rule tells the encoding it was written in, and no
        // other reading is valid.
        if (has_non_ascii(file) &&
            (pc98::text_is_utf8(file) != !sjis || (sjis && pc98::utf8_valid(file))))
            differ("read in the other encoding", sjis, 0);
        held_to_the_game(file, s, sjis);

        const sheet::Sheet read = sheet::read_question_file(file);
        const size_t asked = std::min<size_t>(s.questions.size(), MAX_QUESTIONS);
        if (read.errors > 0 || read.questions.size() != asked) differ("read back", sjis, 0);
        for (size_t k = 0; k < asked; k++)
            if (!same(read.questions[k], s.questions[k])) differ("read back", sjis, k);

        for (const char delimiter : {',', '\t'})
            for (const bool guard : {false, true}) {
                sheet::Sheet out = read;
                const std::string csv =
                    sheet::write_spreadsheet(out, delimiter, delimiter == ',', guard);
                sheet::Sheet back =
                    sheet::read_spreadsheet(csv, delimiter == ',' ? 0 : '\t', guard);
                if (back.errors > 0 || back.questions.size() != asked)
                    differ("its spreadsheet read back", sjis, 0);
                // The texts read from a file are the game's characters:
                // they come back exactly.
                for (size_t k = 0; k < asked; k++) {
                    const sheet::Question &a = back.questions[k], &b = read.questions[k];
                    if (a.text != b.text || a.correct != b.correct ||
                        a.choices[0] != b.choices[0] || a.choices[1] != b.choices[1] ||
                        a.choices[2] != b.choices[2])
                        differ("its spreadsheet read back", sjis, k);
                }
                const std::string again = sheet::write_question_file(back, title, sjis);
                // A header the file keeps comes back only with the header row.
                if (asked == s.questions.size() && (delimiter == ',' || read.header.empty()) &&
                    (sjis ? again != file : pc98::utf8_to_sjis(again) != pc98::utf8_to_sjis(file)))
                    differ("the file from its spreadsheet", sjis, 0);
            }
    }
    return 0;
}
