#include "host/words/words.h"

namespace host {

// The C library says why a file would not open or be written in English
// whatever the locale; the hosts pass its words through tr() as their own.
const std::array<std::string_view, 14> REASONS = {
    {words_id("No such file or directory"), words_id("Permission denied"),
     words_id("Is a directory"), words_id("Not a directory"), words_id("No space left on device"),
     words_id("File exists"), words_id("Too many levels of symbolic links"),
     words_id("Read-only file system"), words_id("Broken pipe"), words_id("Input/output error"),
     words_id("File name too long"), words_id("Disk quota exceeded"),
     words_id("Device or resource busy"), words_id("No such device or address")}};

} // namespace host
