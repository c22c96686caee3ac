// SPDX-License-Identifier: MIT
#pragma once
// What a job needs of its front end: the values set in the window, the paths of the drop and a
// message box. The window implements them; tests and other front ends pass their own.
#include "platform/WalkRoot.h"
#include "tagstore/AudioStart.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark {

// The window's values, read once when a job starts. Texts are Windows-1251 bytes.
struct TagSettings {
    std::string title;
    std::string artist;
    std::string album;
    std::string comment;
    int yearIndex = 0;    // 0: no year; i: the year 1699 + i
    int genreIndex = 0;   // the genre number
    int trackIndex = 0;   // the track number; 0: no track
    bool writeV11 = false;          // "Write ID3v1.1 tag"
    bool appendFileName = true;     // "Append file name and track number to the TAG"
    bool translitFileName = false;  // "...And then transliterate file name"
    bool removeTags = false;        // "Just remove fuckin' ID3 tags! :)"
};

// The full host paths of the latest drop, in the order the file manager gave them.
class DroppedFiles {
public:
    virtual ~DroppedFiles() = default;
    virtual int Count() const = 0;
    virtual std::string Path(int index) const = 0;
    // The path once more, to tell what came of it after the job's work on it (a batch told at its
    // end): the job is not working on it now, as Path says to whoever shows the progress.
    virtual std::string PathAgain(int index) const { return Path(index); }
    // The walk that listed the path, whose link in its place the jobs skip; nullptr for a path
    // dropped or named, whose links are followed.
    virtual const WalkRoot* WalkedFrom(int /*index*/) const { return nullptr; }
};

// Paths kept in one text, each folder once for the run of paths in it and each name once: a drop
// of 100,000 files of one folder costs little more than their names, where a string each would
// cost the whole path and some 40 bytes more (and a vector of them as much again while it grows).
class PathTexts {
public:
    PathTexts() = default;
    explicit PathTexts(const std::vector<std::string>& paths);
    // Room for count paths of bytes in all, made once: the text is filled without moving.
    void Reserve(std::size_t bytes, std::size_t count);
    void Add(std::string_view path);
    std::size_t Count() const noexcept { return paths_.size(); }
    std::string At(std::size_t index) const;  // the path as it was added, byte for byte

private:
    struct Place {
        std::size_t start;
        std::size_t length;
    };
    struct Path {
        std::size_t folder;  // the index in folders_ of the text up to the last "/" or "\"
        Place name;
    };
    static constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);
    Place Keep(std::string_view text);
    std::string text_;
    std::vector<Place> folders_;
    std::vector<Path> paths_;
};

class DroppedFileList final : public DroppedFiles {
public:
    DroppedFileList() = default;
    explicit DroppedFileList(std::vector<std::string> paths) : paths_(paths) {}
    int Count() const override { return static_cast<int>(paths_.Count()); }
    std::string Path(int index) const override { return paths_.At(static_cast<std::size_t>(index)); }
    void Replace(std::vector<std::string> paths) { paths_ = PathTexts(paths); }
    void Replace(PathTexts paths) { paths_ = std::move(paths); }

private:
    PathTexts paths_;
};

// How much of a file's work was done before the step that failed. A file done in part counts
// as processed all the same: its tag is written, or cut off.
enum class PartDone {
    Nothing,              // the file is as it was (or, for a removal, not known to be cut)
    TaggedNotRenamed,     // the tag is written; the transliterating rename failed
    TaggedTimesNotKept,   // the tag is written; its times could not be given back
    RemovedTimesNotKept,  // the tag is cut off; its times could not be given back
};

// The other tag form, where only it lets a change be made as asked: the core tells what stood in
// the way, a front end how to ask for that form (the CLI names its option).
enum class FormThatFits { None, ID3v1, ID3v11 };

// A file that a tagging or removal job could not do, or did only in part, and why.
struct FileFailure {
    std::string path;     // the host path, as the drop gave it
    std::string reason;   // the system's text: "No space left on device", "a file of that name exists"
    PartDone partDone = PartDone::Nothing;
    // RemovedTimesNotKept: the blocks cut with the tag, in the plan's words (CutBlocksText);
    // empty where the cut took the tag alone.
    std::string blocksCut{};
    // Where the failure is a form's limit (a comment too long for ID3v1.1): the form that fits.
    FormThatFits formThatFits = FormThatFits::None;
};

// The failures of one job in the order of the drop. A job adds to it as it goes, so that what it
// holds is still there when an I/O error ends the job early.
using FailedFiles = std::vector<FileFailure>;

// The rows of the encoder list: a file name (Windows-1251) and its "Codec" column.
class FileList {
public:
    virtual ~FileList() = default;
    virtual int AddRow(const std::string& fileName) = 0;   // returns the new row's index
    virtual void SetCodec(int row, const std::string& label) = 0;
    // A list that shows what each file's first frame says beside the label (the command line's
    // detect) answers true, and gets SetCodecAndAudio instead of SetCodec; the window keeps its
    // labels alone, and its files are not read further than the probes look.
    virtual bool ShowsAudio() const { return false; }
    virtual void SetCodecAndAudio(int row, const std::string& label, const AudioStart&) { SetCodec(row, label); }
};

enum class MessageIcon { Information, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// A modal box owned by the main window. Text and caption are Windows-1251; a "\r" breaks the line.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual MessageAnswer Show(const std::string& text, const std::string& caption, MessageIcon icon,
                               MessageButtons buttons) = 0;
};

} // namespace quillmark
