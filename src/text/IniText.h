// SPDX-License-Identifier: MIT
#pragma once
// The text of a private-profile (Windows INI) file, parsed and edited the way Windows' own
// functions do it; IniFile (src/platform) reads and writes the file around it. Pure text work.
//
// Lines are "[Section]" and "Key=Value"; names match without regard to ASCII case; blanks around
// names, "=" and values do not count; lines end in CR LF, LF or a lone CR (old Mac editors); lines
// starting with ";" are comments. The first section of a name and its first key of a name are the
// ones used.
//
// Encodings, as Windows reads them: bytes without a byte-order mark are Windows-1251. After a UTF-8
// mark the text is UTF-8, after a UTF-16 LE mark UTF-16 LE; values are read as Windows-1251, a
// character it cannot hold as "?", and an edit keeps the text in its encoding with its mark. Bytes
// in any other form (a UTF-16 BE or UTF-32 mark, a zero byte anywhere, UTF-16 that is not whole)
// are not guessed at: they are neither read nor edited.
// Reading and editing take time and memory linear in the text's size.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// Longest value a read gives, in bytes: Windows reads into a buffer of 2048 with its zero.
inline constexpr std::size_t kIniMaxValueLength = 2047;

// One key to read.
struct IniKey {
    std::string_view section;
    std::string_view key;
};

// The value of each key, in their order (nothing for a missing key), as Windows reads it: blanks
// trimmed, one pair of matching double or single quotes around the whole value removed, cut to
// kIniMaxValueLength. Nothing at all for bytes in a form that is not read. One pass over the lines.
std::optional<std::vector<std::optional<std::string>>> ReadIniValues(std::string_view bytes,
                                                                     std::span<const IniKey> keys);

// Raises std::invalid_argument for a name that a line cannot hold: an empty key, a key starting
// with ";" or "[", a "=" in a key, a "]" in a section, a line break or zero byte in either.
// Blanks around a name are not part of it.
void CheckIniNames(std::string_view section, std::string_view key);

// The bytes with the key set to the value: the key's line replaced (the name keeps the spelling the
// text gave it), or a line added after the last key line of its section, or the section added at
// the end (CR LF for empty bytes); every other byte stays, and so do the text's line ends. The
// value is one line: it is cut at its first CR, LF or zero byte. Nothing for bytes in a form that
// is not edited; std::invalid_argument as CheckIniNames raises it.
std::optional<std::string> IniWithValue(std::string_view bytes, std::string_view section, std::string_view key,
                                        std::string_view value);

// What a read of the key gives back after IniWithValue(…, written).
std::string IniValueAsRead(std::string_view written);

} // namespace quillmark
