// SPDX-License-Identifier: MIT
// The tag store on a file of arbitrary size, content, name and permission bits, tagged as the
// tagging job does it (WriteTag) and untagged again: after tagging, the last 128 bytes are the record and
// every byte before them is unchanged; removing that tag gives back the file as it was, less the
// TAG+ and Lyrics3 blocks right before the tag (where the one test sees the record as a tag);
// nothing is left beside the file, and a file that already has the temporary name is never touched.
#include "platform/IoError.h"
#include "tagstore/FileEnd.h"
#include "tagstore/ID3v1Tag.h"
#include "tagstore/TagCut.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

constexpr std::size_t kTagSize = TagRecord::kSize;

// The one test of a tag (EndsInID3v1Tag): "TAG" at -128 that is not the inside of an APE tag.
bool EndsInTag(const std::string& bytes)
{
    const std::size_t look = std::min(bytes.size(), kID3v1TestBytes);
    return EndsInID3v1Tag(std::string_view(bytes).substr(bytes.size() - look), static_cast<std::int64_t>(bytes.size()));
}

// What RemoveTag cuts off a file of these bytes: one tag, with the TAG+ and Lyrics3 blocks right
// before it (FindTagCut, whose own target checks it against the one test of a tag).
std::size_t CutOf(const std::string& bytes)
{
    return static_cast<std::size_t>(FindTagCut(bytes, static_cast<std::int64_t>(bytes.size())).bytes);
}

// The file those bytes leave after a removal.
std::string AfterRemoval(const std::string& bytes)
{
    return bytes.substr(0, bytes.size() - CutOf(bytes));
}

// What RemoveTag answers for a file of these bytes: it cuts one tag, and a file that still ends
// in one afterwards has failed.
ChangeResult::Kind ExpectedRemoval(const std::string& bytes)
{
    if (!EndsInTag(bytes))
        return ChangeResult::NothingToDo;
    return EndsInTag(AfterRemoval(bytes)) ? ChangeResult::Failed : ChangeResult::Done;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    Require(::stat(path.c_str(), &info) == 0, "the file is still there");
    return info.st_mode & 07777;
}

template <typename Operation>
bool Raises(Operation operation)
{
    try {
        operation();
    } catch (const IoError&) {
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    TagRecord record = TagRecord::Empty();
    const auto fields = input.ConsumeBytes<std::uint8_t>(kTagSize - 3);
    std::copy(fields.begin(), fields.end(), record.bytes.begin() + 3);
    const mode_t mode = input.ConsumeIntegral<std::uint16_t>() & 0777;
    const int nameChoice = input.ConsumeIntegralInRange(0, 3);
    const bool decoy = input.ConsumeBool();
    // Now and then a file past the 1 MiB block of the copy; most inputs stay small and fast.
    const std::size_t padding =
        input.ConsumeIntegralInRange(0, 31) == 0 ? input.ConsumeIntegralInRange<std::size_t>(0, 1'300'000) : 0;
    std::string content(padding, '\0');
    for (std::size_t i = 0; i < padding; ++i)
        content[i] = static_cast<char>((i * 7 + 3) % 251);
    content += input.ConsumeRemainingBytesAsString();  // the tail decides whether there is a tag

    ClearScratch();
    static const char* const kNames[] = {"f.mp3", "f", "f.$$$", "f.x.mp3"};
    const std::string path = ScratchFolder() + "/" + kNames[nameChoice];
    const std::string decoyPath = ScratchFolder() + "/f.$$$";
    const bool withDecoy = decoy && decoyPath != path;
    if (withDecoy)
        WriteWholeFile(decoyPath, "a file that only shares the temporary name");
    WriteWholeFile(path, content);
    Require(::chmod(path.c_str(), mode) == 0, "chmod works");
    const std::string recordBytes(reinterpret_cast<const char*>(record.bytes.data()), kTagSize);
    const bool readOnly = (mode & S_IWUSR) == 0;
    const bool hadTag = EndsInTag(content);

    const auto hasTag = [&] { HasTag(path); };
    // WriteTag answers the failures of its open and its tag test, as the step before the write.
    const auto writeTagRefused = [&] {
        const ChangeResult result = WriteTag(path, record);
        return !result && !result.failedStep.empty();
    };
    if (readOnly) {
        Require(Raises(hasTag) && writeTagRefused(), "HasTag and WriteTag refuse a read-only file");
        Require(!AppendTag(path, record) && !OverwriteTag(path, record), "a read-only file takes no tag");
        Require(ReadWholeFile(path) == content, "a read-only file stays as it was");
    } else if (content.size() < kTagSize) {
        Require(Raises(hasTag) && writeTagRefused(), "HasTag and WriteTag refuse a file shorter than a tag");
        Require(ReadWholeFile(path) == content, "a file shorter than a tag stays as it was");
    } else {
        Require(HasTag(path) == hadTag, "HasTag answers as the one test of a tag");
    }

    if (!readOnly) {
        // As the tagging job does; a file too short for that can still take an appended tag.
        const bool overwrite = content.size() >= kTagSize && hadTag;
        Require(static_cast<bool>(content.size() >= kTagSize ? WriteTag(path, record) : AppendTag(path, record)),
                "the tag is written");
        const std::string tagged = ReadWholeFile(path);
        const std::size_t kept = overwrite ? content.size() - kTagSize : content.size();
        Require(tagged.size() == kept + kTagSize, "the tagged file has room for exactly one tag");
        Require(tagged.compare(0, kept, content, 0, kept) == 0, "every byte before the tag is unchanged");
        Require(tagged.compare(kept, kTagSize, recordBytes) == 0, "the last 128 bytes are the record");

        // A record after bytes that make it read as an APE tag's inside ("APE" then a title "EX...",
        // or "APETAGEX" and a valid footer in its last 32 bytes) is no tag to the test, and stays.
        const bool seen = EndsInTag(tagged);
        Require(RemoveTag(path).kind == ExpectedRemoval(tagged), "a tagged file loses its tag");
        Require(ReadWholeFile(path) == (seen ? AfterRemoval(tagged) : tagged),
                "removing the tag gives back the file as before, less the blocks cut with it");
        Require(!seen || CutOf(tagged) >= kTagSize, "a tag seen is cut");
        Require(ModeOf(path) == mode, "the rewritten file keeps the permission bits");
    } else {
        Require(RemoveTag(path).kind == ExpectedRemoval(content), "RemoveTag cuts exactly a trailing tag");
        Require(ReadWholeFile(path) == AfterRemoval(content), "RemoveTag cuts the tag and its blocks or nothing");
        Require(ModeOf(path) == (mode | S_IWUSR), "RemoveTag clears the read-only bit and keeps the rest");
    }

    // A second removal cuts only what is a tag now, and leaves anything else alone.
    const std::string before = ReadWholeFile(path);
    const ChangeResult::Kind outcome = RemoveTag(path).kind;
    Require(outcome == ExpectedRemoval(before), "RemoveTag answers whether there was a tag");
    const bool again = outcome != ChangeResult::NothingToDo;
    Require(ReadWholeFile(path) == (again ? AfterRemoval(before) : before),
            "a second removal cuts the tag and its blocks or nothing");

    const std::size_t expectedEntries = withDecoy ? 2 : 1;
    Require(ScratchEntries().size() == expectedEntries, "no temporary file is left beside the file");
    if (withDecoy)
        Require(ReadWholeFile(decoyPath) == "a file that only shares the temporary name",
                "a file of the temporary name is never touched");
    return 0;
}
