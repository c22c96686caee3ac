#pragma once
// File-system calls on whole files: attributes, a rename that never replaces, delete, the directory test.
// None of them raises; each answers whether it succeeded.
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace quillmark {

// A file's attributes. On Linux they are its permission bits, and read-only means the owner-write
// bit is cleared. On Windows they are the file's attributes (read-only, hidden, system, archive ...).
#ifdef _WIN32
using FileAttributes = std::uint32_t;
#else
using FileAttributes = mode_t;
#endif

std::optional<FileAttributes> GetFileAttributes(const std::string& path);
bool SetFileAttributes(const std::string& path, FileAttributes attributes);
bool IsReadOnly(FileAttributes attributes);

// Clears read-only. Linux: sets the owner-write bit and keeps every other bit. Windows: sets the
// attributes to archive alone, which also clears hidden and system.
bool SetArchiveOnly(const std::string& path);

// Fails, and changes nothing, when a file of the new name already exists.
bool RenameNoReplace(const std::string& from, const std::string& to);

bool DeleteFile(const std::string& path);

// Flushes the folder that holds the path, so that a rename into it survives a crash. Best effort.
// Windows has nothing to do here: its renames are written through (MOVEFILE_WRITE_THROUGH).
void SyncDirectoryOf(const std::string& path);

bool FileExists(const std::string& path);  // anything at the path, a dangling link included

// The directory test: makes the path the process's current directory; true when it is one.
bool SetCurrentDirectory(const std::string& path);

// The path with symbolic links (on Windows: reparse points) resolved, so that work meant for a link's target happens
// beside the target. The path itself when it cannot be resolved.
std::string ResolveLinks(const std::string& path);

} // namespace quillmark
