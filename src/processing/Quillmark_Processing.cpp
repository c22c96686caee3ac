#include "processing/Quillmark_Processing.h"

#include "codecs/MP3Codecs.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/TextRoutines.h"
#include "translit/Translit.h"

#include <cstdio>

namespace quillmark {
namespace {

constexpr int kFirstYear = 1699;

std::string CountMessage(const char* format, int count)
{
    char text[128];
    std::snprintf(text, sizeof text, format, count);
    return text;
}

void WriteTags(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed, bool v11)
{
    TagRecord record = BuildTagRecord(settings, v11);
    const std::size_t failedBefore = failed.size();
    int processed = 0;
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files.Path(i);
        // Exactly ".mp3": ".MP3" and ".Mp3" are left alone.
        if (ExtensionOf(path) != ".mp3")
            continue;
        if (settings.appendFileName) {
            const std::string name = NameToCp1251(FileNamePart(path)).cp1251;
            record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, TitleFromFileName(name));
            if (v11)
                record.bytes[TagRecord::kTrack] = static_cast<std::uint8_t>(TrackFromFileName(name) & 0xFF);
        }
        // HasTag, then OverwriteTag or AppendTag: one open instead of two, for the same result.
        const TagWriteResult written = WriteTag(path, record);
        if (!written) {
            failed.push_back({path, written.failure, false});
            continue;
        }
        if (settings.translitFileName) {
            const RenameResult renamed = RenameTransliterated(path);
            if (renamed.outcome == RenameResult::Failed)
                failed.push_back({path, renamed.failure, true});
        }
        ++processed;
    }

    // Nothing done and something failed: the failures are the whole story.
    if (processed == 0 && failed.size() > failedBefore)
        return;
    if (processed == 0)
        box.Show("There were no MP3 files to handle!", v11 ? "Nothing to do" : "Info", MessageIcon::Information,
                 MessageButtons::Ok);
    else
        box.Show(CountMessage("%d file(s) were processed successfully!", processed), "Info",
                 MessageIcon::Information, MessageButtons::Ok);
}

} // namespace

TagRecord BuildTagRecord(const TagSettings& settings, bool v11)
{
    TagRecord record = TagRecord::Empty();
    record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, settings.title);
    record.SetText(TagRecord::kArtist, TagRecord::kTextWidth, settings.artist);
    record.SetText(TagRecord::kAlbum, TagRecord::kTextWidth, settings.album);
    if (settings.yearIndex != 0) {
        // The year list reaches 2004; a stored index past it still writes four digits at most.
        char year[16];
        std::snprintf(year, sizeof year, "%d", kFirstYear + settings.yearIndex);
        record.SetText(TagRecord::kYear, TagRecord::kYearWidth, year);
    }
    record.SetText(TagRecord::kComment, v11 ? TagRecord::kCommentWidthV11 : TagRecord::kCommentWidthV1,
                   settings.comment);
    if (v11)
        record.bytes[TagRecord::kTrack] = static_cast<std::uint8_t>(settings.trackIndex & 0xFF);
    record.bytes[TagRecord::kGenre] = static_cast<std::uint8_t>(settings.genreIndex & 0xFF);
    return record;
}

void WriteTagsV1(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed)
{
    WriteTags(settings, files, box, failed, false);
}

void WriteTagsV11(const TagSettings& settings, const DroppedFiles& files, MessageBox& box, FailedFiles& failed)
{
    WriteTags(settings, files, box, failed, true);
}

void StripTags(const DroppedFiles& files, MessageBox& box, FailedFiles& failed)
{
    // The cuts reach the disk together at the end: nothing is counted before they are there.
    TagRemovals removals;
    for (int i = 0; i < files.Count(); ++i)
        removals.Remove(files.Path(i));
    const std::vector<RemovalResult> results = removals.Finish();
    int done = 0;
    for (int i = 0; i < files.Count(); ++i) {
        if (results[static_cast<std::size_t>(i)].outcome == RemovalResult::Failed)
            failed.push_back({files.Path(i), results[static_cast<std::size_t>(i)].failure, false});
        else
            ++done;  // also a path that had no tag or was not an MP3 file at all
    }
    if (done == 0 && files.Count() > 0)
        return;
    box.Show(CountMessage("%d file(s) were processed successfully! ID3 tags are removed.", done), "Info",
             MessageIcon::Information, MessageButtons::Ok);
}

std::string FailureMessage(const FailedFiles& failed)
{
    constexpr std::size_t kShownLines = 10;
    std::string text;
    for (std::size_t i = 0; i < failed.size() && i < kShownLines; ++i) {
        if (i > 0)
            text += '\r';
        text += NameToCp1251(FileNamePart(failed[i].path)).cp1251;
        text += failed[i].tagged ? ": tagged, not renamed: " : ": ";
        text += failed[i].reason;
    }
    if (failed.size() > kShownLines)
        text += "\r\x85 and " + std::to_string(failed.size() - kShownLines) + " more";  // 0x85: the ellipsis of Windows-1251
    return text;
}

std::string DetectEncoder(const std::string& path)
{
    if (IsLameCbr(path))
        return "Lame, CBR";
    if (IsLameVbr(path))
        return "Lame, VBR";
    if (IsXingCbr(path))
        return "Xing, CBR";
    // A "Xing" header without LAME's mark behind it still counts as LAME's variable bit rate.
    if (HasXingHeader(path))
        return "Lame, VBR";
    return "Unknown (Fraunhofer IIS?)";
}

void ListEncoders(const DroppedFiles& files, FileList& list)
{
    for (int i = 0; i < files.Count(); ++i) {
        const std::string path = files.Path(i);
        if (ExtensionOf(path) != ".mp3")
            continue;
        // The row comes first, so that a file the probes fail on still shows which one it was.
        const int row = list.AddRow(NameToCp1251(FileNamePart(path)).cp1251);
        list.SetCodec(row, DetectEncoder(path));
    }
}

std::string TitleFromFileName(std::string_view name)
{
    const auto dash = name.find('-');
    const std::size_t first = dash == std::string_view::npos ? 0 : dash + 1;
    const std::size_t end = name.size() >= 4 ? name.size() - 4 : 0;
    if (first >= end)
        return {};
    return TrimLeft(name.substr(first, end - first));
}

int TrackFromFileName(std::string_view name)
{
    return ParseIntegerOr(name.substr(0, 2), 0);
}

} // namespace quillmark
