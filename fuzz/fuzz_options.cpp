// The command lines of zoq and of the converters on any bytes, a NUL between
// arguments: each message is a line a terminal can be shown as it stands,
// the converter's naming its input as typed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/image_formats.h"
#include "host/io/terminal.h"
#include "host/setup/options.h"
#include "message_check.h"
#include "tool_args.h"

namespace {

const char USAGE[] = "usage: zoq-png2ep [--palette PICTURE.pc] [--dither] IN OUT\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // --help and --version write their fixed text there.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"zoq"};
    for (size_t at = 0; at <= bytes.size();) {
        size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos) end = bytes.size();
        args.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    std::vector<std::string> said;
    host::capture_stderr(&said);
    host::Options o;
    host::parse_options(argc, argv.data(), o);
    std::string in, out;
    const auto yes = [](const char*) { return true; };
    if (parse_tool_args(argc, argv.data(), "zoq-png2ep", USAGE,
                        {{"--palette", true, yes}, {"--dither", false, yes}}, in, out) < 0) {
        host::Picture pic;
        std::string error;
        if (host::read_picture_bytes("", in, pic, error)) std::abort();
        tool_message("zoq-png2ep", error);
    }
    host::capture_stderr(nullptr);
    for (const std::string& message : said)
        if (message != USAGE) fuzz::check_message(message);
    return 0;
}
