// SPDX-License-Identifier: MIT
#pragma once
// What the jobs see of a terminal: the message box prints its text, the list of files moves a
// progress line on standard error as the job walks it, and the encoder list prints a line a file.
#include "cli/PathList.h"
#include "processing/JobInterfaces.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quillmark::cli {

// Where a command writes. progress: standard error is a terminal, so a long run shows its progress.
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool progress = false;
};

// "N of M files" on one line of err, drawn only once a run has lasted `delay` and then at most ten
// times a second, so that short runs and pipes see nothing of it.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    ProgressLine(std::ostream& err, bool enabled, Clock::duration delay = std::chrono::seconds(1));
    void Update(int done, int total);
    void Clear();  // before anything else is printed, and at the end
    bool Shown() const noexcept { return shown_; }  // drawn, so that Clear writes

private:
    std::ostream& err_;
    bool enabled_;
    Clock::time_point start_;
    Clock::duration delay_;
    Clock::time_point lastDrawn_{};
    bool shown_ = false;
};

// The files of one command in order. Every Path(index) that a job asks for moves the progress on.
class CommandFiles final : public DroppedFiles {
public:
    // walkedFrom: for each path, the walk that listed it (null: named); empty: none was walked.
    CommandFiles(PathList paths, ProgressLine& progress);
    int Count() const override;
    std::string Path(int index) const override;
    std::string PathAgain(int index) const override;  // neither progress nor the current path moves
    const WalkRoot* WalkedFrom(int index) const override;
    // The path most recently handed to the job: the file the job is working on.
    const std::string& CurrentPath() const;

private:
    PathList paths_;
    ProgressLine& progress_;
    mutable std::string current_;  // the path most recently handed to the job
};

// Prints a box's text, Windows-1251 converted to UTF-8 and each "\r" made a line break: information
// to out, errors to err. A question is answered "No", since nobody is there to ask.
class TerminalMessageBox final : public MessageBox {
public:
    TerminalMessageBox(Console& console, ProgressLine& progress) : console_(console), progress_(progress) {}
    MessageAnswer Show(const std::string& text, const std::string& caption, MessageIcon icon,
                       MessageButtons buttons) override;

private:
    Console& console_;
    ProgressLine& progress_;
};

// detect's rows: "PATH<TAB>LABEL  (AUDIO)" once the label is known, AUDIO what the first frame
// says (AudioInBrief); with json, one JSON object a line: {"file": PATH, "guess": LABEL, and the
// audio's fields (AudioJsonFields)}. The path is the one the job was given, so that files of the
// same name in different folders can be told apart.
class PrintingFileList final : public FileList {
public:
    PrintingFileList(Console& console, ProgressLine& progress, const CommandFiles& files, bool json = false)
        : console_(console), progress_(progress), files_(files), json_(json) {}
    int AddRow(const std::string& fileName) override;
    void SetCodec(int row, const std::string& label) override;
    bool ShowsAudio() const override { return true; }
    void SetCodecAndAudio(int row, const std::string& label, const AudioStart& audio) override;

private:
    Console& console_;
    ProgressLine& progress_;
    const CommandFiles& files_;
    bool json_;
    std::vector<std::string> rowPaths_;
};

// The exit status of a command whose output has now ended: standard output is flushed and closed,
// and output that was lost (a full disk; not a reader that closed the pipe) is told on err as
// "quillmark-cli: write error: REASON" and makes a status of 0 a 1. Called once, last.
int CloseOutput(int status, Console& console);

// A Windows-1251 text of the core as the terminal's UTF-8, its controls shown as Displayable does.
std::string ForTerminal(const std::string& cp1251);

} // namespace quillmark::cli
