// Spreadsheets read as their programs write them: LibreOffice's .xlsx and
// .ods of a CSV give that CSV's questions and messages; the inflate gives
// zlib's bytes back; ZIP files that lie about themselves are refused with
// their reason, bounded whatever they claim.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/inflate.h"
#include "import/spreadsheet.h"
#include "import/workbook.h"
#include "import/zip.h"
#include "tools/sheet_text.h"

namespace {

// Read in binary, since a workbook is a ZIP whose offsets and checksums hold only for the exact
// bytes. A missing fixture gives "" and no error.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Packs data as a ZIP member holds it: the negative window size of -15 makes zlib write a raw
// deflate stream, without its own header and checksum. Level and strategy let a test choose which
// kinds of block come out.
std::string deflated(const std::string& data, int level = 9, int strategy = Z_DEFAULT_STRATEGY) {
    // The braces zero the structure, which zlib needs to find its allocator fields null and use
    // its own.
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
    // Asked for after deflateInit2 because the bound depends on the stream's settings. With that
    // much room a single deflate call with Z_FINISH completes the stream.
    std::string out(deflateBound(&z, data.size()), '\0');
    // next_in may be declared without const, but deflate only reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // The bound is nearly always more than was used; bytes left behind the stream would make the
    // packed size wrong.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Appends the lowest bytes of v, least significant first, as ZIP stores its numbers: 0x04034B50 in
// 4 bytes gives 50h 4Bh 03h 04h, which is "PK" and then 3 and 4. Higher bytes that do not fit are
// dropped silently.
void le(std::string& out, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; k++) out += static_cast<char>(v >> (8 * k) & 0xFF);
}

// A member as a ZIP file is to hold it, and what it may claim instead.
struct Member {
    // The tests fill these fields by position, so a new one belongs at the end and the order must
    // stay.
    std::string name, data;
    // Says how the data is really packed; method below can claim something else without changing
    // that.
    bool deflate = true;
    int64_t claimed_size = -1; // the size the directory says, -1: the true one
    // -1 computes the true CRC. Being 64 bits wide, the field can still hold every 32-bit value as
    // a false claim.
    int64_t claimed_crc = -1;
    // Bit 0 of the flags marks a member as encrypted. 0xFFFF means that the method follows from
    // deflate, 8 for deflated and 0 for stored.
    uint16_t flags = 0, method = 0xFFFF;
};

// Lays out a ZIP in the order the format has: each member behind its local header, then the
// central directory, then the end record. The directory grows in its own string, since it has to
// name offsets known only as the members are written.
std::string zip_of(const std::vector<Member>& members) {
    std::string out, directory;
    for (const Member& m : members) {
        // The bytes are always the true ones; false claims reach only the headers.
        const std::string packed = m.deflate ? deflated(m.data) : m.data;
        // The CRC is of the data before packing, as ZIP defines it.
        const uint32_t crc =
            m.claimed_crc >= 0
                ? static_cast<uint32_t>(m.claimed_crc)
                : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()),
                                              static_cast<uInt>(m.data.size())));
        const uint32_t size =
            static_cast<uint32_t>(m.claimed_size >= 0 ? m.claimed_size : m.data.size());
        const uint16_t method = m.method != 0xFFFF ? m.method : m.deflate ? 8 : 0;
        // Taken before anything of this member is written, so it points to the member's local
        // header.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        // The run of fields that local header and directory entry have in the same order. Writing
        // both through it makes them agree even when they lie, so a reader cannot find the lie by
        // comparing the two.
        auto common = [&](std::string& h) {
            le(h, m.flags, 2);
            le(h, method, 2);
            le(h, 0, 4); // time and date
            le(h, crc, 4);
            le(h, static_cast<uint32_t>(packed.size()), 4);
            le(h, size, 4);
            le(h, static_cast<uint32_t>(m.name.size()), 2);
            le(h, 0, 2);
        };
        le(out, 0x04034B50, 4);
        le(out, 20, 2);
        common(out);
        out += m.name + packed;
        // A directory entry has two version fields where the local header has one, hence the
        // second 20, and after the shared fields it goes on with more of its own.
        le(directory, 0x02014B50, 4);
        le(directory, 20, 2);
        le(directory, 20, 2);
        common(directory);
        le(directory, 0, 2); // comment
        le(directory, 0, 2); // disk
        le(directory, 0, 2);
        le(directory, 0, 4);
        le(directory, offset, 4);
        directory += m.name;
    }
    // Where the directory starts, which has to be taken before it is appended.
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += directory;
    le(out, 0x06054B50, 4);
    le(out, 0, 4);
    // The count stands twice, once for this disk and once for the whole archive.
    le(out, static_cast<uint32_t>(members.size()), 2);
    le(out, static_cast<uint32_t>(members.size()), 2);
    le(out, static_cast<uint32_t>(directory.size()), 4);
    le(out, at, 4);
    // The archive comment has length 0, so the end record is 22 bytes and the last thing in the
    // file.
    le(out, 0, 2);
    return out;
}

