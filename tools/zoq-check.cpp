// zoq-check FILE: reads a question file the way the game reads it and tells
// the author, line by line, what the game would do differently from what
// the file seems to say.
#include <cstdio>
#include <string>

#include "check/question_check.h"
#include "host/io/text_escape.h"
#include "pc98/host_file.h"
#include "pc98/machine.h"
#include "tool_args.h"

namespace {

// cells: 80
const char* const USAGE = host::words_text("usage: zoq-check [--] FILE\n");
const char* const HELP =
    // cells: 80
    host::words_text("usage: zoq-check [--] FILE\n"
                     "\n"
                     "Reads a zoq question file as the game reads it and reports, with line\n"
                     "numbers, what would surprise its author: a missing header or a bad count,\n"
                     "fewer records than the count, ';' and \"@:\" where they move record\n"
                     "boundaries, line breaks inside choices, choices over 79 bytes, number\n"
                     "fields over 19 digits, correct-choice numbers other than 1, 2 or 3, and\n"
                     "text that is neither valid Shift-JIS nor UTF-8 or has no Shift-JIS form,\n"
                     "records a ',' too many has shifted (quoted as the game reads them), and\n"
                     "questions and choices too wide for their row on the game's screen.\n"
                     "A file is read as UTF-8 when it starts with a byte-order mark, or when\n"
                     "the whole file is UTF-8 and holds a character of three or four bytes,\n"
                     "has a Shift-JIS form for each of its characters or is no valid Shift-JIS;\n"
                     "otherwise as Shift-JIS (half-width katakana can look like two-byte\n"
                     "UTF-8). The reading taken is noted, and a warning says when the other\n"
                     "was valid too.\n"
                     "After five findings of one kind the rest are only counted. Characters\n"
                     "that could steer a terminal are shown escaped (\\x9b, U+202E).\n"
                     "'--' ends the options, for a file whose name starts with '-'.\n"
                     "--version shows the version; --lang ja or en the language of its words\n"
                     "(default: from LC_ALL, LC_MESSAGES or LANG).\n"
                     "\n"
                     "Exit status: 0 when no errors were found (warnings allowed), 1 on errors,\n"
                     "2 on bad usage or a file that cannot be read.\n");

} // namespace

int main(int argc, char** argv) {
    std::string name;
    const int status = parse_tool_command(argc, argv, {"zoq-check", USAGE, {}, {&name}, HELP});
    if (status >= 0) return status;
    // Once, as the game's DOS finds and reads it: whatever the case of its
    // name, no FIFO, no device, no more than it holds.
    std::string raw, why;
    if (!pc98::read_regular_file(pc98::dos_host_path(name), pc98::DOS_MAX_FILE_BYTES, raw, &why)) {
        tool_message("zoq-check", host::trf("cannot read %s: %s", {name, host::tr(why)}));
        return 2;
    }
    const check::CheckResult r = check::check_questions(name, raw);
    std::fputs(check::format_report(name, r).c_str(), stdout);
    return r.errors > 0 ? 1 : 0;
}
