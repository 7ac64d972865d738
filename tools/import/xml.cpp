/*
 * Walks an XML document front to back as a pull parser: each call to next() moves `at` past one
 * piece and leaves its kind, name, attributes and text in the reader's fields. Text and attribute
 * values go through resolve(), and a failure there or in the markup ends as `bad`. Nothing records
 * which elements are open, so pairing ends with starts is up to the caller. The reader holds only
 * a view, so the document's bytes must outlive it.
 */
#include "import/xml.h"

#include <cstdint>

#include "pc98/sjis.h"

namespace sheet {

namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Text with its character and entity references resolved; false for one
// that is none of XML's.
bool resolve(std::string_view raw, std::string& out) {
    // On false, `out` keeps whatever came before the bad reference, so it is of use only on true.
    out.clear();
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const size_t semi = raw.find(';', i);
        // At most 11 characters may stand between & and ;, which is ample for &#x10FFFF; and stops
        // a stray & from pairing with a semicolon far off.
        if (semi == std::string_view::npos || semi - i > 12) return false;
        const std::string_view ref = raw.substr(i + 1, semi - i - 1);
        i = semi;
        if (ref == "lt") {
            out += '<';
        } else if (ref == "gt") {
            out += '>';
        } else if (ref == "amp") {
            out += '&';
        } else if (ref == "quot") {
            out += '"';
        } else if (ref == "apos") {
            out += '\'';
        } else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            uint32_t v = 0;
            size_t digits = 0;
            for (char c : ref.substr(hex ? 2 : 1)) {
                int d = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                // Testing v before it grows keeps the sum within 32 bits: at most 0x10FFFF * 16 +
                // 15. For &#x41; v goes 4, then 4 * 16 + 1 = 65, an A.
                if (d < 0 || v > 0x10FFFF) return false;
                v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
                digits++;
            }
            // Refuses a reference without digits, such as &#x;, and the values that are no
            // character in XML: zero, surrogates and anything past Unicode's end.
            if (digits == 0 || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
            pc98::append_utf8(out, static_cast<char32_t>(v));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view local_name(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

const std::string* XmlReader::attribute(std::string_view local) const {
    // Prefixes are ignored, so of r:id and id the one written first answers to "id". The pointer
    // is into `attributes`, which the next call of next() clears.
    for (const auto& [n, v] : attributes)
        if (local_name(n) == local) return &v;
    return nullptr;
}

XmlReader::Kind XmlReader::next() {
    attributes.clear();
    content.clear();
    // An element written <x/> was returned as a start last time. Its end is made up here without
    // moving `at`, and `name` still holds the element's name.
    if (kind == start && empty) {
        empty = false;
        return kind = end;
    }
    empty = false;
    for (;;) {
        if (at >= xml.size()) return kind = done;
        if (xml[at] != '<') {
            // With no further < the text runs to the end of the document: min turns npos into the
            // size.
            const size_t lt = std::min(xml.find('<', at), xml.size());
            if (!resolve(xml.substr(at, lt - at), content)) return kind = bad;
            at = lt;
            name.clear();
            return kind = text;
        }
        const std::string_view rest = xml.substr(at);
        const auto skip_to = [&](std::string_view close) {
            const size_t e = xml.find(close, at);
            if (e == std::string_view::npos) return false;
            at = e + close.size();
            return true;
        };
        // The order of these tests matters: comments and CDATA also begin with <!, so the bare <!
        // must come last.
        if (rest.starts_with("<?")) {
            if (!skip_to("?>")) return kind = bad;
        } else if (rest.starts_with("<!--")) {
            if (!skip_to("-->")) return kind = bad;
        } else if (rest.starts_with("<![CDATA[")) {
            const size_t from = at + 9;
            if (!skip_to("]]>")) return kind = bad;
            // CDATA is copied as it stands, with no references resolved. It is a text piece of its
            // own, so one element's text can arrive in several pieces and a caller has to join
            // them.
            content = xml.substr(from, at - 3 - from);
            name.clear();
            return kind = text;
        } else if (rest.starts_with("<!")) {
            // A document type: its declarations are never used.
            return kind = bad;
        } else {
            break;
        }
    }
    at++;
    const bool closing = at < xml.size() && xml[at] == '/';
    if (closing) at++;
    const size_t from = at;
    while (at < xml.size() && !space(xml[at]) && xml[at] != '>' && xml[at] != '/') at++;
    name = xml.substr(from, at - from);
    if (name.empty()) return kind = bad;
    // Each pass either finishes the tag or reads one attribute.
    for (;;) {
        while (at < xml.size() && space(xml[at])) at++;
        if (at >= xml.size()) return kind = bad;
        if (xml[at] == '>') {
            at++;
            return kind = closing ? end : start;
        }
        if (xml[at] == '/' && !closing) {
            if (at + 1 >= xml.size() || xml[at + 1] != '>') return kind = bad;
            at += 2;
            // Makes the following call return the matching end.
            empty = true;
            return kind = start;
        }
        if (closing) return kind = bad;
        const size_t n = at;
        while (at < xml.size() && !space(xml[at]) && xml[at] != '=' && xml[at] != '>') at++;
        std::string attr(xml.substr(n, at - n));
        while (at < xml.size() && space(xml[at])) at++;
        if (attr.empty() || at >= xml.size() || xml[at] != '=') return kind = bad;
        at++;
        while (at < xml.size() && space(xml[at])) at++;
        if (at >= xml.size() || (xml[at] != '"' && xml[at] != '\'')) return kind = bad;
        // Only the same kind of quote closes the value, so "it's" is read whole.
        const size_t close = xml.find(xml[at], at + 1);
        if (close == std::string_view::npos) return kind = bad;
        std::string value;
        if (!resolve(xml.substr(at + 1, close - at - 1), value)) return kind = bad;
        at = close + 1;
        attributes.emplace_back(std::move(attr), std::move(value));
    }
}

} // namespace sheet