const std::filesystem::path SHEETS =
    std::filesystem::path(ZOQ_SOURCE_DIR) / "tests/fixtures/sheets";

TEST(Workbook, LibreOfficesFilesGiveTheirCsvsQuestionsAndMessages) {
    // The CSV reading is the yardstick, so it is first made sure to be without errors and to hold
    // the five questions; otherwise two empty results could agree.
    sheet::Sheet csv = sheet::read_spreadsheet(slurp(SHEETS / "quiz.csv"));
    ASSERT_EQ(csv.errors, 0) << findings_of(csv);
    ASSERT_EQ(csv.questions.size(), 5u);
    const std::string file = sheet::write_question_file(csv, "t", false);
    for (const char* name : {"quiz.xlsx", "quiz.ods"}) {
        SCOPED_TRACE(name);
        const std::string bytes = slurp(SHEETS / name);
        // The test for a ZIP is what tells a workbook from plain text, so the real files have to
        // pass it.
        ASSERT_TRUE(sheet::looks_like_zip(bytes));
        sheet::Sheet s = sheet::read_workbook_sheet(bytes);
        // Row numbers are part of the findings, so a workbook has to count its rows just as the
        // CSV does.
        EXPECT_EQ(findings_of(s), findings_of(csv));
        EXPECT_EQ(rows_of(s), rows_of(csv));
        EXPECT_EQ(sheet::write_question_file(s, "t", false), file);
        // The header is compared by itself, as neither the rows nor the question file with
        // zoq-import's own names would show a difference in it.
        EXPECT_EQ(s.header, csv.header);
    }
}

