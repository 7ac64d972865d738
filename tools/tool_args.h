// The command line every tool shares: options, --help, --version and the
// operands.
#pragma once
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/words/words.h"

// "TOOL: MESSAGE" on standard error. Messages name files and options as
// typed, and quote files: all of it is shown escaped.
inline void tool_message(const char* tool, const std::string& message) {
    host::write_stderr(std::string(tool) + ": " + host::escape_text(message) + "\n");
}

struct ToolOption {
    const char* name;
    bool takes_value;
    // Takes the value (nullptr for a flag); false when the value is bad,
    // after saying why.
    std::function<bool(const char* value)> set;
};

// The operands a tool takes, in order, and its texts: `usage` on standard
// error after a bad command line, `help` (the usage when null) for --help.
struct ToolCommand {
    const char* tool;
    const char* usage;
    std::initializer_list<ToolOption> options;
    std::initializer_list<std::string*> operands;
    const char* help = nullptr;
};

// -1 to go on, else the exit status: 0 after --help or --version, 2 for a
// bad command line. "--" ends the options; "-" alone is an operand.
// The tools' words follow --lang (ja or en) when it is given, else the
// environment (host/words/words.h).
inline int parse_tool_command(int argc, char** argv, const ToolCommand& c) {
    host::choose_words("");
    for (int i = 1; i + 1 < argc && std::string_view(argv[i]) != "--"; i++)
        if (std::string_view(argv[i]) == "--lang") host::choose_words(argv[i + 1]);
    auto bad = [&](const std::string& why) {
        if (!why.empty()) tool_message(c.tool, why);
        host::write_stderr(host::tr(c.usage));
        return 2;
    };
    auto next = c.operands.begin();
    bool options = true;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            const std::string help(host::tr(c.help ? c.help : c.usage));
            std::fputs(help.c_str(), stdout);
            return 0;
        } else if (options && a == "--version") {
            std::printf("%s %s\n", c.tool, ZOQ_VERSION); // the project's, from CMake
            return 0;
        } else if (options && a == "--lang") {
            const std::string_view lang = i + 1 < argc ? argv[++i] : "";
            if (lang != "ja" && lang != "en")
                return bad(host::trf("--lang takes ja or en, not '%s'", {lang}));
        } else if (options && a.size() > 1 && a[0] == '-') {
            const ToolOption* known = nullptr;
            for (const ToolOption& o : c.options)
                if (a == o.name) known = &o;
            if (!known) return bad(host::trf("unknown option %s", {a}));
            if (known->takes_value && i + 1 >= argc)
                return bad(host::trf("missing value for %s", {a}));
            if (!known->set(known->takes_value ? argv[++i] : nullptr)) return 2;
        } else if (next == c.operands.end()) {
            return bad("");
        } else {
            **next++ = a;
        }
    }
    if (next != c.operands.end()) return bad("");
    return -1;
}

// The converters' command line: options, then IN and OUT.
inline int parse_tool_args(int argc, char** argv, const char* tool, const char* usage,
                           std::initializer_list<ToolOption> options, std::string& in,
                           std::string& out) {
    return parse_tool_command(argc, argv, {tool, usage, options, {&in, &out}});
}
