#include "platform/IniFile.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Paths.h"
#include "platform/TextRoutines.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillmark {
namespace {

constexpr int kTemporaryNameAttempts = 1000;

bool IsBlank(char c)
{
    // The blanks Windows skips around names and values; bytes above 127 are letters in Windows-1251.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// One line of the file as offsets into its text: [begin, contentEnd) is the line without its
// line end, [contentEnd, end) the line end itself ("\r\n", "\n", "\r", or nothing on a last line).
struct Line {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    std::string_view name;   // section or key name, blanks trimmed
    std::string_view value;  // a key's value, blanks trimmed
};

Line ParseLine(std::string_view text, std::size_t begin, std::size_t contentEnd, std::size_t end)
{
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;
    const std::string_view content = TrimBlanks(text.substr(begin, contentEnd - begin));
    if (content.empty() || content.front() == ';')
        return line;
    if (content.front() == '[') {
        const auto close = content.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = TrimBlanks(content.substr(1, close - 1));
            return line;
        }
    }
    const auto equals = content.find('=');
    if (equals == std::string_view::npos)
        return line;  // a line without "=" names no value; Windows gives the default for it
    line.kind = Line::Kind::Key;
    line.name = TrimBlanks(content.substr(0, equals));
    line.value = TrimBlanks(content.substr(equals + 1));
    return line;
}

// The lines of a text one after the other, none of them kept: a file of a million blank lines
// costs no more memory than its text.
class LineScanner {
public:
    explicit LineScanner(std::string_view text) : text_(text) {}

    bool Next(Line& line)
    {
        if (pos_ >= text_.size())
            return false;
        const std::size_t begin = pos_;
        const auto lineBreak = text_.find_first_of("\r\n", begin);
        std::size_t contentEnd = text_.size();
        std::size_t end = text_.size();
        if (lineBreak != std::string_view::npos) {
            contentEnd = lineBreak;
            end = lineBreak + 1;
            if (text_[lineBreak] == '\r' && end < text_.size() && text_[end] == '\n')
                ++end;
        }
        pos_ = end;
        line = ParseLine(text_, begin, contentEnd, end);
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The line end the file already uses, taken from its first line; CR LF, as Windows writes, otherwise.
std::string_view LineEndOf(std::string_view text)
{
    const auto lineBreak = text.find_first_of("\r\n");
    if (lineBreak == std::string_view::npos)
        return "\r\n";
    if (text[lineBreak] == '\n')
        return "\n";
    return lineBreak + 1 < text.size() && text[lineBreak + 1] == '\n' ? "\r\n" : "\r";
}

std::string StripQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, IniFile::kMaxValueLength));
}

constexpr char kTooLarge[] = "the settings file is larger than 1 MiB, so it is neither read nor written";

// The whole file; raises IoError when it cannot be read, with EFBIG when it is larger than
// kMaxFileSize. Only regular files are read, so that a FIFO or device at the path can neither
// block nor feed the parser.
std::string ReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw IoError("read", path, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw IoError("read", path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw IoError("read", path, 0, "not a regular file");
    }
    if (info.st_size > static_cast<off_t>(IniFile::kMaxFileSize)) {
        ::close(fd);
        throw IoError("read", path, EFBIG, kTooLarge);
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throw IoError("read", path, error);
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        // The file grew after the size was asked (or the system tells no size, as /proc does).
        if (text.size() > IniFile::kMaxFileSize) {
            ::close(fd);
            throw IoError("read", path, EFBIG, kTooLarge);
        }
    }
    ::close(fd);
    return text;
}

std::string_view ValidSection(std::string_view section)
{
    section = TrimBlanks(section);
    if (section.find_first_of(std::string_view("]\r\n\0", 4)) != std::string_view::npos)
        throw std::invalid_argument("an INI section name cannot hold \"]\", a line break or a zero byte");
    return section;
}

std::string_view ValidKey(std::string_view key)
{
    key = TrimBlanks(key);
    if (key.empty())
        throw std::invalid_argument("an INI key name cannot be empty");
    if (key.front() == ';' || key.front() == '[')
        throw std::invalid_argument("an INI key name cannot start with \";\" or \"[\"");
    if (key.find_first_of(std::string_view("=\r\n\0", 4)) != std::string_view::npos)
        throw std::invalid_argument("an INI key name cannot hold \"=\", a line break or a zero byte");
    return key;
}

std::string_view OneLine(std::string_view value)
{
    return value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
}

