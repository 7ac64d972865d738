// zoq-import: a spreadsheet (its CSV or TSV export, or its own .xlsx or
// .ods file) to a question file, and with --csv a question file back to CSV.
#include <cstdio>
#include <map>
#include <string>

#include "tool_args.h"

#include "host/io/message_cap.h"
#include "host/io/output_file.h"
#include "import/gift.h"
#include "import/spreadsheet.h"
#include "import/zip.h"
#include "pc98/host_file.h"
#include "pc98/machine.h"

namespace {

// Converts between spreadsheets, GIFT quizzes and question files by way of one in-memory sheet.
// The options and the input's name or content choose a reader, which fills the sheet and its
// findings; a writer then builds the whole output as a string. Findings are reported before
// anything is written, and an error among them stops the run. Listing a workbook's sheet names is
// a separate short path that skips the conversion.
const char* const TOOL = "zoq-import";
// No separate help text is given to the parser, so this one serves both --help, on standard
// output, and a bad command line, on standard error.
const char* const USAGE =
    // cells: 80
    host::words_text("usage: zoq-import [--tsv] [--sheet NAME|N] [--sjis] [--csv-safe]\n"
                     "                  [--title TEXT] [-o OUT] SHEET.csv|.tsv|.xlsx|.ods\n"
                     "       zoq-import --gift [--sjis] [--title TEXT] [-o OUT] QUIZ.gift\n"
                     "       zoq-import --csv [--tsv] [--header] [--bom] [--csv-safe] [-o OUT]\n"
                     "                  QUESTIONS.txt\n"
                     "       zoq-import --to-gift [-o OUT] QUESTIONS.txt\n"
                     "Makes a question file from a spreadsheet saved as CSV or TSV (UTF-8 with\n"
                     "or without a byte-order mark, or Shift-JIS), or from its .xlsx or .ods\n"
                     "file (its first sheet unless --sheet): one question a row, in the\n"
                     "columns question, choice 1, choice 2, choice 3, correct choice (1-3). A\n"
                     "first row whose last column is no number is a header. Tab-separated when\n"
                     "the first row has five tab-separated columns. A ',' in a text becomes\n"
                     "'，', a ';' '；', a ':' that would make a marker '：', a line break or tab\n"
                     "a space; each change is said with its row.\n"
                     "  --sjis        write Shift-JIS with CR LF line ends, for a PC-98 disk\n"
                     "                (default: UTF-8 with LF); when those bytes would also\n"
                     "                read as UTF-8 (half-width katakana can), a comment line\n"
                     "                \"※ Shift-JIS\" after the title makes the game read them\n"
                     "                as Shift-JIS (a note says so)\n"
                     "  --title TEXT  the file's first line (default: \"zoq questions\")\n"
                     "  --tsv         the spreadsheet is tab-separated (with --csv: write TSV)\n"
                     "  --sheet NAME|N  of an .xlsx or .ods file, read the sheet of that name,\n"
                     "                or the Nth (from 1)\n"
                     "  --sheets      write the names of an .xlsx or .ods file's sheets, one a\n"
                     "                line, and nothing else\n"
                     "  --gift        the input is Moodle's GIFT (so is a FILE named .gift):\n"
                     "                its multiple-choice questions of three answers, one\n"
                     "                right; others are skipped, titles and feedback left out,\n"
                     "                each said with its line\n"
                     "  --to-gift     the other way: the questions the game asks from FILE, as\n"
                     "                GIFT (UTF-8), for a learning platform\n"
                     "  --csv         the other way: the questions the game asks from FILE, as\n"
                     "                CSV (UTF-8, no byte-order mark, CR LF, quoted only where\n"
                     "                needed)\n"
                     "  --header      with --csv, start with a header row: the sheet's own,\n"
                     "                which the question file keeps in a comment line, else\n"
                     "                the columns' names\n"
                     "  --bom         with --csv, start with a byte-order mark, for Excel\n"
                     "  --csv-safe    with --csv, write a \"'\" before a text beginning with\n"
                     "                '=', '+', '-', '@', a tab or a CR, which a spreadsheet\n"
                     "                may run as a formula (warned of without it), and before\n"
                     "                one beginning with \"'\"; without --csv, take one leading\n"
                     "                \"'\" off every cell that has one\n"
                     "  -o OUT        write OUT (default: standard output)\n"
                     "  --lang LANG   ja or en, the language of its words (default: from\n"
                     "                LC_ALL, LC_MESSAGES or LANG)\n"
                     "Exit status: 0 when written (changes said), 1 on errors (nothing\n"
                     "written), 2 on bad usage or a file that cannot be read.\n");

// Indexed by a finding's level, so the order here must match those values: 0 note, 1 warning, 2
// error. The entries are translated only when printed, and the untranslated word goes into the
// grouping key.
const std::string_view LEVEL[] = {host::words_id("note"), host::words_id("warning"),
                                  host::words_id("error")};

// Findings as zoq-check prints its own, five of a kind and then a count.
void report(const std::string& name, const std::vector<sheet::Finding>& findings) {
    // The key joins the level and the message kind, so a note and an error of the same kind are
    // counted apart. The map is sorted by key, which sets the order of the closing count lines.
    std::map<std::string, std::pair<int, int>> kinds; // count, first row
    for (const sheet::Finding& f : findings) {
        auto& [count, first] = kinds[std::string(LEVEL[f.level]) + host::message_kind(f.text)];
        // The count is raised before the limit is tested, so findings that aren't shown are still
        // counted. The old value is 0 only for the first of a kind, and that one's row is kept.
        if (count++ == 0) first = f.row;
        if (count > host::SHOWN_PER_KIND) continue;
        // A row of 0 or less means that the finding belongs to no row, so the name stands alone.
        // Row 12 of q.csv gives \"q.csv:12\".
        const std::string where = f.row > 0 ? name + ":" + std::to_string(f.row) : name;
        // The line end is added after escaping, so it stays a real line break whatever the name or
        // text holds.
        host::write_stderr(host::escape_text(where + ": " + std::string(host::tr(LEVEL[f.level])) +
                                             ": " + f.text) +
                           "\n");
    }
    // With a limit of five, seven findings of a kind print five lines above and a count of 2 here.
    // The row passed on is that of the kind's first finding, not of the first one left out.
    for (const auto& [kind, seen] : kinds)
        if (seen.first > host::SHOWN_PER_KIND)
            host::write_stderr(host::unshown_line(host::escape_text(name),
                                                  seen.first - host::SHOWN_PER_KIND,
                                                  host::words_id("finding(s)"), seen.second));
}

} // namespace