TEST(Workbook, InflateGivesZlibsBytesBackAndNoMore) {
    // One text that repeats itself and so packs well, with multi-byte characters in it, and one
    // that hardly packs at all.
    std::string text, noise;
    for (int k = 0; k < 5000; k++) text += "<row r=\"" + std::to_string(k) + "\"><c>問題</c></row>";
    uint32_t x = 1;
    // A fixed start and unsigned arithmetic that wraps give the same noise in every run; the top
    // byte is taken because the low bits of such a generator repeat quickly.
    for (int k = 0; k < 70000; k++) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    // The settings steer zlib to each kind of block. Level 0 stores, and as a stored block holds
    // at most 65535 bytes the 70000 of noise need more than one. Huffman only gives codes without
    // any repeats, and run lengths gives repeats at distance 1, where the copy overlaps what it is
    // just writing.
    const struct {
        const char* name;
        std::string data;
        int level, strategy;
    } cases[] = {
        {"empty", "", 9, Z_DEFAULT_STRATEGY},
        {"stored blocks", noise, 0, Z_DEFAULT_STRATEGY},
        {"fixed codes", text, 9, Z_FIXED},
        {"dynamic codes", text, 9, Z_DEFAULT_STRATEGY},
        {"Huffman only", text, 1, Z_HUFFMAN_ONLY},
        {"run lengths", std::string(100000, 'a'), 6, Z_RLE},
        {"noise", noise, 6, Z_DEFAULT_STRATEGY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string packed = deflated(c.data, c.level, c.strategy);
        std::string out;
        // The limit is exactly the size of the data, so a full output must not be mistaken for one
        // that is too big.
        EXPECT_EQ(sheet::inflate(packed, c.data.size(), out), sheet::Inflated::ok);
        EXPECT_TRUE(out == c.data);
        if (!c.data.empty()) {
            // One byte less has to fail, and the check after it makes sure that the output was not
            // allowed to grow past the limit first. Empty data is left out because its size minus
            // 1 would wrap to a huge limit.
            EXPECT_EQ(sheet::inflate(packed, c.data.size() - 1, out), sheet::Inflated::too_big);
            EXPECT_LE(out.size(), c.data.size() - 1);
        }
        // Cut anywhere, it is no stream; never read past its end.
        for (size_t cut = 0; cut < packed.size(); cut += 1 + packed.size() / 40)
            EXPECT_NE(sheet::inflate(packed.substr(0, cut), c.data.size(), out),
                      sheet::Inflated::ok);
    }
    std::string out;
    // 07h is 111 in binary: the lowest bit says last block, and the next two give type 3, which
    // deflate does not define.
    EXPECT_EQ(sheet::inflate("\x07", 100, out), sheet::Inflated::bad); // block type 3
}

TEST(Workbook, ZipFilesThatLieAreRefusedWithTheirReason) {
    const std::string sheet = "<worksheet><sheetData/></worksheet>";
    // No relationships member goes with this workbook, so the reader falls back on
    // xl/worksheets/sheet1.xml, the name these cases use.
    const std::string book =
        "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\"/></sheets></workbook>";
    // 80 times 2 to the 20th is 83886080 bytes, the figure the first message has to give.
    const std::string zeros(80u << 20, '\0'); // a kilobyte or so deflated
    // Each case spoils one thing. The first bomb states its true size and is refused for that; the
    // second claims 1000 and has to be stopped while it unpacks. In the stored case 35 bytes claim
    // to be 10, which cannot be right when nothing is packed.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"a zip bomb", zip_of({{"xl/workbook.xml", book}, {"xl/worksheets/sheet1.xml", zeros}}),
         "xl/worksheets/sheet1.xml: 83886080 bytes unpacked, more than a sheet is read to"},
        {"more than it claims",
         zip_of({{"xl/workbook.xml", book}, {"xl/worksheets/sheet1.xml", zeros, true, 1000}}),
         "xl/worksheets/sheet1.xml: unpacks to more than it says"},
        {"a CRC not its own",
         zip_of({{"xl/workbook.xml", book}, {"xl/worksheets/sheet1.xml", sheet, true, -1, 1234}}),
         "xl/worksheets/sheet1.xml: its CRC-32 is not its own"},
        {"encrypted",
         zip_of({{"xl/workbook.xml", book}, {"xl/worksheets/sheet1.xml", sheet, true, -1, -1, 1}}),
         "encrypted, which is not read"},
        {"another method",
         zip_of(
             {{"xl/workbook.xml", book}, {"xl/worksheets/sheet1.xml", sheet, true, -1, -1, 0, 14}}),
         "packed in a way that is not read (method 14)"},
        {"stored, a size not its own",
         zip_of({{"xl/workbook.xml", book}, {"xl/worksheets/sheet1.xml", sheet, false, 10}}),
         "a damaged ZIP member"},
        {"no sheet member", zip_of({{"xl/workbook.xml", book}}),
         "xl/worksheets/sheet1.xml is missing"},
        {"a ZIP of something else", zip_of({{"word/document.xml", "<w/>"}}),
         "a ZIP file, but neither .xlsx nor .ods"},
        {"an OpenDocument text",
         zip_of({{"mimetype", "application/vnd.oasis.opendocument.text", false},
                 {"content.xml", "<x/>"}}),
         "an OpenDocument file, but no spreadsheet"},
        {"not XML", zip_of({{"xl/workbook.xml", "<workbook><sheet name=\"a></workbook>"}}),
         "xl/workbook.xml: not XML as a spreadsheet writes it"},
        {"a document type", zip_of({{"content.xml", "<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>"}}),
         "content.xml: not XML"},
        {"no central directory", "PK\x03\x04 and then nothing", "no central directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sheet::Sheet s = sheet::read_workbook_sheet(c.bytes);
        // Exactly one error: the first reason ends the reading, with no further ones that merely
        // follow from it.
        EXPECT_EQ(s.errors, 1);
        EXPECT_NE(findings_of(s).find(c.says), std::string::npos) << findings_of(s);
    }
    // Offsets and sizes held to the file: every cut and every byte of the
    // end record and the directory changed, no read outside it (ASan says).
    const std::string good = slurp(SHEETS / "quiz.xlsx");
    // The results are ignored, as a cut file may fail in many ways; what matters is that the call
    // returns. Steps of 97 bytes keep the number of cuts down.
    for (size_t cut = 0; cut < good.size(); cut += 97)
        sheet::read_workbook_sheet(good.substr(0, cut));
    // 22 bytes is the size of an end record without a comment. Its counts, sizes and offsets are
    // each hit with a zero, a large value and the largest.
    for (size_t at = good.size() - 22; at < good.size(); at++)
        for (int v : {0x00, 0x7F, 0xFF}) {
            // A new copy each time, so that only one byte is wrong at once.
            std::string bad = good;
            bad[at] = static_cast<char>(v);
            sheet::read_workbook_sheet(bad);
        }
}

