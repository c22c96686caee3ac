// SPDX-License-Identifier: MIT
#pragma once
// File-system calls on whole files: attributes, a rename that never replaces, delete, the directory test.
// A change that fails raises IoError with the system's reason; a question answers a plain value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillmark {

class WalkRoot;

// A file's attributes. On Linux they are its permission bits, and read-only means the owner-write
// bit is cleared. On Windows they are the file's attributes (read-only, hidden, system, archive ...).
#ifdef _WIN32
using FileAttributes = std::uint32_t;
#else
using FileAttributes = mode_t;
#endif

std::optional<FileAttributes> GetFileAttributes(const std::string& path);
void SetFileAttributes(const std::string& path, FileAttributes attributes);  // raises IoError
bool IsReadOnly(FileAttributes attributes);
// Whether SetArchiveOnly would leave these attributes as they are. Linux: not read-only; Windows:
// archive alone.
bool IsArchiveOnly(FileAttributes attributes);

// Clears read-only. Linux: sets the owner-write bit and keeps every other bit. Windows: sets the
// attributes to archive alone, which also clears hidden and system. Raises IoError where the
// system refuses, or (the path alone) where it cannot tell the attributes.
void SetArchiveOnly(const std::string& path);
// The same, for a path whose attributes were just read (PathKind::attributes): nothing is asked
// again, and nothing is set where they are already so. walked: a path a walk listed (WalkRoot.h):
// Linux leaves a link in its place as it is (not followed); Windows sets what the path opens, and
// its caller looks for a link (IsLinkInWalkedPlace) just before and opens with the same check after.
void SetArchiveOnly(const std::string& path, FileAttributes current, const WalkRoot* walked = nullptr);

// Raises IoError ("rename", from), and changes nothing, when a file of the new name already exists
// (IoError::AlreadyExists) or the system refuses; its reason is the C library's text of the failure
// on both systems ("File name too long").
void RenameNoReplace(const std::string& from, const std::string& to);

void DeleteFile(const std::string& path);  // raises IoError ("delete", path)

// Flushes the folder that holds the path, so that a rename into it survives a crash. Best effort.
// Windows has nothing to do here: its renames are written through (MOVEFILE_WRITE_THROUGH).
void SyncDirectoryOf(const std::string& path);

bool FileExists(const std::string& path);  // anything at the path, a dangling link included

// Makes folder the program's current folder. The one way the program (and its tests) change it:
// on Windows the platform layer reads the current folder once and makes every relative path
// absolute against what it read, where asking the system each time cost a call a conversion,
// and only a change made here tells it to read the folder again.
// Raises IoError ("change to", folder) where the folder cannot be made current.
void SetCurrentFolder(const std::string& folder);

// What tells one file from another, and what it is made of. The
// numbers are the system's own and mean nothing beyond comparing them.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;        // the file's number on its device
    std::uint64_t links = 0;         // how many names the file has
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;          // permission bits with the set-user-id, set-group-id and sticky bits
    std::int64_t size = 0;
    std::int64_t modified = 0;       // nanoseconds since the epoch

    bool SameFileAs(const FileIdentity& other) const { return device == other.device && number == other.number; }
};

// Of the file a path names, links followed; nothing when no file is there.
std::optional<FileIdentity> QueryFileIdentity(const std::string& path);

// Where a file is listed: the identity of the folder that holds the entry, and the entry's name.
// One entry however a path spells its folder ("x", "./x", "music/../x", a link to the folder).
struct EntryInFolder {
    bool known = false;          // the folder answered; without it only the path's own text is known
    std::uint64_t device = 0;    // the folder's
    std::uint64_t folder = 0;    // the folder's number on its device
    std::string name;            // the entry's name, as the path spells it
};

// The entry the path names in its folder, the folder asked for its identity (QueryFileIdentity;
// "." for a path that is a name alone), there or not.
EntryInFolder EntryOf(const std::string& path);

// The entry the path names, then, where it is a symbolic link (on Windows: a reparse point), the
// entry the link leads to, and so on, in order. The first is the path's own entry, there or not;
// the last is no link, and may name nothing (a dangling link's target). Linux follows a link's
// text, so a dangling link still leads to the entry it names; Windows asks the system for the
// final target, which a dangling link has none of.
std::vector<EntryInFolder> EntriesOnTheWay(const std::string& path);

// The directory test: true when the path, links followed, names a directory. Asks the file's
// status only, so a directory the user may not enter is one too, and nothing else changes.
bool IsDirectory(const std::string& path);

// What a path names once links are followed: a regular file, a folder or something else (a device,
// FIFO or socket); nothing when the system cannot tell, with its reason ("No such file or directory").
struct PathKind {
    enum Kind { Unknown, Regular, Directory, Other };
    Kind kind = Unknown;
    std::string failure;  // why the kind is Unknown
    FileAttributes attributes = 0;  // what it has, where the kind is known
    // Windows: the path is a link (a reparse point), whose attributes are its own, not its
    // target's (ResolveLinks names the target). Linux answers for the target: never set.
    bool link = false;
    std::uint32_t owner = 0;  // Linux: the owner's user id, where the kind is known; Windows: 0
};
PathKind KindOf(const std::string& path);

// The path with symbolic links (on Windows: reparse points) resolved, so that work meant for a link's target happens
// beside the target. The path itself when it cannot be resolved.
std::string ResolveLinks(const std::string& path);

// A name (or a path) as the file system tells names apart: two names it takes for one give the
// same text, and names it keeps apart give different ones. UTF-8 in and out. Windows: upper case
// as the system folds it when it compares names (every letter it has a case for, "ї" as "Ї", not
// ASCII alone), and "/" as "\\", which it takes for the same separator; Linux: the name as it is,
// its names differing in any byte.
std::string NameAsSystemCompares(const std::string& name);

// The program's current folder as a host path, for the folders above a relative path; empty where
// the system does not tell it.
std::string WorkingFolder();

} // namespace quillmark
