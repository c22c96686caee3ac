// SPDX-License-Identifier: MIT
#pragma once
// The 128-byte ID3v1 / ID3v1.1 tag at the very end of an MP3 file, and the four operations on it.
// Only the tail of a file is touched: a removal cuts the file itself shorter by the tag and the
// TAG+ and Lyrics3 blocks right before it (TagCut.h).
#include "platform/ChangeResult.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/WalkRoot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark {

struct PlannedCut;  // TagCut.h

// The record as it stands in the file. Texts are Windows-1251 bytes, zero-padded, with no
// terminating zero when a text fills its field.
struct TagRecord {
    static constexpr std::size_t kSize = 128;
    static constexpr std::size_t kTitle = 3, kArtist = 33, kAlbum = 63, kYear = 93, kComment = 97;
    static constexpr std::size_t kTextWidth = 30, kYearWidth = 4;
    static constexpr std::size_t kCommentWidthV1 = 30, kCommentWidthV11 = 28;
    static constexpr std::size_t kV11Marker = 125, kTrack = 126, kGenre = 127;

    std::array<std::uint8_t, kSize> bytes{};

    // Zero-filled with "TAG" at offset 0.
    static TagRecord Empty();

    // The comment's width in the form: 28 bytes in ID3v1.1, whose last two bytes of the comment
    // field are the zero marker and the track, 30 in ID3v1.
    static constexpr std::size_t CommentWidth(bool v11) { return v11 ? kCommentWidthV11 : kCommentWidthV1; }

    // ID3v1.1: byte 125 zero and a track in byte 126. A track of 0 cannot be told from ID3v1.
    bool IsV11() const;

    // Zeroes the field, then copies the text into it, cut to width.
    void SetText(std::size_t offset, std::size_t width, std::string_view text);
    std::string Text(std::size_t offset, std::size_t width) const;  // up to the first zero byte

    // Makes the record ID3v1.1 (the marker byte zero, the comment cut to 28 bytes) with the track,
    // or, with v11 false, ID3v1 whose comment keeps the bytes it has (its track byte zeroed where
    // it was ID3v1.1). Other bytes stay.
    void SetForm(bool v11, std::uint8_t track = 0);
};

// The record's fields as texts and numbers. Texts are Windows-1251 bytes up to the field's first
// zero byte; the comment is as wide as the form (TagRecord::CommentWidth).
struct ID3v1Fields {
    std::string title, artist, album, year, comment;
    bool v11 = false;        // ID3v1.1, as TagRecord::IsV11 reads it
    std::uint8_t track = 0;  // ID3v1.1's track; 0 in ID3v1
    std::uint8_t genre = 0;

    bool operator==(const ID3v1Fields&) const = default;
};

ID3v1Fields FieldsOf(const TagRecord& record);

// The record of the fields: "TAG", each text cut to its width and zero-padded, the comment in the
// form's width, and in ID3v1.1 the zero marker and the track.
TagRecord RecordOf(const ID3v1Fields& fields);

// Whether the bytes begin with "TAG", a tag record's identifier. Whether a file ends in a tag is
// EndsInID3v1Tag's question (FileEnd.h), which also rules out the inside of an APE tag.
bool BeginsWithTag(std::string_view bytes);

// The 128 bytes at offset in bytes as a record, when they begin with "TAG"; nothing otherwise, and
// nothing when fewer than 128 bytes stand there.
std::optional<TagRecord> TagAt(std::string_view bytes, std::size_t offset);

// What a write or a removal does with the file's last access and modification times: the system
// sets them as for any write (Update), or the file gets back those it had before (Keep), set on
// the open file after the change. A file whose times cannot be set back (Linux: another user's
// file, even one that may be written) fails with the reason, and its change stays made. With
// Keep, a file that is only read (no tag to cut, too short for one) keeps its access time too, a
// change that fails gives the times back all the same (its failure is the one told), and an
// ending signal (Ctrl-C, kill) that comes between the first byte written and the times set back
// waits until they are back, then ends the program as it would have (EndingSignalsHeld).
enum class FileTimes { Update, Keep };

// The tag test's error for a file too short to hold a tag: "shorter than a tag (N bytes)".
IoError ShorterThanATag(const std::string& path, std::int64_t size);

// True when the file ends in a tag (EndsInID3v1Tag). Raises IoError: a file that
// cannot be opened for writing, a file shorter than 128 bytes ("shorter than a tag").
bool HasTag(const std::string& path);

// What a tag write answers (ChangeResult): Done when the record is in the file, also where its
// times were not given back (timesFailure); else Failed with the system's reason ("No space left on
// device"), and failedStep where a step before the write failed and the file is not touched (the
// open, "read the tag of" for a file shorter than a tag), so that a job that ends at a failed test,
// not at a failed write, tells them apart; LinkLeftAlone for a walked path with a link in its place.

// Adds the record after the last byte. Fails on any I/O failure (an open refused: failedStep); a
// record that did not fit on the disk whole is cut off again, so the file keeps its size.
ChangeResult AppendTag(const std::string& path, const TagRecord& record, FileTimes times = FileTimes::Update);