// The file's text with the key set to value: the key's line replaced, or a line added after the
// last key line of the section, or the section added at the end. Every other byte stays. One
// pass over the lines, keeping none of them.
std::string WithValue(const std::string& text, std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view lineEnd = LineEndOf(text);
    LineScanner scanner(text);
    Line line;
    bool inSection = false;
    std::optional<Line> after;  // the section's last key line, or its header while it has none
    std::optional<Line> found;
    while (scanner.Next(line)) {
        if (line.kind == Line::Kind::Section) {
            if (inSection)
                break;  // only the first section of the name counts
            if (SameName(line.name, section)) {
                inSection = true;
                after = line;
            }
        } else if (inSection && line.kind == Line::Kind::Key) {
            if (SameName(line.name, key)) {
                found = line;
                break;
            }
            after = line;
        }
    }

    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (found) {
        // The name keeps the spelling the file gave it, as Windows does.
        result.append(text, 0, found->begin);
        result.append(found->name).append("=").append(value);
        result.append(text, found->contentEnd, std::string::npos);
        return result;
    }
    if (after) {
        result.append(text, 0, after->end);
        if (after->end == after->contentEnd)
            result += lineEnd;  // the file's last line had no line end
        result.append(key).append("=").append(value).append(lineEnd);
        result.append(text, after->end, std::string::npos);
        return result;
    }
    result = text;
    if (!result.empty() && result.back() != '\n' && result.back() != '\r')
        result += lineEnd;
    result.append("[").append(section).append("]").append(lineEnd);
    result.append(key).append("=").append(value).append(lineEnd);
    return result;
}

