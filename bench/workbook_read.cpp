// zoq-import's own inflate beside zlib's on sheet-like XML (MB/s of
// output), and a whole LibreOffice .xlsx and .ods read to its questions
// (microseconds a file). Medians of RUNS (default 7).
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/inflate.h"
#include "import/spreadsheet.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own copy, so sorting leaves the caller's samples in order. The list must not be empty;
// for an even count it gives the upper of the two middle values, so 4 samples give the third
// smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Window bits of -15 make a raw deflate stream, with no zlib header or checksum, the form ZIP
// members use. deflateBound gives room for the worst case, so one Z_FINISH call ends the stream,
// and total_out then trims the spare bytes.
std::string deflated(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The caller passes the exact unpacked size, which lets a single Z_FINISH call do the whole job.
// Only Z_STREAM_END counts as success: a stream cut short or too long for the buffer gives false.
bool zlib_inflate(const std::string& in, std::string& out, size_t size) {
    out.assign(size, '\0');
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

std::string slurp(const char* name) {
    std::ifstream in(std::string(ZOQ_SOURCE_DIR) + "/tests/fixtures/sheets/" + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

int main(int argc, char** argv) {
    // At least one run, since median needs a sample.
    const int runs = std::max(1, argc > 1 ? std::stoi(argv[1]) : 7);
    std::string xml;
    // Whole rows are added until the text reaches 8 MiB. Row 1000, for example, holds 3 in column
    // A (1000 % 997) and 2 in column E (1 + 1000 % 3).
    for (int r = 1; xml.size() < (8u << 20); r++)
        xml += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
               "\" t=\"s\"><v>" + std::to_string(r % 997) + "</v></c><c r=\"E" + std::to_string(r) +
               "\"><v>" + std::to_string(1 + r % 3) + "</v></c></row>";
    const std::string packed = deflated(xml);
    std::vector<double> own, theirs;
    std::string out;
    for (int r = 0; r < runs; r++) {
        auto t0 = Clock::now();
        // Both timed spans include the comparison with xml, so each decoder carries that same
        // cost.
        if (sheet::inflate(packed, xml.size(), out) != sheet::Inflated::ok || out != xml) return 1;
        auto t1 = Clock::now();
        if (!zlib_inflate(packed, out, xml.size()) || out != xml) return 1;
        auto t2 = Clock::now();
        // Bytes per microsecond are MB/s as they stand: 8,400,000 bytes in 10,000 us is 840.
        own.push_back(static_cast<double>(xml.size()) /
                      std::chrono::duration<double, std::micro>(t1 - t0).count());
        theirs.push_back(static_cast<double>(xml.size()) /
                         std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    std::printf("inflate, %zu bytes of sheet XML: zoq-import %.0f MB/s, zlib %.0f MB/s\n",
                xml.size(), median(own), median(theirs));
    for (const char* name : {"quiz.xlsx", "quiz.ods"}) {
        const std::string bytes = slurp(name);
        std::vector<double> us;
        for (int r = 0; r < runs; r++) {
            auto t0 = Clock::now();
            // One sample spans 100 reads and is divided by 100 below: 25,000 us gives 250 us a
            // file.
            for (int k = 0; k < 100; k++)
                if (sheet::read_workbook_sheet(bytes).errors > 0) return 1;
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() /
                         100);
        }
        std::printf("%s (%zu bytes) to its questions: %.0f us\n", name, bytes.size(), median(us));
    }
    return 0;
}
