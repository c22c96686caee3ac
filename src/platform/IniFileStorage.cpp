#include "platform/IniFileStorage.h"

#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillmark {
namespace {

constexpr int kTemporaryNameAttempts = 1000;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The whole file; raises IoError when it cannot be read. Only regular files are read, so that a
// FIFO or device at the path can neither block nor feed the parser.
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
    std::string text;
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
    }
    ::close(fd);
    return text;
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

// Refuses, before anything is written, what the system must refuse: the rename over the old file
// would otherwise replace a read-only file, and root would get past a folder without write bits.
// Answers the old file's status, or nothing when there is no file yet.
std::optional<struct stat> CheckWritable(const std::string& path)
{
    std::optional<struct stat> existing;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            throw IoError("write", path, 0, "not a regular file");
        if (IsReadOnly(info.st_mode & 07777))
            throw IoError("write", path, EACCES, "the file is read-only");
        existing = info;
    } else if (errno != ENOENT) {
        throw IoError("write", path, errno);
    }

    const std::string directory = DirectoryPart(path).empty() ? std::string(".") : DirectoryPart(path);
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw IoError("write", directory, errno);
    if (::geteuid() == 0) {
        const auto attributes = GetFileAttributes(directory);
        if (!attributes || (*attributes & 0222) == 0)
            throw IoError("write", directory, EACCES, "the folder gives no write access");
    }
    return existing;
}

void ReplaceWithText(const std::string& path, const std::string& text, const std::optional<struct stat>& existing)
{
    ReplacementFile replacement;
    replacement.nameFor = [&path](int attempt) {
        return path + (attempt == 0 ? std::string() : "." + std::to_string(attempt)) + ".new";
    };
    replacement.attempts = kTemporaryNameAttempts;
    replacement.permissions = existing ? (existing->st_mode & 0777) : (0666 & ~CurrentUmask());
    if (existing)
        replacement.owner = std::make_pair(existing->st_uid, existing->st_gid);
    ReplaceAtomically(path, replacement, [&text](File& file) { file.Write(text.data(), text.size()); });
}

} // namespace

std::string ReadIniText(const std::string& path)
{
    return ReadWholeFile(path);
}

void RewriteIniText(const std::string& path, const std::function<std::string(const std::string& text)>& edit)
{
    // Through a symbolic link the link stays and its target gets the new text.
    const std::string target = ResolveLinks(path);
    const auto existing = CheckWritable(target);
    const std::string text = existing ? ReadWholeFile(target) : std::string();
    ReplaceWithText(target, edit(text), existing);
}

} // namespace quillmark