int main(int argc, char** argv) {
    bool sjis = false, tsv = false, to_csv = false, header = false, bom = false, safe = false;
    bool gift = false, to_gift = false, list_sheets = false;
    std::string title = "zoq questions", in, sheet_choice;
    // Kept apart from sheet_choice so that an empty name given to --sheet still counts as the
    // option being used.
    bool sheet_given = false;
    // \"-o -\" gives the same value, so it means standard output too and not a file of that name.
    std::string out = "-"; // standard output unless -o
    int status =
        parse_tool_command(argc, argv,
                           {TOOL,
                            USAGE,
                            {{"--sjis", false, [&](const char*) { return sjis = true; }},
                             {"--tsv", false, [&](const char*) { return tsv = true; }},
                             {"--csv", false, [&](const char*) { return to_csv = true; }},
                             {"--header", false, [&](const char*) { return header = true; }},
                             {"--gift", false, [&](const char*) { return gift = true; }},
                             {"--sheets", false, [&](const char*) { return list_sheets = true; }},
                             {"--to-gift", false, [&](const char*) { return to_gift = true; }},
                             {"--bom", false, [&](const char*) { return bom = true; }},
                             {"--csv-safe", false, [&](const char*) { return safe = true; }},
                             {"--sheet", true,
                              [&](const char* v) {
                                  sheet_choice = v;
                                  return sheet_given = true;
                              }},
                             {"--title", true,
                              [&](const char* v) {
                                  title = v;
                                  return true;
                              }},
                             {"-o", true,
                              [&](const char* v) {
                                  out = v;
                                  return true;
                              }}},
                            {&in}});
    if (status >= 0) return status;
    // Conflicts are tested once the whole command line is read, so the order of the options makes
    // no difference.
    if (to_csv && to_gift) {
        tool_message(TOOL, std::string(host::tr("--csv and --to-gift: one output at a time")));
        return 2;
    }
    const bool from_file = to_csv || to_gift;
    // Only a typed --gift can clash here. The guess by file name further down is made only when
    // from_file is false, so --csv with quiz.gift reads it as a question file.
    if (gift && from_file) {
        tool_message(TOOL, std::string(host::tr("--gift reads GIFT, --csv and --to-gift a "
                                                "question file: one at a time")));
        return 2;
    }
    // A GIFT file by its name too.
    gift = gift || (!from_file && in.size() > 5 &&
                    (in.ends_with(".gift") || in.ends_with(".GIFT") || in.ends_with(".Gift")));
    std::string bytes, why;
    // A question file is found as the game finds it (Q.TXT answers to
    // q.txt): the file opened is the input no output may replace.
    const std::string path = from_file ? pc98::dos_host_path(in) : in;
    // The whole input is held in memory, up to the size limit, because the workbook test and the
    // readers work on its bytes. The message shows the name as typed, not the path that was looked
    // up.
    if (!pc98::read_regular_file(path, pc98::DOS_MAX_FILE_BYTES, bytes, &why)) {
        tool_message(TOOL, host::trf("cannot read %s: %s", {in, host::tr(why)}));
        return 2;
    }
    // A workbook by what it is, whatever its name.
    const bool workbook = !from_file && !gift && sheet::looks_like_zip(bytes);
    // The workbook flag is also false for GIFT input and for --csv or --to-gift, so both sheet
    // options are refused there even if the file is a real workbook.
    if ((sheet_given || list_sheets) && !workbook) {
        tool_message(TOOL, host::trf("%s is for .xlsx and .ods files; %s is none",
                                     {sheet_given ? "--sheet" : "--sheets", in}));
        return 2;
    }
    if (list_sheets) {
        sheet::Workbook book;
        // The empty string stands where a sheet choice would go; only the list of names in book is
        // used afterwards.
        if (!sheet::read_workbook(bytes, "", book, why)) {
            tool_message(TOOL, in + ": " + why);
            return 1;
        }
        std::string names;
        // Names are escaped one by one and the line end is added afterwards, which keeps one name
        // to a line.
        for (const std::string& name : book.sheets) names += host::escape_text(name) + "\n";
        host::write_stdout(names);
        return 0;
    }
    // The first true case wins: question file, GIFT, workbook, then plain text. A separator of 0
    // leaves the choice between comma and tab to the reader, while --tsv forces the tab.
    sheet::Sheet s = from_file  ? sheet::read_question_file(bytes)
                     : gift     ? sheet::read_gift(bytes)
                     : workbook ? sheet::read_workbook_sheet(bytes, sheet_choice, safe)
                                : sheet::read_spreadsheet(bytes, tsv ? '\t' : 0, safe);
    // Stays empty when the sheet has errors; the return after the report keeps that empty string
    // from being written.
    std::string result;
    // The three bytes put before the CSV are the UTF-8 byte-order mark. Only the last case uses
    // the title and sjis, so those options change nothing in the other two outputs.
    if (s.errors == 0)
        result = to_gift  ? sheet::write_gift(s)
                 : to_csv ? (bom ? "\xEF\xBB\xBF" : "") +
                                sheet::write_spreadsheet(s, tsv ? '\t' : ',', header, safe)
                          : sheet::write_question_file(s, title, sjis);
    // Comes before the error return so that the reasons are seen, and goes to standard error so
    // that it can't mix with a result sent to standard output.
    report(in, s.findings);
    if (s.errors > 0) return 1;
    if (out == "-") {
        // Standard output is buffered, so a full disk may show up only at the flush; both the byte
        // count and the flush must succeed before 0 is returned.
        if (std::fwrite(result.data(), 1, result.size(), stdout) != result.size() ||
            std::fflush(stdout) != 0) {
            tool_message(TOOL, std::string(host::tr("cannot write standard output")));
            return 1;
        }
        return 0;
    }
    host::FileIds inputs;
    // Registers the path that was opened, not the typed name: with --csv, q.txt may have led to
    // Q.TXT, and that file is the one to protect.
    inputs.add(path);
    if (!host::write_whole_file(out, result, inputs, why)) {
        tool_message(TOOL, out + ": " + why);
        return 1;
    }
    return 0;
}
