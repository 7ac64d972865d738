// The .xlsx and .ods reader on any bytes: the ZIP file as it stands, or
// (by the first byte) the rest as a raw deflate stream, or as the XML of a
// workbook's members in a ZIP made around it, so that the XML readers are
// reached without the fuzzer having to forge CRCs. Nothing is read outside
// its buffer (ASan), and nothing grows past the reader's bounds (the RSS
// limit scripts/fuzz.sh sets).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/inflate.h"
#include "import/spreadsheet.h"

namespace {

void le(std::string& out, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; k++) out += static_cast<char>(v >> (8 * k) & 0xFF);
}

// Stored members, true CRCs.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out, directory;
    for (const auto& member : members) {
        const std::string &name = member.first, &data = member.second;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const uint32_t offset = static_cast<uint32_t>(out.size());
        auto common = [&](std::string& h) {
            le(h, 0, 4); // flags, method
            le(h, 0, 4); // time, date
            le(h, crc, 4);
            le(h, static_cast<uint32_t>(data.size()), 4);
            le(h, static_cast<uint32_t>(data.size()), 4);
            le(h, static_cast<uint32_t>(name.size()), 2);
            le(h, 0, 2);
        };
        le(out, 0x04034B50, 4);
        le(out, 20, 2);
        common(out);
        out += name + data;
        le(directory, 0x02014B50, 4);
        le(directory, 20 << 16 | 20, 4);
        common(directory);
        le(directory, 0, 4);
        le(directory, 0, 4);
        le(directory, 0, 4);
        le(directory, offset, 4);
        directory += name;
    }
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += directory;
    le(out, 0x06054B50, 4);
    le(out, 0, 4);
    le(out, static_cast<uint32_t>(members.size()) * 0x10001u, 4);
    le(out, static_cast<uint32_t>(directory.size()), 4);
    le(out, at, 4);
    le(out, 0, 2);
    return out;
}

void check(const sheet::Sheet& s) {
    // Every question read holds a right answer of the three.
    for (const sheet::Question& q : s.questions)
        if (q.correct < 1 || q.correct > 3) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string workbook =
        "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\"/><sheet name=\"b\" "
        "r:id=\"rId2\"/></sheets></workbook>";
    switch (data[0] % 5) {
    case 0: {
        std::string out;
        if (sheet::inflate(rest, 1 << 20, out) == sheet::Inflated::ok && out.size() > 1 << 20)
            std::abort();
        break;
    }
    case 1: // an .ods's content
        check(sheet::read_workbook_sheet(
            zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                    {"content.xml", rest}})));
        break;
    case 2: // an .xlsx's first sheet, the shared strings the same bytes
        check(sheet::read_workbook_sheet(zip_of({{"xl/workbook.xml", workbook},
                                                 {"xl/sharedStrings.xml", rest},
                                                 {"xl/worksheets/sheet1.xml", rest}})));
        break;
    case 3: // the workbook and its relations
        check(sheet::read_workbook_sheet(zip_of({{"xl/workbook.xml", rest},
                                                 {"xl/_rels/workbook.xml.rels", rest},
                                                 {"xl/worksheets/sheet1.xml", workbook}}),
                                         "2"));
        break;
    default: check(sheet::read_workbook_sheet(rest)); check(sheet::read_workbook_sheet(rest, "b"));
    }
    return 0;
}
