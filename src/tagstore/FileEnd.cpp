// SPDX-License-Identifier: MIT
#include "tagstore/FileEnd.h"

#include "platform/FileAccess.h"
#include "text/Unicode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quillmark {
namespace {

constexpr auto kTagSize = static_cast<std::int64_t>(TagRecord::kSize);
constexpr std::int64_t kApeFooterSize = 32;
constexpr std::uint32_t kApeHasHeader = 1u << 31;
constexpr std::uint32_t kApeIsHeader = 1u << 29;
// The smallest APE item: value size, flags, a key of one letter and its terminating zero.
constexpr std::int64_t kApeSmallestItem = 4 + 4 + 1 + 1;
constexpr std::int64_t kLyrics3v2FooterSize = 6 + 9;  // the size in six digits, "LYRICS200"
constexpr std::string_view kLyricsBegin = "LYRICSBEGIN";
constexpr std::string_view kLyricsEnd = "LYRICSEND";
// Lyrics3v1 holds at most 5100 bytes of lyrics between its two markers.
constexpr std::int64_t kLyrics3v1MostLyrics = 5100;
constexpr std::int64_t kID3v2HeaderSize = 10;
// Larger reads than a block needs are made for an APE tag's items, which are read one by one.
constexpr std::size_t kItemReadBytes = 64 * 1024;
// Bounds on what an APE tag may make the reader hold, however large a crafted one is: its items,
// and the bytes of the text values loaded (later ones are named with their size only).
constexpr std::uint32_t kApeMostItems = 65536;
constexpr std::size_t kApeMostLoaded = 1024 * 1024;

std::uint32_t LittleEndian32(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// The fields of an APE footer (or header), 32 bytes that begin with "APETAGEX".
struct ApeFooter {
    std::uint32_t version, size, count, flags;
    bool IsHeader() const { return (flags & kApeIsHeader) != 0; }
    bool HasHeader() const { return (flags & kApeHasHeader) != 0; }
    // Items and footer, and the header where the flags name one.
    std::int64_t Total() const { return static_cast<std::int64_t>(size) + (HasHeader() ? kApeFooterSize : 0); }
};

ApeFooter ApeFooterOf(std::string_view bytes)
{
    return {LittleEndian32(bytes.substr(8)), LittleEndian32(bytes.substr(12)), LittleEndian32(bytes.substr(16)),
            LittleEndian32(bytes.substr(20))};
}

// The check show's reader made of an APE footer that ends at end: both versions, a footer and
// not a header, and a size that fits the footer and the bytes before its end.
bool IsValidApeFooter(std::string_view bytes, std::int64_t end)
{
    if (bytes.size() < static_cast<std::size_t>(kApeFooterSize) || !bytes.starts_with("APETAGEX"))
        return false;
    const ApeFooter footer = ApeFooterOf(bytes);
    return (footer.version == 1000 || footer.version == 2000) && !footer.IsHeader() &&
           footer.size >= kApeFooterSize && footer.Total() <= end;
}

// The bytes up to the first zero.
std::string UpToZero(std::string_view bytes)
{
    return std::string(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
}

bool AllDigits(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::int64_t DecimalOf(std::string_view digits)
{
    std::int64_t value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// "[mm:ss]", the time stamp Lyrics3 puts before a line that a player shows at that time.
bool HasTimeStamp(std::string_view lyrics)
{
    for (std::size_t at = lyrics.find('['); at != std::string_view::npos; at = lyrics.find('[', at + 1)) {
        const std::string_view stamp = lyrics.substr(at, 7);
        if (stamp.size() == 7 && AllDigits(stamp.substr(1, 2)) && stamp[3] == ':' && AllDigits(stamp.substr(4, 2)) &&
            stamp[6] == ']')
            return true;
    }
    return false;
}

// The file's bytes as the reader asks for them: the last few read at once, and then each block's
// part where it is needed. Every position asked for lies within the file; one outside is the
// reader's own fault and raises logic_error, so that the fuzzer finds it.
class EndBytes {
public:
    EndBytes(std::int64_t size, const ReadBytesAt& read) : size_(size), read_(read)
    {
        const auto count = std::min<std::int64_t>(size, static_cast<std::int64_t>(kFirstReadBytes));
        Load(size - count, static_cast<std::size_t>(count));
    }

    std::int64_t size() const { return size_; }

    // The count bytes at position; where they are not held, a read of them and of up to ahead
    // bytes after them, but not past limit.
    std::string_view At(std::int64_t position, std::size_t count, std::size_t ahead = 0, std::int64_t limit = -1)
    {
        const auto wanted = static_cast<std::int64_t>(count);
        if (position < 0 || wanted > size_ - position)
            throw std::logic_error("the end's reader asked for bytes outside the file");
        if (position < start_ || position + wanted > start_ + static_cast<std::int64_t>(bytes_.size())) {
            const std::int64_t end = limit < 0 ? size_ : limit;
            const std::int64_t more = std::max<std::int64_t>(0, std::min<std::int64_t>(static_cast<std::int64_t>(ahead),
                                                                                        end - position - wanted));
            Load(position, count + static_cast<std::size_t>(more));
        }
        return std::string_view(bytes_).substr(static_cast<std::size_t>(position - start_), count);
    }

    // The last bytes that the tag test needs, from the first read.
    std::string_view Last() const { return bytes_; }

private:
    void Load(std::int64_t position, std::size_t count)
    {
        bytes_.resize(count);
        start_ = position;
        if (count > 0)
            read_(position, bytes_.data(), count);
    }

    std::int64_t size_;
    const ReadBytesAt& read_;
    std::int64_t start_ = 0;
    std::string bytes_;
};

EndBlock BlockOf(EndBlock::Kind kind, std::int64_t offset, std::int64_t size)
{
    EndBlock block;
    block.kind = kind;
    block.offset = offset;
    block.size = size;
    return block;
}

// What a step back from the end found: a block, damage, or nothing of its kind.
struct Step {
    std::optional<EndBlock> block;
    std::string damage;
    static Step Damaged(std::string text) { return {std::nullopt, std::move(text)}; }
};

// A block of total bytes that does not fit the end bytes before the end it was read at; told by
// the size its own bytes give (shown), which is what a user finds in the file.
std::string LargerThan(std::int64_t shown, std::int64_t total, std::int64_t end, std::int64_t fileSize)
{
    return "its size (" + std::to_string(shown) + " bytes) is larger than " +
           (total > fileSize ? "the file" : "the " + std::to_string(end) + " bytes before its end");
}

// The extended tag in the 227 bytes at offset, which begin with "TAG+".
EndBlock TagPlusAt(EndBytes& bytes, std::int64_t offset)
{
    const std::string_view block = bytes.At(offset, ExtendedTag::kSize);
    ExtendedTag tag;
    tag.title = UpToZero(block.substr(4, 60));
    tag.artist = UpToZero(block.substr(64, 60));
    tag.album = UpToZero(block.substr(124, 60));
    tag.speed = static_cast<std::uint8_t>(block[184]);
    tag.genre = UpToZero(block.substr(185, 30));
    tag.startTime = UpToZero(block.substr(215, 6));
    tag.endTime = UpToZero(block.substr(221, 6));
    EndBlock result = BlockOf(EndBlock::TagPlus, offset, static_cast<std::int64_t>(ExtendedTag::kSize));
    result.extended = tag;
    return result;
}

// The Lyrics3v2 block whose "LYRICS200" ends at end (checked by the caller).
Step Lyrics3v2EndingAt(EndBytes& bytes, std::int64_t end)
{
    const std::string damaged = "damaged Lyrics3v2 block: ";
    if (end < kLyrics3v2FooterSize)
        return Step::Damaged(damaged + "its size is cut off by the start of the file");
    const std::string_view digits = bytes.At(end - kLyrics3v2FooterSize, 6);
    if (!AllDigits(digits))
        return Step::Damaged(damaged + "its size \"" + std::string(digits) + "\" is not six digits");
    const std::int64_t content = DecimalOf(digits);  // "LYRICSBEGIN" and the fields
    const std::int64_t total = content + kLyrics3v2FooterSize;
    if (total > end)
        return Step::Damaged(damaged + LargerThan(content, total, end, bytes.size()));
    if (content < static_cast<std::int64_t>(kLyricsBegin.size()))
        return Step::Damaged(damaged + "its size (" + std::to_string(content) + " bytes) leaves no room for LYRICSBEGIN");
    const std::int64_t offset = end - total;
    const std::string_view block = bytes.At(offset, static_cast<std::size_t>(content));
    if (!block.starts_with(kLyricsBegin))
        return Step::Damaged(damaged + "no LYRICSBEGIN at byte " + std::to_string(offset));
    Lyrics3Block lyrics;
    // Fields: a three-letter ID, the value's size in five digits, the value.
    for (std::size_t at = kLyricsBegin.size(); at < block.size();) {
        const std::string_view head = block.substr(at, 8);
        const std::string_view id = head.substr(0, 3);
        if (head.size() < 8 || !std::all_of(id.begin(), id.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) ||
            !AllDigits(head.substr(3)))
            return Step::Damaged(damaged + "no field ID and five-digit size at byte " +
                                 std::to_string(offset + static_cast<std::int64_t>(at)));
        const auto valueSize = static_cast<std::size_t>(DecimalOf(head.substr(3)));
        if (valueSize > block.size() - at - 8)
            return Step::Damaged(damaged + "its field " + std::string(id) + " (" + std::to_string(valueSize) +
                                 " bytes) runs past the block");
        const std::string_view value = block.substr(at + 8, valueSize);
        if ((id == "IND" && value.size() >= 2 && value[1] == '1') || (id == "LYR" && HasTimeStamp(value)))
            lyrics.hasTimeStamps = true;
        lyrics.fields.push_back({std::string(id), Latin1ToUtf8(value)});
        at += 8 + valueSize;
    }
    EndBlock result = BlockOf(EndBlock::Lyrics3v2, offset, total);
    result.lyrics = std::move(lyrics);
    return {std::move(result), {}};
}

// The Lyrics3v1 block whose "LYRICSEND" ends at end (checked by the caller): "LYRICSBEGIN" is
// the last one within the lyrics' room before it, since lyrics may hold neither marker.
Step Lyrics3v1EndingAt(EndBytes& bytes, std::int64_t end)
{
    const std::int64_t lyricsEnd = end - static_cast<std::int64_t>(kLyricsEnd.size());
    const std::int64_t room =
        std::min<std::int64_t>(lyricsEnd, kLyrics3v1MostLyrics + static_cast<std::int64_t>(kLyricsBegin.size()));
    const std::string_view before = bytes.At(lyricsEnd - room, static_cast<std::size_t>(room));
    const std::size_t begin = before.rfind(kLyricsBegin);
    if (begin == std::string_view::npos)
        return Step::Damaged("damaged Lyrics3v1 block: no LYRICSBEGIN within " + std::to_string(kLyrics3v1MostLyrics) +
                             " bytes before LYRICSEND");
    const std::string_view text = before.substr(begin + kLyricsBegin.size());
    Lyrics3Block lyrics;
    lyrics.hasTimeStamps = HasTimeStamp(text);
    lyrics.fields.push_back({"LYR", Latin1ToUtf8(text)});
    const std::int64_t offset = lyricsEnd - room + static_cast<std::int64_t>(begin);
    EndBlock result = BlockOf(EndBlock::Lyrics3v1, offset, end - offset);
    result.lyrics = std::move(lyrics);
    return {std::move(result), {}};
}

// The APE tag whose footer ("APETAGEX", checked by the caller) ends at end.
Step ApeTagEndingAt(EndBytes& bytes, std::int64_t end)
{
    const ApeFooter footer = ApeFooterOf(bytes.At(end - kApeFooterSize, kApeFooterSize));
    if (footer.version != 1000 && footer.version != 2000)
        return Step::Damaged("damaged APE tag: its version (" + std::to_string(footer.version) +
                             ") is neither 1000 nor 2000");
    const std::string damaged = footer.version == 2000 ? "damaged APEv2 tag: " : "damaged APEv1 tag: ";
    if (footer.IsHeader())
        return Step::Damaged(damaged + "a header stands where its footer should");
    if (footer.size < kApeFooterSize)
        return Step::Damaged(damaged + "its size (" + std::to_string(footer.size) + " bytes) is smaller than its footer");
    const std::int64_t total = footer.Total();
    if (total > end)
        return Step::Damaged(damaged + LargerThan(footer.size, total, end, bytes.size()));
    const std::int64_t offset = end - total;
    if (footer.HasHeader() && !bytes.At(offset, 8).starts_with("APETAGEX"))
        return Step::Damaged(damaged + "its header is missing at byte " + std::to_string(offset));
    const std::int64_t itemsStart = offset + (footer.HasHeader() ? kApeFooterSize : 0);
    const std::int64_t itemsEnd = end - kApeFooterSize;
    if (static_cast<std::int64_t>(footer.count) > (itemsEnd - itemsStart) / kApeSmallestItem)
        return Step::Damaged(damaged + "its item count (" + std::to_string(footer.count) + ") does not fit its size (" +
                             std::to_string(footer.size) + " bytes)");
    if (footer.count > kApeMostItems)
        return Step::Damaged(damaged + "its item count (" + std::to_string(footer.count) + ") is more than " +
                             std::to_string(kApeMostItems));
    ApeTag tag{footer.version, footer.flags, footer.HasHeader(), {}};
    std::size_t loaded = 0;
    std::int64_t at = itemsStart;
    for (std::uint32_t index = 0; index < footer.count; ++index) {
        const std::string item = "item " + std::to_string(index + 1);
        if (itemsEnd - at < kApeSmallestItem)
            return Step::Damaged(damaged + item + " runs past the tag");
        // The value's size and flags, then the key up to its zero: an APE key has at most 255 bytes.
        const std::size_t headBytes = static_cast<std::size_t>(std::min<std::int64_t>(itemsEnd - at, 8 + 256));
        const std::string_view head = bytes.At(at, headBytes, kItemReadBytes, itemsEnd);
        const std::uint32_t valueSize = LittleEndian32(head);
        const std::uint32_t flags = LittleEndian32(head.substr(4));
        const std::size_t keyEnd = head.find('\0', 8);
        if (keyEnd == std::string_view::npos)
            return Step::Damaged(damaged + item + "'s key has no end");
        if (keyEnd == 8)
            return Step::Damaged(damaged + item + " has an empty key");
        ApeItem entry;
        entry.key = std::string(head.substr(8, keyEnd - 8));
        entry.flags = flags;
        entry.kind = static_cast<ApeItem::Kind>((flags >> 1) & 3);
        entry.size = valueSize;
        const std::int64_t valueAt = at + static_cast<std::int64_t>(keyEnd) + 1;
        if (static_cast<std::int64_t>(valueSize) > itemsEnd - valueAt)
            return Step::Damaged(damaged + item + " (" + entry.key + ", " + std::to_string(valueSize) +
                                 " bytes) runs past the tag");
        if (entry.kind == ApeItem::Text && valueSize <= ApeItem::kLoadedAtMost && loaded + valueSize <= kApeMostLoaded) {
            entry.value = std::string(bytes.At(valueAt, valueSize, kItemReadBytes, itemsEnd));
            entry.loaded = true;
            loaded += valueSize;
        }
        tag.items.push_back(std::move(entry));
        at = valueAt + static_cast<std::int64_t>(valueSize);
    }
    EndBlock result = BlockOf(footer.version == 2000 ? EndBlock::ApeV2 : EndBlock::ApeV1, offset, total);
    result.ape = std::move(tag);
    return {std::move(result), {}};
}

// The appended ID3v2.4 tag whose footer ends at end, where the 10 bytes before it are one: "3DI",
// version 4, and a size in four seven-bit bytes. Three letters are easily met in audio, so bytes
// that are not a footer are no block; a footer whose tag does not fit is damage.
Step ID3v2EndingAt(EndBytes& bytes, std::int64_t end)
{
    const std::string_view footer = bytes.At(end - kID3v2HeaderSize, kID3v2HeaderSize);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(footer[i]); };
    if (byte(3) != 4 || byte(4) == 0xFF || (byte(6) | byte(7) | byte(8) | byte(9)) >= 0x80)
        return {};
    const std::int64_t size = static_cast<std::int64_t>(byte(6)) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9);
    const std::int64_t total = size + 2 * kID3v2HeaderSize;
    if (total > end)
        return Step::Damaged("damaged ID3v2.4 tag: " + LargerThan(size, total, end, bytes.size()));
    const std::int64_t offset = end - total;
    const std::string_view header = bytes.At(offset, 4);
    if (!header.starts_with("ID3") || static_cast<unsigned char>(header[3]) != 4)
        return Step::Damaged("damaged ID3v2.4 tag: its header is missing at byte " + std::to_string(offset));
    return {BlockOf(EndBlock::ID3v2, offset, total), {}};
}

} // namespace

bool EndsInID3v1Tag(std::string_view lastBytes, std::int64_t fileSize)
{
    if (fileSize < kTagSize || lastBytes.size() < TagRecord::kSize)
        return false;
    const std::size_t tagStart = lastBytes.size() - TagRecord::kSize;
    if (!BeginsWithTag(lastBytes.substr(tagStart)))
        return false;
    // "APETAGEX" at -131 puts its "TAG" at -128: an APE header or footer, not an ID3v1 tag.
    if (tagStart >= 3 && lastBytes.substr(tagStart - 3).starts_with("APETAGEX"))
        return false;
    return !IsValidApeFooter(lastBytes.substr(lastBytes.size() - kApeFooterSize), fileSize);
}

std::string EndBlock::Type() const
{
    switch (kind) {
    case ApeV1: return "APEv1";
    case ApeV2: return "APEv2";
    case Lyrics3v1: return "Lyrics3v1";
    case Lyrics3v2: return "Lyrics3v2";
    case TagPlus: return "TAG+";
    case ID3v2: return "ID3v2.4";
    }
    return {};
}

const char* EndBlock::Noun() const
{
    return kind == Lyrics3v1 || kind == Lyrics3v2 || kind == TagPlus ? "block" : "tag";
}

FileEnd ReadFileEnd(std::int64_t size, const ReadBytesAt& read)
{
    FileEnd result;
    result.size = size;
    EndBytes bytes(size, read);
    std::int64_t end = size;  // where the part not yet looked at ends
    if (EndsInID3v1Tag(bytes.Last(), size)) {
        result.tag = TagAt(bytes.Last(), bytes.Last().size() - TagRecord::kSize);
        end -= kTagSize;
    }
    // TAG+ and Lyrics3v1 are found only through the ID3v1 tag right after them.
    if (result.tag && end >= static_cast<std::int64_t>(ExtendedTag::kSize) &&
        bytes.At(end - static_cast<std::int64_t>(ExtendedTag::kSize), 4) == "TAG+") {
        result.blocks.push_back(TagPlusAt(bytes, end - static_cast<std::int64_t>(ExtendedTag::kSize)));
        end = result.blocks.back().offset;
    }
    const bool afterTag = result.tag.has_value();
    // Each block found moves the end to its beginning, at least one byte back, so blocks in a
    // row are found one by one; a few are what real files carry, and the limit keeps a crafted
    // file from making it many.
    for (int found = 0; found < kMostBlocks && end > 0; ++found) {
        const auto endsIn = [&](std::string_view marker) {
            return end >= static_cast<std::int64_t>(marker.size()) &&
                   bytes.At(end - static_cast<std::int64_t>(marker.size()), marker.size()) == marker;
        };
        Step step;
        if (endsIn("LYRICS200"))
            step = Lyrics3v2EndingAt(bytes, end);
        else if (found == 0 && afterTag && endsIn(kLyricsEnd))
            step = Lyrics3v1EndingAt(bytes, end);
        else if (end >= kApeFooterSize && bytes.At(end - kApeFooterSize, 8) == "APETAGEX")
            step = ApeTagEndingAt(bytes, end);
        else if (end >= 2 * kID3v2HeaderSize && bytes.At(end - kID3v2HeaderSize, 3) == "3DI")
            step = ID3v2EndingAt(bytes, end);
        if (!step.damage.empty()) {
            result.damage = std::move(step.damage);
            break;
        }
        if (!step.block)
            break;
        end = step.block->offset;
        result.blocks.insert(result.blocks.begin(), std::move(*step.block));
    }
    return result;
}

FileEnd ReadFileEnd(File& file)
{
    return ReadFileEnd(file.SizeWhenOpened(), [&file](std::int64_t position, char* buffer, std::size_t count) {
        file.ReadAt(position, buffer, count);
    });
}

FileEnd ReadFileEnd(const std::string& path)
{
    File file = File::OpenForReading(path);
    FileEnd end = ReadFileEnd(file);
    file.Close();
    return end;
}

FileEnd FileEndOf(std::string_view bytes)
{
    return ReadFileEnd(static_cast<std::int64_t>(bytes.size()), [bytes](std::int64_t position, char* buffer,
                                                                         std::size_t count) {
        if (position < 0 || static_cast<std::size_t>(position) > bytes.size() ||
            count > bytes.size() - static_cast<std::size_t>(position))
            throw std::logic_error("a read outside the bytes");
        std::memcpy(buffer, bytes.data() + position, count);
    });
}

} // namespace quillmark
