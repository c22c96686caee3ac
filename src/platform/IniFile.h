// SPDX-License-Identifier: MIT
#pragma once
// A private-profile (Windows INI) file read and written the way Windows' own functions do, so that
// a file written there loads here unchanged and back. Values are bytes as they stand (Windows-1251).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IoError.h"
#include "text/IniText.h"

namespace quillmark {

// Reading: "[Section]" lines and "Key=Value" lines; names match without regard to ASCII case;
// blanks around names, "=" and values do not count; lines end in CR LF, LF or a lone CR (old Mac
// editors); lines starting with ";" are comments. The first section of a name and its first key
// of a name are the ones used. Reading never fails: a missing or unreadable file, section or key
// gives the fallback. A file larger than kMaxFileSize is neither read nor written.
//
// Encodings, as Windows reads them: a file without a byte-order mark is Windows-1251 bytes. After
// a UTF-8 mark the text is UTF-8, after a UTF-16 LE mark UTF-16 LE; values are read as
// Windows-1251, a character it cannot hold as "?", and a write keeps the file in its encoding with
// its mark. A file in any other form (a UTF-16 BE or UTF-32 mark, a zero byte anywhere, UTF-16
// that is not whole) is not guessed at: it is not read (notRead) and every write is refused.
//
// Writing one key rewrites the file at once, keeping every other line byte for byte and the file's
// own line ends, and never changes who owns the file, its group, its mode or its other names.
// Where that allows, a new file beside it is renamed over it, so that a crash leaves the old text
// or the new; where the new file could not carry the old one's owner, group, mode, ACL or links
// (or the folder takes no new file), the small file is rewritten in place and flushed.
// Reading and writing take time and memory linear in the file's size. The text itself is parsed
// and edited by src/text/IniText.h; this class is its file.

// What one read of the file gave: the value of each key asked for, in their order (nothing for a
// missing key), and why the file could not be read, where it exists but could not.
struct IniValues {
    std::vector<std::optional<std::string>> values;
    std::optional<IoError> notRead;
    bool tooLarge = false;  // notRead because the file is larger than IniFile::kMaxFileSize
};

class IniFile {
public:
    // Longest value a read gives, in bytes: Windows reads into a buffer of 2048 with its zero.
    static constexpr std::size_t kMaxValueLength = kIniMaxValueLength;

    // Largest file that is read or written, 1 MiB. Settings values are short; a larger file is
    // no settings file this program wrote, and is left as it is.
    static constexpr std::size_t kMaxFileSize = 1 << 20;

    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // The value as Windows reads it: blanks trimmed, one pair of matching double or single quotes
    // around the whole value removed, cut to kMaxValueLength. Nothing when the file, the section
    // or the key is missing. Reads the file anew each call. An empty value ("Key=") is a value.
    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;

    // The values of all the keys, from one read and one pass over the file.
    IniValues ReadValues(std::span<const IniKey> keys) const;

    // What a read of the key gives back after WriteString(section, key, written).
    static std::string ValueAsRead(std::string_view written);

    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;

    // The value read by ParseInteger; the fallback when it is missing or not a 32-bit number.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;

    // An integer as above, true when it is not 0.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    // Stores the value on the key's line, replacing an existing one; a new key goes after the last
    // key line of its section, a new section at the end of the file (CR LF for a new file). A value
    // is one line: it is cut at its first CR, LF or zero byte. Leading and trailing blanks and
    // enclosing quotes are written as given, so a read will not give them back, as on Windows.
    // Raises IoError, with nothing on disk changed, when the file is read-only (owner-write bit
    // cleared, refused to root too), the user may not write it, it exists and cannot be read, it
    // is larger than kMaxFileSize, or there is no file yet and its folder gives no write access.
    // Raises std::invalid_argument, with nothing written, for a name that a line cannot hold:
    // an empty key, a key starting with ";" or "[", a "=" in a key, a "]" in a section, a line
    // break or zero byte in either. Blanks around a name are not part of it.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);  // decimal
    void WriteBool(std::string_view section, std::string_view key, bool value);             // "1" or "0"

private:
    std::string path_;
};

} // namespace quillmark