// Writes the record over the last 128 bytes. Fails on any I/O failure.
ChangeResult OverwriteTag(const std::string& path, const TagRecord& record, FileTimes times = FileTimes::Update);

// HasTag, then OverwriteTag when it is true and AppendTag when not, with the file opened once.
// Every failure is answered, that of the open and the tag test (failedStep) as the write's.
// walked: the path is one a walk listed, and a link in its place is answered (LinkLeftAlone).
ChangeResult WriteTag(const std::string& path, const TagRecord& record, FileTimes times = FileTimes::Update,
                        const WalkRoot* walked = nullptr);

// WriteTag on a file opened already (File::OpenExisting, with AccessTime::Kept where the times are
// kept) whose end was read through this same handle: endsInTag is what that read found at the size
// the file was opened with, so the record goes over that tag or after that last byte. Closes the
// file; every failure is answered.
ChangeResult WriteTag(File& file, bool endsInTag, const TagRecord& record, FileTimes times = FileTimes::Update);

// What a removal meets at a path, as RemoveTag and the removal's plan both see it: the path the
// work is done at (a Windows link's target, whose attributes are the file's, so that the link stays
// a link; Linux asks through the link anyway), what is there, and why it cannot be worked on.
// walked: the path is one a walk listed, taken as it is, a link never resolved.
struct RemovalTarget {
    std::string path;
    PathKind kind;
    // Empty for a regular file or a folder; else the system's reason it cannot tell what is
    // there ("No such file or directory"), or "not a regular file" for a device, FIFO or socket,
    // whose attributes and content are not ours to change.
    std::string failure;
};
RemovalTarget FindRemovalTarget(const std::string& path, const WalkRoot* walked = nullptr);

// Clears the file's read-only attribute, then cuts a trailing tag off the file itself, with the
// TAG+ and Lyrics3 blocks right before it (FindTagCut): one open, the look at its end, then under
// the same open file the check that it still has the size it was looked at with and still ends in
// the same tag and blocks, the truncation, and a flush that waits until the cut is on the disk. A
// truncation rewrites no byte of the audio and the file system makes it whole or not at all, so
// the file keeps everything it is: its every name, owner, group, mode, access lists, extended
// attributes and holes; it needs no free space and no other file. Never
// raises. A path that names no file, a device, FIFO or socket (never chmod-ed nor opened for
// writing), or a file that cannot be opened for reading and writing fails; so does a file that
// changed between the test and the cut (it is not cut), and one that still ends in a tag
// afterwards. A folder is only reduced to archive, as a file without a tag is. walked: the path is
// one a walk listed, taken as it is (a link is never resolved), and LinkLeftAlone where it is a
// link now: neither it nor what it leads to is changed. The answer (ChangeResult): Done where the
// file ended in a tag and does no longer, and that is on the disk (timesFailure where its times were
// not given back); NothingToDo for a file without a tag (also one shorter than a tag) or a folder;
// else Failed, the path still as it was, or still ending in a tag, or its cut not known to be on
// the disk.
ChangeResult RemoveTag(const std::string& path, FileTimes times = FileTimes::Update,
                        const WalkRoot* walked = nullptr);

// RemoveTag on many paths, whose cuts reach the disk together when the last is done: on Linux one
// flush of each file system touched (syncfs, which also flushes and waits for other programs'
// writes there) instead of one flush of each file; on Windows each file is flushed as it is cut.
// No path is Done before Finish has flushed it: a cut whose flush failed is Failed with the
// system's reason, as is every other file cut on that file system.
// A batch of any size holds a few bytes for each path: the outcome and the file system it waits
// for; the texts of the few that failed are kept apart.
class TagRemovals {
public:
    void Remove(const std::string& path, FileTimes times = FileTimes::Update, const WalkRoot* walked = nullptr);
    // Remove of a file its plan opened and read (PlannedCut, TagCut.h): nothing is looked up by
    // its name again. Closes the file.
    void Remove(File& file, const PlannedCut& planned, FileTimes times = FileTimes::Update);
    // Flushes the cuts, and then the results are final. Call it once, after the last Remove.
    void Flush();
    std::size_t Count() const noexcept { return outcomes_.size(); }
    // The result of the index-th Remove, once flushed.
    ChangeResult ResultAt(std::size_t index) const;
    // Flush, then the results of every Remove, in order.
    std::vector<ChangeResult> Finish();

private:
    static constexpr std::uint32_t kNoSystem = 0xFFFFFFFF;
    struct Outcome {
        ChangeResult::Kind kind;
        std::uint32_t system;  // the file system whose flush it waits for; kNoSystem: none
    };
    struct Texts {
        std::string failure, timesFailure;
    };
    void Keep(ChangeResult result, const std::optional<std::size_t>& system);
    FileSystemFlush flush_;
    std::vector<Outcome> outcomes_;
    std::map<std::size_t, Texts> texts_;  // only where a result has a text
};

} // namespace quillmark
