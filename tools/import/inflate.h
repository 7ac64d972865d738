// Raw deflate (RFC 1951), as a ZIP member holds it: what the sheets'
// ZIP files need, and no more. Bounded: the output stops at `limit`.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sheet {

enum class Inflated { ok, too_big, bad };

// The data `in` inflates to, in `out`; too_big as soon as it would pass
// `limit` bytes, bad for data that is no deflate stream (or ends early).
Inflated inflate(std::string_view in, size_t limit, std::string& out);

} // namespace sheet
