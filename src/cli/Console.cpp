// SPDX-License-Identifier: MIT
#include "cli/Console.h"

#include "cli/Commands.h"
#include "cli/Printable.h"
#include "cli/ShowAudio.h"
#include "platform/Console.h"
#include "text/TextCodec.h"

#include <utility>

namespace quillmark::cli {

ProgressLine::ProgressLine(std::ostream& err, bool enabled, Clock::duration delay)
    : err_(err), enabled_(enabled), start_(Clock::now()), delay_(delay)
{
}

void ProgressLine::Update(int done, int total)
{
    if (!enabled_)
        return;
    const auto now = Clock::now();
    if (now - start_ < delay_ || (shown_ && now - lastDrawn_ < std::chrono::milliseconds(100)))
        return;
    lastDrawn_ = now;
    shown_ = true;
    err_ << "\r\033[Kquillmark-cli: " << done << " of " << total << " files" << std::flush;
}

void ProgressLine::Clear()
{
    if (!shown_)
        return;
    shown_ = false;
    err_ << "\r\033[K" << std::flush;
}

CommandFiles::CommandFiles(PathList paths, ProgressLine& progress) : paths_(std::move(paths)), progress_(progress) {}

const WalkRoot* CommandFiles::WalkedFrom(int index) const
{
    return paths_.WalkedFrom(static_cast<std::size_t>(index));
}

int CommandFiles::Count() const
{
    return static_cast<int>(paths_.Count());
}

std::string CommandFiles::Path(int index) const
{
    current_ = std::string(paths_.At(static_cast<std::size_t>(index)));
    progress_.Update(index + 1, Count());
    return current_;
}

std::string CommandFiles::PathAgain(int index) const
{
    return std::string(paths_.At(static_cast<std::size_t>(index)));
}

const std::string& CommandFiles::CurrentPath() const
{
    return current_;
}

int CloseOutput(int status, Console& console)
{
    const auto lost = CloseStandardOutput();
    if (!lost)
        return status;
    console.err << "quillmark-cli: write error: " << Displayable(*lost) << '\n' << std::flush;
    return status == kDone ? kFailed : status;
}

std::string ForTerminal(const std::string& cp1251)
{
    return Displayable(Cp1251ToUtf8(cp1251));
}

MessageAnswer TerminalMessageBox::Show(const std::string& text, const std::string&, MessageIcon icon,
                                       MessageButtons buttons)
{
    progress_.Clear();
    std::ostream& stream = icon == MessageIcon::Error ? console_.err : console_.out;
    // Each "\r" of a box's text breaks its line; the rest is printed as any outside text is.
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\r', begin)) != std::string::npos; begin = end + 1)
        stream << ForTerminal(text.substr(begin, end - begin)) << '\n';
    stream << ForTerminal(text.substr(begin)) << '\n' << std::flush;
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

int PrintingFileList::AddRow(const std::string&)
{
    rowPaths_.push_back(files_.CurrentPath());
    return static_cast<int>(rowPaths_.size()) - 1;
}

void PrintingFileList::SetCodec(int row, const std::string& label)
{
    progress_.Clear();
    console_.out << Displayable(rowPaths_.at(static_cast<std::size_t>(row))) << '\t' << ForTerminal(label) << '\n';
}

void PrintingFileList::SetCodecAndAudio(int row, const std::string& label, const AudioStart& audio)
{
    progress_.Clear();
    const std::string& path = rowPaths_.at(static_cast<std::size_t>(row));
    if (json_)
        console_.out << "{\"file\": " << JsonFileName(path) << ", \"guess\": " << JsonString(Cp1251ToUtf8(label))
                     << ", " << AudioJsonFields(audio) << "}\n";
    else
        console_.out << Displayable(path) << '\t' << ForTerminal(label) << "  (" << AudioInBrief(audio) << ")\n";
}

} // namespace quillmark::cli
