// Shift-JIS (CP932, with the NEC row-13 characters) and Unicode: the one
// place where the program's UTF-8 text becomes machine bytes and machine
// bytes become characters on a modern screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc98 {

constexpr char32_t GETA = U'〓'; // stands in for a character with no Shift-JIS form

bool sjis_is_lead(uint8_t byte);  // 81h-9Fh, E0h-FCh
bool sjis_is_trail(uint8_t byte); // 40h-7Eh, 80h-FCh

// Unicode of a one-byte code (ASCII, half-width katakana) or of a double-byte
// code lead << 8 | trail; 0 when the code has no character.
char32_t sjis_to_unicode(uint16_t code);
// The CP932 code of a character (one byte codes < 100h); 0 when it has none.
uint16_t unicode_to_sjis(char32_t ch);

// UTF-8 to Shift-JIS bytes; characters without a form become GETA's code.
// `unconvertible` (if given) counts them.
std::string utf8_to_sjis(std::string_view utf8, int* unconvertible = nullptr);
// The same into OUT, which holds sjis_bound(utf8.size()) bytes (a stray byte
// becomes GETA's two); returns the bytes written.
size_t utf8_to_sjis(std::string_view utf8, char* out, int* unconvertible = nullptr);
constexpr size_t sjis_bound(size_t utf8_bytes) {
    return 2 * utf8_bytes;
}
// Shift-JIS bytes to UTF-8; bytes that form no character become U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);

// Whether a text file's bytes are meant as UTF-8 rather than Shift-JIS: a
// byte-order mark, or the whole file is UTF-8. Its first characters prove
// nothing: a Shift-JIS kanji of lead E0h-EFh and a kana after it make three
// bytes of valid UTF-8 (箏の is E2h B5h 82h CCh), and a few characters on
// the Shift-JIS text stops being UTF-8. Two-byte sequences alone can be
// both (half-width katakana in pairs read as Latin letters): Shift-JIS wins
// when it reads cleanly and the UTF-8 reading holds a character without a
// Shift-JIS form, which no file for the machine meant; `unlikely` (if given)
// then gets the first such character, else 0.
bool text_is_utf8(std::string_view bytes, char32_t* unlikely = nullptr);
// Every byte is ASCII, a half-width katakana or half of a double-byte
// character the table knows.
bool sjis_valid(std::string_view text);

// UTF-8 decoding helpers shared by the converters and their callers.
bool utf8_valid(std::string_view text);
void append_utf8(std::string& out, char32_t ch);
// Decodes one character at text[i], advancing i; U+FFFD on a bad sequence.
char32_t next_utf8(std::string_view text, size_t& i);

} // namespace pc98
