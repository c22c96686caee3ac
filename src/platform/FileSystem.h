#pragma once
// File-system calls on whole files: attributes, a rename that never replaces, delete, the directory test.
// None of them raises; each answers whether it succeeded.
#include <optional>
#include <string>
#include <sys/types.h>

namespace quillmark {

// A file's attributes are its permission bits. Read-only means the owner-write bit is cleared.
using FileAttributes = mode_t;

std::optional<FileAttributes> GetFileAttributes(const std::string& path);
bool SetFileAttributes(const std::string& path, FileAttributes attributes);
bool IsReadOnly(FileAttributes attributes);

// Clears read-only (sets the owner-write bit) and keeps every other bit.
bool SetArchiveOnly(const std::string& path);

// Fails, and changes nothing, when a file of the new name already exists.
bool RenameNoReplace(const std::string& from, const std::string& to);

bool DeleteFile(const std::string& path);

// Flushes the folder that holds the path, so that a rename into it survives a crash. Best effort.
void SyncDirectoryOf(const std::string& path);

bool FileExists(const std::string& path);  // anything at the path, a dangling link included

// The directory test: true when the path, links followed, names a directory. Asks the file's
// status only, so a directory the user may not enter is one too, and nothing else changes.
bool IsDirectory(const std::string& path);

// The path with symbolic links resolved, so that work meant for a link's target happens
// beside the target. The path itself when it cannot be resolved.
std::string ResolveLinks(const std::string& path);

} // namespace quillmark
