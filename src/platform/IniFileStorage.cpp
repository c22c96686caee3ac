// SPDX-License-Identifier: MIT
#include "platform/IniFileStorage.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "platform/SettingsFileRead.h"
#include "text/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace quillmark {
namespace {

constexpr int kTemporaryNameAttempts = 1000;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The whole file; raises IoError when it cannot be read, with EFBIG when it is larger than
// kMaxFileSize. Only regular files are read (File's open), so that a FIFO or device at the path can
// neither block nor feed the parser.
std::string ReadWholeFile(const std::string& path)
{
    return ReadWholeSettingsFile(path, "read");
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
    ReplaceAtomically(path, replacement, [&text, existing](File& file) {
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

std::string ReadIniText(const std::string& path)
{
    return ReadWholeFile(path);
}

bool MeansNoSuchFile(const IoError& error)
{
    return error.errorNumber() == ENOENT;
}

bool MeansTooLarge(const IoError& error)
{
    return error.errorNumber() == EFBIG;
}

void RewriteIniText(const std::string& path, const std::function<std::string(const std::string& text)>& edit)
{
    // Through a symbolic link the link stays and its target gets the new text.
    const std::string target = ResolveLinks(path);
    const auto current = ReadForWrite(target);
    const std::string text = current ? current->text : std::string();
    WriteText(target, edit(text), current);
}

} // namespace quillmark
