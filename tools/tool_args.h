// The command line the content converters share: options, then IN and OUT.
#pragma once
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "host/io/terminal.h"
#include "host/io/text_escape.h"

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

// -1 to go on, else the exit status: 0 after --help, 2 for a bad command line.
inline int parse_tool_args(int argc, char** argv, const char* tool, const char* usage,
                           std::initializer_list<ToolOption> options, std::string& in,
                           std::string& out) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (!a.empty() && a[0] == '-') {
            const ToolOption* known = nullptr;
            for (const ToolOption& o : options)
                if (a == o.name) known = &o;
            if (!known || (known->takes_value && i + 1 >= argc)) {
                tool_message(tool, (known ? "missing value for " : "unknown option ") + a);
                host::write_stderr(usage);
                return 2;
            }
            if (!known->set(known->takes_value ? argv[++i] : nullptr)) return 2;
        } else if (in.empty()) {
            in = a;
        } else if (out.empty()) {
            out = a;
        } else {
            host::write_stderr(usage);
            return 2;
        }
    }
    if (out.empty()) {
        host::write_stderr(usage);
        return 2;
    }
    return -1;
}
