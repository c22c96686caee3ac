// SPDX-License-Identifier: MIT
#pragma once
// A scoped temporary folder for tests, with helpers to make and read small files in it.
// Paths are UTF-8 strings, as in the program. The standard library is given their UTF-8 form: a
// narrow string would be taken in the system's code page, which on Windows cannot hold Cyrillic.
#include "platform/HostSystem.h"
#include "platform/IoError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/HostSystem.h"

namespace quillmark::testing {

// Why a test of Windows' own limits cannot run there; empty on Linux. For GTEST_SKIP().
inline constexpr const char* kNoSymbolicLinksOnWindows =
    "Windows gives symbolic links only to administrators, and Wine makes none";
inline constexpr const char* kNoFolderWriteBitsOnWindows =
    "a Windows folder's read-only attribute does not refuse new files; only its access list "
    "could, and Wine does not keep one";
inline constexpr const char* kNoFolderModesOnWindows =
    "a Windows folder has no permission bits: its access list alone keeps users out, and Wine keeps none";
inline constexpr const char* kNamesAreUtf16OnWindows =
    "Windows file names are UTF-16: a name cannot be bytes that are not UTF-8";

inline std::filesystem::path HostPath(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

inline std::string Utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The names in a folder, sorted: what a job left behind it.
inline std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(HostPath(folder)))
        names.push_back(Utf8Path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// chmod through the standard library. On Windows only the owner-write bit counts: without it the
// file gets the read-only attribute. 0 when done, -1 when not, as chmod answers.
inline int SetMode(const std::string& path, unsigned mode)
{
    std::error_code error;
    std::filesystem::permissions(HostPath(path), static_cast<std::filesystem::perms>(mode & 07777),
                                 std::filesystem::perm_options::replace, error);
    return error ? -1 : 0;
}

// A new folder with the mode (on Windows the mode is not kept: kNoFolderModesOnWindows).
inline void MakeFolder(const std::string& path, unsigned mode)
{
    std::filesystem::create_directory(HostPath(path));
    SetMode(path, mode);
}

// The system's own text for a failure, as the I/O error carries it: the C library's text of the
// errno value on Linux, the system's text of its error code on Windows.
inline std::string SystemText(int linuxErrno, int windowsCode)
{
    return IoError("", "", kWindowsHost ? windowsCode : linuxErrno).reason();
}
inline std::string NoSpaceText() { return SystemText(ENOSPC, 112 /* ERROR_DISK_FULL */); }
inline std::string NoSuchFileText() { return SystemText(ENOENT, 2 /* ERROR_FILE_NOT_FOUND */); }

// The path as the program names it in its messages: Windows paths built from the program's own
// folder have "\" where the test wrote "/".
inline std::string AsTheProgramNamesIt(std::string path)
{
    if (kWindowsHost)
        std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

class TempDir {
public:
    TempDir()
    {
        std::random_device entropy;
        std::mt19937_64 random(entropy());
        const std::filesystem::path top = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = top / ("quillmark-test-" + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(candidate)) {
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace);
                path_ = Utf8Path(candidate);
            }
        }
        if (path_.empty())
            throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir()
    {
        std::error_code ignored;
        // Give write permission back everywhere first, so that every file can be removed.
        const std::filesystem::path top = HostPath(path_);
        for (auto it = std::filesystem::recursive_directory_iterator(top, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            SetMode(Utf8Path(it->path()), 0755);
        SetMode(path_, 0755);
        std::filesystem::remove_all(top, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(HostPath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// size bytes of a repeating, position-dependent pattern, so that a shifted or cut copy shows.
inline std::string PatternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

// The bytes with text written over them from position on (the text must fit), as a signature
// planted in a pattern.
inline std::string With(std::string bytes, std::size_t position, const std::string& text)
{
    return bytes.replace(position, text.size(), text);
}

// Whether the bytes end in a tag: their last 128 begin with "TAG". Read from the bytes alone, not
// through the tag store, so that a fault in its own test shows.
inline bool BytesEndInTag(std::string_view bytes)
{
    return bytes.size() >= 128 && bytes.substr(bytes.size() - 128, 3) == "TAG";
}

// Whether the file's bytes end in a tag, as BytesEndInTag reads them.
inline bool EndsInTag(const std::string& path)
{
    return BytesEndInTag(ReadBytes(path));
}

// 128 bytes that begin with "TAG", distinct from any record a test builds.
inline std::string OldTag()
{
    std::string tag(128, 'o');
    tag.replace(0, 3, "TAG");
    return tag;
}

// The permission bits. On Windows they tell only the read-only attribute: 0444 with it, 0666 without.
// What ModeOf shows on this system for a file given linuxMode: the mode itself on Linux; on
// Windows only the read-only attribute (no owner-write bit): 0444 with it, 0666 without.
inline mode_t HostMode(mode_t linuxMode)
{
    if constexpr (kWindowsHost)
        return (linuxMode & 0200) != 0 ? 0666 : 0444;
    return linuxMode;
}

inline mode_t ModeOf(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(HostPath(path), error);
    if (error)
        throw std::runtime_error("cannot stat " + path);
    return static_cast<mode_t>(static_cast<unsigned>(status.permissions()) & 07777);
}

} // namespace quillmark::testing
