// SPDX-License-Identifier: MIT
#pragma once
// What the journal of runs keeps of a run that changes files: for every file, what the change took
// away and what it wrote, so that the run can be put back byte for byte and name for name.
// Every change replaces a file's tail: the bytes from tailAt on were `replaced` and are `written`.
#include "platform/FileAccess.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

struct JournalChange {
    // The file's identity when the run planned it: Linux st_dev and st_ino, Windows the volume
    // serial and the file index.
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    std::string pathBefore;          // as the platform layer takes paths, absolute
    std::string pathAfter;           // pathBefore where the run does not rename
    std::int64_t tailAt = 0;         // where the change begins
    std::string replaced;            // the bytes from tailAt on before the change (empty for an append)
    // The bytes from tailAt on after it: empty for a strip, at most 128 for a tag; an undo of a
    // strip writes back what the strip cut, blocks before the tag included.
    std::string written;
    FileTimestamps timesBefore;      // the file's times before the change
    bool timesKept = false;          // the run gave them back after its change
    // The file's attributes before the change (FileSystem.h: Linux its permission bits, Windows
    // its attribute flags), where the run changed them first: a strip clears a read-only file's
    // read-only attribute (on Windows it leaves the archive attribute alone). Nothing where the
    // run left them as they were.
    std::optional<std::uint32_t> attributesBefore;

    std::int64_t SizeBefore() const { return tailAt + static_cast<std::int64_t>(replaced.size()); }
    std::int64_t SizeAfter() const { return tailAt + static_cast<std::int64_t>(written.size()); }
};

struct JournalRun {
    std::string id;                  // unique; ids sort in the order the runs began
    std::int64_t startedAt = 0;      // seconds since 1970, UTC
    std::string command;             // what the user ran, one line of UTF-8
    std::string undoes;              // the id of the run this one puts back; empty for other runs
    std::vector<JournalChange> changes;  // in the order the run makes them
    bool closed = false;             // the run's closing record was read
    std::vector<std::size_t> changed;    // the closing record's changes that were made (indices)
    bool undone = false;             // a later closed run undoes this one
};

} // namespace quillmark