// Builds a workbook of two sheets whose members have names that cannot be guessed, so the reader
// has to follow the relationships. rId7 has a target relative to xl/, while rId8 has one from the
// root with a leading '/', and the shared strings are found by their type.
std::string xlsx_of(const std::string& sheet1, const std::string& sheet2,
                    const std::string& strings) {
    return zip_of({{"xl/workbook.xml",
                    "<?xml version=\"1.0\"?><workbook xmlns:r=\"r\"><sheets>"
                    "<sheet name=\"Notes\" sheetId=\"1\" r:id=\"rId7\"/>"
                    "<sheet name=\"クイズ\" sheetId=\"2\" r:id=\"rId8\"/></sheets></workbook>"},
                   {"xl/_rels/workbook.xml.rels",
                    "<Relationships><Relationship Id=\"rId7\" Type=\"x/worksheet\" "
                    "Target=\"worksheets/notes.xml\"/><Relationship Id=\"rId8\" "
                    "Type=\"x/worksheet\" Target=\"/xl/worksheets/quiz.xml\"/>"
                    "<Relationship Id=\"rId9\" Type=\"x/sharedStrings\" "
                    "Target=\"strings.xml\"/></Relationships>"},
                   {"xl/worksheets/notes.xml", sheet1},
                   {"xl/worksheets/quiz.xml", sheet2},
                   {"xl/strings.xml", strings}});
}

// The mimetype comes first and is stored, not deflated, as OpenDocument files have it.
std::string ods_of(const std::string& tables) {
    return zip_of(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
         {"content.xml", "<office:document-content><office:body><office:spreadsheet>" + tables +
                             "</office:spreadsheet></office:body></office:document-content>"}});
}