// Asked without changing it where the kernel tells: setting it and back, the fallback, would
// for a moment give a file that another thread creates the wrong bits.
mode_t CurrentUmask()
{
    try {
        const std::string status = ReadWholeFile("/proc/self/status");
        const auto field = status.find("\nUmask:");
        if (field != std::string::npos) {
            std::size_t pos = field + 7;
            while (pos < status.size() && IsBlank(status[pos]))
                ++pos;
            mode_t mask = 0;
            const std::size_t start = pos;
            for (; pos < status.size() && status[pos] >= '0' && status[pos] <= '7'; ++pos)
                mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(status[pos] - '0'));
            if (pos > start)
                return mask & 0777;
        }
    } catch (const IoError&) {
        // No /proc: ask the old way below.
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string FolderOf(const std::string& path)
{
    return DirectoryPart(path).empty() ? std::string(".") : DirectoryPart(path);
}

// Why no new file may be made in the path's folder, as an errno value; 0 when one may. Root gets
// past a folder without write bits, so that is refused to root too, as a read-only file is.
int WhyFolderTakesNoNewFile(const std::string& path)
{
    const std::string directory = FolderOf(path);
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    if (::geteuid() == 0) {
        const auto attributes = GetFileAttributes(directory);
        if (!attributes || (*attributes & 0222) == 0)
            return EACCES;
    }
    return 0;
}

// The settings file as it is now, read once for a write: its status and its text. Nothing when
// there is none. Refuses, before anything is written, what the system must refuse: a file that is
// not regular, read-only (to root too), that this user may not write (the user's own access, as
// the system grants it, not the mode bits read by hand), that cannot be read or is too large.
struct CurrentFile {
    struct stat info;
    std::string text;
};

std::optional<CurrentFile> ReadForWrite(const std::string& path)
{
    CurrentFile current {};
    if (::stat(path.c_str(), &current.info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw IoError("write", path, errno);
    }
    if (!S_ISREG(current.info.st_mode))
        throw IoError("write", path, 0, "not a regular file");
    if (IsReadOnly(current.info.st_mode & 07777))
        throw IoError("write", path, EACCES, "the file is read-only");
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        throw IoError("write", path, errno);
    try {
        current.text = ReadWholeFile(path);
    } catch (const IoError& error) {
        throw IoError("write", path, error.errorNumber(), error.errorNumber() == EFBIG ? error.reason() : std::string());
    }
    return current;
}

bool HasAccessControlList(const std::string& path)
{
    return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

// Raised inside the replacement's fill when the new file cannot be given the old one's owner,
// group and mode (only root may give a file to another user): the file is then rewritten in place.
struct IdentityNotKept {};

void ReplaceWithText(const std::string& path, const std::string& text, const struct stat* existing)
{
    ReplacementFile replacement;
    replacement.nameFor = [&path](int attempt) {
        return path + (attempt == 0 ? std::string() : "." + std::to_string(attempt)) + ".new";
    };
    replacement.attempts = kTemporaryNameAttempts;
    replacement.permissions = existing ? (existing->st_mode & 0777) : (0666 & ~CurrentUmask());
    if (existing)
        replacement.owner = std::make_pair(existing->st_uid, existing->st_gid);
    // The replacement stands in for no open file, so it is put in place or raises; a false
    // answer would still mean the text is not on the disk.
    const bool replaced = ReplaceAtomically(path, replacement, [&text, existing](File& file) {
        if (existing) {
            // Again after the change of owner, which clears the set-user and set-group bits.
            ::fchmod(file.descriptor(), existing->st_mode & 07777);
            struct stat made {};
            if (::fstat(file.descriptor(), &made) != 0 || made.st_uid != existing->st_uid ||
                made.st_gid != existing->st_gid || (made.st_mode & 07777) != (existing->st_mode & 07777))
                throw IdentityNotKept{};
        }
        file.Write(text.data(), text.size());
    });
    if (!replaced)
        throw IdentityNotKept{};
}

// The same file, written over from its start and cut to the new length, then flushed: owner,
// group, mode, ACL and every hard link stay as they are. Writing before cutting means a crash in
// between leaves the new text followed by some of the old, never an empty file.
void RewriteInPlace(const std::string& path, const std::string& text, const struct stat& read)
{
    File file = File::OpenExisting(path);
    struct stat opened {};
    if (::fstat(file.descriptor(), &opened) != 0)
        throw IoError("write", path, errno);
    if (opened.st_dev != read.st_dev || opened.st_ino != read.st_ino)
        throw IoError("write", path, 0, "the file was replaced while it was being written");
    file.WriteAt(0, text.data(), text.size());
    file.Truncate(static_cast<std::int64_t>(text.size()));
    file.Flush();
    file.Close();
}

void WriteText(const std::string& path, const std::string& text, const std::optional<CurrentFile>& current)
{
    if (!current) {
        if (const int error = WhyFolderTakesNoNewFile(path))
            throw IoError("write", FolderOf(path), error);
        ReplaceWithText(path, text, nullptr);
        return;
    }
    // A new file in the old one's place would split its hard links and drop its ACL.
    if (current->info.st_nlink == 1 && !HasAccessControlList(path) && WhyFolderTakesNoNewFile(path) == 0) {
        try {
            ReplaceWithText(path, text, &current->info);
            return;
        } catch (const IdentityNotKept&) {
            // The copy is gone again; the file is as it was.
        }
    }
    RewriteInPlace(path, text, current->info);
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> IniFile::ReadValue(std::string_view section, std::string_view key) const
{
    const IniKey wanted[] = {{section, key}};
    return std::move(ReadValues(wanted).values.front());
}

IniValues IniFile::ReadValues(std::span<const IniKey> keys) const
{
    IniValues result;
    result.values.resize(keys.size());
    std::string text;
    try {
        text = ReadWholeFile(path_);
    } catch (const IoError& error) {
        if (error.errorNumber() != ENOENT) {
            result.tooLarge = error.errorNumber() == EFBIG;
            result.notRead = error;
        }
        return result;
    }

    // Each key waits for the first section of its name, is looked for in it, and is done when it
    // is found or that section ends.
    enum class State { Before, Inside, Done };
    std::vector<State> states(keys.size(), State::Before);
    std::size_t open = keys.size();
    LineScanner scanner(text);
    Line line;
    while (open > 0 && scanner.Next(line)) {
        if (line.kind == Line::Kind::Section) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (states[i] == State::Inside) {
                    states[i] = State::Done;
                    --open;
                } else if (states[i] == State::Before && SameName(line.name, TrimBlanks(keys[i].section))) {
                    states[i] = State::Inside;
                }
            }
        } else if (line.kind == Line::Kind::Key) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (states[i] == State::Inside && SameName(line.name, TrimBlanks(keys[i].key))) {
                    result.values[i] = StripQuotes(line.value);
                    states[i] = State::Done;
                    --open;
                }
            }
        }
    }
    return result;
}

std::string IniFile::ValueAsRead(std::string_view written)
{
    return StripQuotes(TrimBlanks(OneLine(written)));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto value = ReadValue(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    const auto value = ReadValue(section, key);
    return value ? ParseIntegerOr(*value, fallback) : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sectionName = ValidSection(section);
    const std::string_view keyName = ValidKey(key);
    // Through a symbolic link the link stays and its target gets the new text.
    const std::string target = ResolveLinks(path_);
    const auto current = ReadForWrite(target);
    const std::string text = current ? current->text : std::string();
    WriteText(target, WithValue(text, sectionName, keyName, OneLine(value)), current);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

} // namespace quillmark
