// SPDX-License-Identifier: MIT
#pragma once
// What the system would answer to an open or a rename, asked without doing either: a dry run
// foretells a failure with the system's own reason, and changes nothing, not even by opening a
// file for writing. The answers hold for the disk as it is when asked.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/FileSystem.h"

namespace quillmark {

class File;
class FreeSpaceMemo;
class WalkRoot;

// The system's answer foretold: refused, because of the reason it would give, or not refused.
// Not a failure of the asking, which never raises: the refusal is what was asked.
struct [[nodiscard]] Refusal {
    std::string because;  // empty: it would not refuse
    Refusal() = default;
    // Implicit: the checks return the reason itself.
    Refusal(std::string reason) : because(std::move(reason)) {}
    Refusal(const char* reason) : because(reason) {}
    bool Refused() const noexcept { return !because.empty(); }
    explicit operator bool() const noexcept { return Refused(); }
};

// Why File::OpenExisting (forWriting) or File::OpenForReading would refuse the path: the system's
// reason ("Permission denied", "No such file or directory"), or the open's own ("not a regular
// file", "the file is read-only"); not refused when it would open. Linux asks with the effective user's
// rights (faccessat with AT_EACCESS), so root may, and another user's file may not, be written;
// and, for writing, the file's inode flags: an append-only or immutable file opens for writing to
// nobody, root included ("Operation not permitted").
// With clearingReadOnly, the answer is that of an open made after SetArchiveOnly(path): the
// read-only attribute is then no obstacle where this user may clear it: on Linux its owner or root,
// under Windows (Wine) its owner.
Refusal OpenRefusal(const std::string& path, bool forWriting, bool clearingReadOnly = false);
// The same for a path whose kind was just asked (KindOf): Linux takes what it told and does not
// ask for the path's status again.
Refusal OpenRefusal(const std::string& path, const PathKind& kind, bool forWriting, bool clearingReadOnly = false);

// Why renaming the file at path to newName in the same folder would be refused, taken names aside:
// a name longer than the folder's file system takes ("File name too long"), a folder this user may
// not change ("Permission denied"), a folder with the sticky bit whose file is another's, an
// append-only or immutable folder or file ("Operation not permitted", for root too); not refused
// when nothing stands in the way.
Refusal RenameRefusal(const std::string& path, const std::string& newName);

// Why a new file could not be made in the folder: Linux asks with the effective user's rights
// (faccessat with AT_EACCESS: "Permission denied", "Read-only file system"); Windows tells nothing
// short of making one (a folder's read-only attribute refuses no new file): not refused there.
Refusal CreateRefusal(const std::string& folder);

// Why appending bytes to the regular file at path would be refused for want of space: "No space
// left on device" where the file's last allocated block cannot take them and its file system has
// no free block left for this user (Linux: f_bavail, or f_bfree for root); not refused where they fit
// or where the system cannot tell (a file system whose allocation st_blocks does not show, as
// copy-on-write and compressing ones).
// takenBefore: the bytes of the disk that changes not made yet will have taken by then (a dry
// run's earlier appends), as if no longer free.
struct [[nodiscard]] SpaceAnswer {
    Refusal refusal;             // not refused where the bytes fit
    std::uint64_t newBytes = 0;  // the bytes of new blocks the append takes of the disk, where it can be told
};
SpaceAnswer SpaceRefusal(const std::string& path, std::int64_t bytes, std::uint64_t takenBefore = 0);
// The same answer for a file open already, asked of its handle (Linux: what its open saw;
// Windows: the handle's own size and allocation): where the blocks it has take the bytes, the
// disk is not asked at all.
SpaceAnswer SpaceRefusal(const File& file, std::int64_t bytes, std::uint64_t takenBefore = 0);
// The same answer for a run's append, whose earlier appends are on the disk already: from the
// disk's last answer in memo where it may be used again (FreeSpaceMemo.h), else asked of the system
// and kept there. device: the file's (FileIdentity::device), which names the disk in memo.
SpaceAnswer SpaceRefusal(const File& file, std::int64_t bytes, FreeSpaceMemo& memo, std::uint64_t device);

// The last bytes of a regular file, read as File::OpenForReading reads, but without moving the
// file's access time where the system allows it (Linux: O_NOATIME, for the file's owner and root;
// Windows: the time the open moved is set back), so that a look before a change does not alter
// the times that --preserve-time gives back.
struct FileTail {
    std::int64_t size = 0;  // the file's size
    std::string bytes;      // its last min(count, size) bytes
    // Of the file opened, asked of the open file itself; nothing where the system did not tell.
    std::optional<FileIdentity> identity;
};
// Raises IoError as File::OpenForReading does, walked as it takes it (LinkNotFollowed).
FileTail ReadTail(const std::string& path, std::size_t count, const WalkRoot* walked = nullptr);
// The same of a file open already, at the size it was opened with (its identity not asked).
FileTail ReadTail(File& file, std::size_t count);

// Keeps a file's access time through the looks a plan takes at it: Windows (Wine at least) moves
// it at every open, also one that asks for attributes only, so the guard notes it when made and
// sets it back when gone, where it moved. Linux needs nothing: its looks do not move it (ReadTail).
class AccessTimeKept {
public:
    explicit AccessTimeKept(std::string path);
    ~AccessTimeKept();
    AccessTimeKept(const AccessTimeKept&) = delete;
    AccessTimeKept& operator=(const AccessTimeKept&) = delete;

private:
    std::string path_;
    std::uint64_t accessed_ = 0;
    bool known_ = false;
};

// Why the file's access and modification times could not be set back after a change: Linux lets
// only its owner (or root) set them ("Operation not permitted"), Windows (Wine) only its owner
// ("Access denied."); not refused when they could.
Refusal TimesRefusal(const std::string& path);
// The same answer for a file open already: Linux takes its owner from the open's own look.
Refusal TimesRefusal(const File& file);

} // namespace quillmark