TEST(Workbook, SheetsAreChosenAndTheirCellsReadAsShown) {
    // String 0 has a phonetic reading in rPh, which must not end up in the text. String 1 is in
    // two runs that join to "a & b", the space at the start of the second one being part of it.
    const std::string strings =
        "<sst><si><t>漢字は？</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh></si>"
        "<si><r><t>a</t></r><r><t xml:space=\"preserve\"> &amp; b</t></r></si></sst>";
    // t="s" cells are indexes into the shared strings, and t="b" with 1 shows as TRUE. Rows 2 and
    // 3 are simply absent and have to count as empty. A4 is a formula whose stored result is read,
    // and C4 is absent, so D4 must still land in the fourth column.
    const std::string quiz =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
        "<c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>c&#x3000;d</t></is></c>"
        "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\"><v>2</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A1</f><v>式</v></c><c r=\"B4\"><v>1</v></c>"
        "<c r=\"D4\"><v>3</v></c><c r=\"E4\"><v>3</v></c></row></sheetData></worksheet>";
    // One cell only, so choosing this sheet by mistake ends in an error about its columns.
    const std::string notes = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                              "<is><t>only a note</t></is></c></row></sheetData></worksheet>";
    const std::string xlsx = xlsx_of(notes, quiz, strings);
    // The same table as the .xlsx in OpenDocument's terms: the comment in the first cell is not
    // part of its text, text:s is a space, and the covered cell holds the place of the missing C4.
    // The repeated 3 fills two columns. The last row repeats empty cells to the end of the sheet,
    // 1048572 and the 4 before it being 1048576 rows, and must cost nothing and go unreported.
    const std::string ods = ods_of(
        "<table:table table:name=\"Notes\"><table:table-row><table:table-cell><text:p>only a "
        "note</text:p></table:table-cell></table:table-row></table:table>"
        "<table:table table:name=\"クイズ\"><table:table-row>"
        "<table:table-cell><text:p>漢字は？</text:p><office:annotation><text:p>a comment"
        "</text:p></office:annotation></table:table-cell>"
        "<table:table-cell><text:p>a<text:s/>&amp;<text:s/><text:span>b</text:span></text:p>"
        "</table:table-cell><table:table-cell><text:p>c　d</text:p></table:table-cell>"
        "<table:table-cell><text:p>TRUE</text:p></table:table-cell>"
        "<table:table-cell office:value=\"2\"><text:p>2</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"1019\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
        "table:number-columns-repeated=\"1024\"/></table:table-row>"
        "<table:table-row><table:table-cell><text:p>式</text:p></table:table-cell>"
        "<table:table-cell><text:p>1</text:p></table:table-cell><table:covered-table-cell/>"
        "<table:table-cell table:number-columns-repeated=\"2\"><text:p>3</text:p>"
        "</table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048572\"><table:table-cell "
        "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>");
    // Both formats are held to one expectation, so they cannot drift apart.
    const char* rows = "漢字は？|a & b|c　d|TRUE|2\n式|1||3|3\n";
    for (const auto& [kind, bytes] : {std::pair{"xlsx", xlsx}, std::pair{"ods", ods}}) {
        SCOPED_TRACE(kind);
        // A sheet can be chosen by its place, counted from 1, or by its name.
        for (const char* choice : {"2", "クイズ"}) {
            const sheet::Sheet s = sheet::read_workbook_sheet(bytes, choice);
            EXPECT_EQ(s.errors, 0) << findings_of(s);
            EXPECT_EQ(rows_of(s), rows);
            EXPECT_EQ(findings_of(s), "2: note: 2 empty rows, skipped\n");
        }
        // With no choice given the first sheet is read, and a note names it and tells of the
        // other. Here that is Notes, whose single column then brings the error checked below.
        const sheet::Sheet first = sheet::read_workbook_sheet(bytes);
        EXPECT_NE(findings_of(first).find(
                      "0: note: the first of 2 sheets read, 'Notes' (--sheet chooses another)"),
                  std::string::npos)
            << findings_of(first);
        EXPECT_NE(findings_of(first).find("1: error: 1 columns"), std::string::npos);
        // One past the last, one before the first, and a name no sheet has: "quiz" is only part of
        // a member's path in the .xlsx. The message lists the names there are.
        for (const char* choice : {"3", "0", "quiz"}) {
            const sheet::Sheet none = sheet::read_workbook_sheet(bytes, choice);
            EXPECT_EQ(findings_of(none), "0: error: no sheet '" + std::string(choice) +
                                             "': it has 'Notes', 'クイズ'\n");
        }
    }
}

TEST(Workbook, ACellRepeatedPastWhatASheetHoldsIsRefused) {
    // A few bytes that stand for 1000000 rows of 5 cells. Neither number alone is over the limit
    // of 1048576; only their product, 5000000, is, so the repeats have to be multiplied before
    // anything is filled in.
    const std::string row = "<table:table-row table:number-rows-repeated=\"1000000\">"
                            "<table:table-cell table:number-columns-repeated=\"5\"><text:p>x"
                            "</text:p></table:table-cell></table:table-row>";
    const sheet::Sheet s = sheet::read_workbook_sheet(
        ods_of("<table:table table:name=\"a\">" + row + "</table:table>"));
    EXPECT_EQ(findings_of(s), "0: error: sheet 'a' holds more than 1048576 cells\n");
    // One row of 99999 filled cells stays below that limit and still has to give exactly one
    // error, not one for each cell.
    const std::string wide = "<table:table table:name=\"a\"><table:table-row><table:table-cell "
                             "table:number-columns-repeated=\"99999\"><text:p>x</text:p>"
                             "</table:table-cell></table:table-row></table:table>";
    EXPECT_EQ(sheet::read_workbook_sheet(ods_of(wide)).errors, 1);
}

} // namespace
