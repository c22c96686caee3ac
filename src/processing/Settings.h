// SPDX-License-Identifier: MIT
#pragma once
// The settings kept across runs: the one table of sections, keys, types and defaults, and the INI
// file beside the executable through which the window, and any other front end, reads and writes them.
#include "platform/IniFile.h"
#include "processing/JobInterfaces.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// In the order the window loads them: the four texts, the three list positions, the four boxes.
enum class Setting {
    Title, Artist, Album, Comment, Genre, Year, TrackNumber,
    WriteID3v11, AppendFileName, TranslitFileName, RemoveTags
};

enum class SettingKind { String, Integer, Boolean };

struct SettingInfo {
    Setting setting;
    const char* section;
    const char* key;
    SettingKind kind;
    std::int32_t defaultValue;  // an integer, or 0 / 1 for a boolean; strings default to empty
};

// Every setting once, in the order of Setting, which is the order the window reads them in.
const std::array<SettingInfo, 11>& SettingsTable();
const SettingInfo& InfoOf(Setting setting);

// The running executable's path. Raises IoError when the system does not tell it.
std::string ExecutablePath();

// The executable's path with its extension replaced by ".ini", or ".ini" appended when it has none.
std::string SettingsPathFor(const std::string& executablePath);

// The open settings file. It is read once, when it is opened; the reads answer from that read
// and from the writes made since. Reads never fail: a missing file or key, or a value that is not
// a number, gives the table's default; so does a file that cannot be read, or one larger than
// IniFile::kMaxFileSize, to which every write is then refused. Each write goes to the disk at once.
class SettingsFile {
public:
    explicit SettingsFile(std::string path);

    const std::string& path() const { return file_.path(); }

    // Why the file, which exists, could not be read when it was opened; nothing when it was read
    // or is missing.
    const std::optional<IoError>& readError() const { return loaded_.notRead; }
    bool tooLarge() const { return loaded_.tooLarge; }  // larger than IniFile::kMaxFileSize

    // Each accessor takes only settings of its own kind and raises std::invalid_argument for
    // another, which is a mistake in the caller.
    std::string ReadString(Setting setting) const;  // Windows-1251 bytes
    std::int32_t ReadInteger(Setting setting) const;
    bool ReadBool(Setting setting) const;

    // Raise IoError, with the file unchanged, when the system refuses the write (a read-only
    // file or one this user may not write, a file too large, no file yet in a folder without
    // write access). The message names the file.
    void WriteString(Setting setting, std::string_view cp1251);
    void WriteInteger(Setting setting, std::int32_t value);
    void WriteBool(Setting setting, bool value);

private:
    void Remember(Setting setting, std::string_view written);

    IniFile file_;
    IniValues loaded_;  // one value a setting, in the order of the table
};

// Every value of the file, or its default, as the jobs see it. List positions are read as the
// window selects them (ListPosition): one outside its list gives the setting's default.
TagSettings ReadTagSettings(const SettingsFile& file);

} // namespace quillmark
