// SPDX-License-Identifier: MIT
#include "tagstore/ID3v2Tag.h"

#include "text/Unicode.h"

#include <algorithm>
#include <cstring>

namespace quillmark {
namespace {

constexpr std::int64_t kHeaderSize = 10;
constexpr std::size_t kHeadRead = 4096;  // one read of this answers most tags whole
constexpr std::size_t kChunk = 4096;     // the piece an unsynchronised tag is read in
// A text frame larger than this is a crafted one, not a title: counted and skipped, as a picture is.
constexpr std::int64_t kLargestTextFrame = 1 << 20;

std::uint32_t BigEndian(const unsigned char* bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// A syncsafe integer keeps 7 bits in each byte, so that no size holds the byte 0xFF of a sync.
bool IsSyncsafe(const unsigned char* bytes) { return ((bytes[0] | bytes[1] | bytes[2] | bytes[3]) & 0x80) == 0; }

std::uint32_t Syncsafe(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0] & 0x7F) << 21 | static_cast<std::uint32_t>(bytes[1] & 0x7F) << 14 |
           static_cast<std::uint32_t>(bytes[2] & 0x7F) << 7 | (bytes[3] & 0x7F);
}

bool IsFrameId(std::string_view id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Unsynchronisation put a zero after every 0xFF that a reader could take for a sync; taking it
// out again gives the frame's own bytes.
std::string WithoutUnsynchronisation(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (bytes[i] == '\xFF' && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

// The file's bytes through the first ones read at once: a piece inside them costs no read.
class FileBytes {
public:
    FileBytes(std::int64_t size, const ReadBytesAt& read)
        : size_(size), read_(read), headSize_(static_cast<std::size_t>(std::min<std::int64_t>(size, kHeadRead)))
    {
        if (headSize_ > 0)
            read_(0, head_, headSize_);
    }
    std::int64_t Size() const { return size_; }
    std::string_view Head() const { return {head_, headSize_}; }
    // count bytes at position, which the caller has checked lie inside the file.
    void Read(std::int64_t position, char* buffer, std::size_t count) const
    {
        if (count == 0)
            return;
        if (position + static_cast<std::int64_t>(count) <= static_cast<std::int64_t>(headSize_))
            std::memcpy(buffer, head_ + position, count);
        else
            read_(position, buffer, count);
    }

private:
    std::int64_t size_;
    const ReadBytesAt& read_;
    std::size_t headSize_;
    char head_[kHeadRead];  // on the stack: most files need no other buffer
};

// The tag's bytes after its header, as the frames see them: in an ID3v2.2 or 2.3 tag whose header
// says so, with the unsynchronisation taken out as they are read, piece by piece.
class TagBody {
public:
    TagBody(const FileBytes& file, std::int64_t begin, std::int64_t end, bool unsynchronised)
        : file_(file), position_(begin), end_(end), unsynchronised_(unsynchronised)
    {
    }
    std::int64_t Position() const { return position_ - static_cast<std::int64_t>(chunk_.size() - used_); }
    std::int64_t Left() const { return end_ - Position(); }  // the bytes stored; fewer when unsynchronised

    // count bytes into out; false where the tag ends first.
    bool Read(std::size_t count, std::string& out)
    {
        out.clear();
        if (!unsynchronised_) {
            if (static_cast<std::int64_t>(count) > end_ - position_)
                return false;
            out.resize(count);
            file_.Read(position_, out.data(), count);
            position_ += static_cast<std::int64_t>(count);
            return true;
        }
        out.reserve(std::min<std::size_t>(count, static_cast<std::size_t>(std::max<std::int64_t>(0, Left()))));
        char byte = 0;
        while (out.size() < count) {
            if (!Next(byte))
                return false;
            out += byte;
        }
        return true;
    }

    // Passes count bytes by without keeping them; false where the tag ends first.
    bool Skip(std::int64_t count)
    {
        if (!unsynchronised_) {
            if (count > end_ - position_)
                return false;
            position_ += count;
            return true;
        }
        char byte = 0;
        for (std::int64_t i = 0; i < count; ++i)
            if (!Next(byte))
                return false;
        return true;
    }

    // The bytes at offset from here, without passing them (only where not unsynchronised: the
    // ID3v2.4 tags that need a look ahead never are as a whole). Short where the tag ends.
    std::string Peek(std::int64_t offset, std::size_t count) const
    {
        const std::int64_t at = position_ + offset;
        if (at < position_ || at >= end_)
            return {};
        std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(count, end_ - at)), '\0');
        file_.Read(at, bytes.data(), bytes.size());
        return bytes;
    }

private:
    bool Next(char& byte)
    {
        for (;;) {
            if (used_ == chunk_.size()) {
                const std::int64_t left = end_ - position_;
                if (left <= 0)
                    return false;
                chunk_.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, kChunk)));
                file_.Read(position_, chunk_.data(), chunk_.size());
                position_ += static_cast<std::int64_t>(chunk_.size());
                used_ = 0;
            }
            byte = chunk_[used_++];
            const bool dropped = afterFF_ && byte == '\0';
            afterFF_ = !dropped && byte == '\xFF';
            if (!dropped)
                return true;
        }
    }

    const FileBytes& file_;
    std::int64_t position_;  // in the file: the next byte not yet read from it
    std::int64_t end_;
    bool unsynchronised_;
    std::string chunk_;
    std::size_t used_ = 0;
    bool afterFF_ = false;
};

// One string of the frame's encoding from text, and what follows its terminator: a zero byte,
// or two at an even offset in UTF-16.
std::string_view NextString(int encoding, std::string_view& text)
{
    const bool wide = encoding == 1 || encoding == 2;
    std::size_t end = std::string_view::npos;
    if (!wide) {
        end = text.find('\0');
    } else {
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            if (text[i] == '\0' && text[i + 1] == '\0') {
                end = i;
                break;
            }
    }
    const std::string_view string = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + (wide ? 2 : 1));
    return string;
}

std::string Decode(int encoding, std::string_view bytes)
{
    switch (encoding) {
    case 0: return Latin1ToUtf8(bytes);
    case 1: return Utf16WithMarkToUtf8(bytes);
    case 2: return Utf16BytesToUtf8(bytes, ByteOrder::BigEndian);
    default: return ValidUtf8(bytes);
    }
}

bool IsTextFrame(std::string_view id) { return id[0] == 'T'; }
bool IsComment(std::string_view id) { return id == "COMM" || id == "COM"; }
bool HasDescription(std::string_view id) { return id == "TXXX" || id == "TXX" || IsComment(id); }

// A text frame's or comment's content: its encoding byte, a comment's language, a description
// where the frame has one, then the strings. Empty why where it was read.
ID3v2Frame ParseTextFrame(const std::string& id, std::string_view content, int major, std::string& why)
{
    ID3v2Frame frame;
    frame.id = id;
    const std::size_t fixed = IsComment(id) ? 4 : 1;
    if (content.size() < fixed) {
        why = "too short";
        return frame;
    }
    const int encoding = static_cast<unsigned char>(content[0]);
    if (encoding > 3) {
        why = "unknown text encoding " + std::to_string(encoding);
        return frame;
    }
    frame.encoding = encoding;
    if (IsComment(id))
        frame.language = Latin1ToUtf8(content.substr(1, 3));
    std::string_view rest = content.substr(fixed);
    if (HasDescription(id))
        frame.description = Decode(encoding, NextString(encoding, rest));
    // As other readers do, ID3v2.2 and 2.3 frames padded with zeros after their one string are
    // not taken for a list of empty strings; in 2.4 a zero separates the strings of a list.
    while (!rest.empty()) {
        frame.text.push_back(Decode(encoding, NextString(encoding, rest)));
        if (major < 4 && rest.find_first_not_of('\0') == std::string_view::npos)
            break;
    }
    return frame;
}

class Reader {
public:
    Reader(const FileBytes& file, ID3v2Tag& tag) : file_(file), tag_(tag) {}

    void Read()
    {
        // The caller has seen "ID3" and ten bytes.
        const ID3v2Header header = *ParseID3v2Header(file_.Head());
        tag_.major = header.major;
        tag_.revision = header.revision;
        tag_.flags = header.flags;
        tag_.size = header.size;
        if (!header.damage.empty()) {
            tag_.damage = header.damage;
            return;
        }
        if (tag_.major == 2 && (tag_.flags & 0x40) != 0)
            return Damage("it is compressed, which ID3v2.2 never defined a way to read");
        const bool footer = tag_.major == 4 && (tag_.flags & ID3v2Tag::kFooter) != 0;
        std::int64_t end = tag_.size - (footer ? kHeaderSize : 0);
        if (tag_.size > file_.Size()) {
            tag_.damage = ID3v2PastTheEnd(tag_.size, file_.Size());
            end = std::min(end, file_.Size());
        }
        // The whole tag is unsynchronised in 2.2 and 2.3; in 2.4 the flag stands for each frame's.
        const bool wholeTag = tag_.major < 4 && (tag_.flags & ID3v2Tag::kUnsynchronised) != 0;
        TagBody body(file_, kHeaderSize, end, wholeTag);
        if ((tag_.flags & ID3v2Tag::kExtendedHeader) != 0 && tag_.major > 2 && !SkipExtendedHeader(body))
            return;
        tag_.frames.reserve(16);  // what most tags hold, without growing the list as they are read
        while (body.Left() > 0 && ReadFrame(body)) {
        }
    }

private:
    void Damage(const std::string& reason)
    {
        if (tag_.damage.empty())
            tag_.damage = "damaged ID3v2 tag: " + reason;
    }

    // 2.3: a plain size of what follows it; 2.4: a syncsafe size of all of it, itself included.
    bool SkipExtendedHeader(TagBody& body)
    {
        std::string sizeBytes;
        if (!body.Read(4, sizeBytes)) {
            Damage("its extended header is cut off by the tag's end");
            return false;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(sizeBytes.data());
        std::int64_t rest = 0;
        if (tag_.major == 3) {
            rest = BigEndian(bytes, 4);
        } else {
            rest = static_cast<std::int64_t>(Syncsafe(bytes)) - 4;
            if (!IsSyncsafe(bytes) || rest < 2) {
                Damage("its extended header's size is not valid");
                return false;
            }
        }
        if (!body.Skip(rest)) {
            Damage("its extended header of " + std::to_string(rest + 4) + " bytes runs past the tag's end");
            return false;
        }
        return true;
    }

    // The ID3v2.4 size of a frame whose content starts here, after its header. Some 2.4 writers
    // wrote plain integers where syncsafe ones belong: where the two differ, the form after which
    // the next frame begins (a frame ID, the padding or the tag's very end) is the one meant.
    std::int64_t Version4Size(const TagBody& body, const unsigned char* bytes) const
    {
        const std::int64_t plain = BigEndian(bytes, 4);
        if (!IsSyncsafe(bytes))
            return plain;
        const std::int64_t syncsafe = Syncsafe(bytes);
        if (plain == syncsafe)
            return syncsafe;
        const auto nextFits = [&](std::int64_t size) {
            if (size == body.Left())
                return true;
            const std::string id = body.Peek(size, 4);
            return (!id.empty() && id[0] == '\0') || (id.size() == 4 && IsFrameId(id));
        };
        if (!nextFits(syncsafe) && nextFits(plain))
            return plain;
        return syncsafe;
    }

    // One frame; false where the frames end (padding) or the tag breaks off.
    bool ReadFrame(TagBody& body)
    {
        const std::int64_t at = body.Position();
        const std::size_t headerSize = tag_.major == 2 ? 6 : 10;
        const std::size_t idSize = tag_.major == 2 ? 3 : 4;
        std::string header;
        if (!body.Read(std::min<std::size_t>(headerSize, static_cast<std::size_t>(body.Left())), header) ||
            header.empty())
            return false;
        if (header[0] == '\0')
            return false;  // padding: zeros up to the tag's end
        const std::string id = header.substr(0, idSize);
        if (header.size() < headerSize) {
            Damage("the frame header at byte " + std::to_string(at) + " is cut off by the tag's end");
            return false;
        }
        if (!IsFrameId(id)) {
            Damage("no frame ID at byte " + std::to_string(at));
            return false;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
        std::int64_t size = 0;
        if (tag_.major == 2)
            size = BigEndian(bytes + 3, 3);
        else if (tag_.major == 3)
            size = BigEndian(bytes + 4, 4);
        else
            size = Version4Size(body, bytes + 4);
        if (size > body.Left()) {
            Damage("frame " + id + " at byte " + std::to_string(at) + " has " + std::to_string(size) +
                   " bytes, past the tag's end");
            return false;
        }
        const unsigned format = tag_.major == 2 ? 0 : bytes[9];
        // The bytes that the flags put before the content: 2.3's decompressed size, encryption
        // method and group; 2.4's group, encryption method and data length.
        std::int64_t extra = 0;
        bool compressed = false, encrypted = false, unsynchronised = false;
        if (tag_.major == 3) {
            compressed = (format & 0x80) != 0;
            encrypted = (format & 0x40) != 0;
            extra = (compressed ? 4 : 0) + (encrypted ? 1 : 0) + ((format & 0x20) != 0 ? 1 : 0);
        } else if (tag_.major == 4) {
            compressed = (format & 0x08) != 0;
            encrypted = (format & 0x04) != 0;
            unsynchronised = (format & 0x02) != 0 || (tag_.flags & ID3v2Tag::kUnsynchronised) != 0;
            extra = ((format & 0x40) != 0 ? 1 : 0) + (encrypted ? 1 : 0) + ((format & 0x01) != 0 ? 4 : 0);
        }
        const auto skip = [&](const char* why) {
            tag_.otherFrames.push_back({id, size, why});
            if (!body.Skip(size)) {
                Damage("frame " + id + " at byte " + std::to_string(at) + " runs past the tag's end");
                return false;
            }
            return true;
        };
        if (size == 0)
            return true;  // nothing to read: a writer's slip that takes no more than its header
        if (compressed || encrypted)
            return skip(compressed ? "compressed" : "encrypted");
        if (!(IsTextFrame(id) || IsComment(id)))
            return skip("");
        if (size > kLargestTextFrame)
            return skip("too large to read");
        std::string& content = content_;  // one buffer for the tag's frames, its room kept
        if (!body.Read(static_cast<std::size_t>(size), content)) {
            Damage("frame " + id + " at byte " + std::to_string(at) + " runs past the tag's end");
            return false;
        }
        if (extra > size) {
            tag_.otherFrames.push_back({id, size, "too short"});
            return true;
        }
        content.erase(0, static_cast<std::size_t>(extra));
        if (unsynchronised)
            content = WithoutUnsynchronisation(content);
        std::string why;
        ID3v2Frame frame = ParseTextFrame(id, content, tag_.major, why);
        if (why.empty())
            tag_.frames.push_back(std::move(frame));
        else
            tag_.otherFrames.push_back({id, size, why});
        return true;
    }

    const FileBytes& file_;
    ID3v2Tag& tag_;
    std::string content_;
};

} // namespace

std::string_view FrameIdOfVersion23(std::string_view version22Id)
{
    static constexpr std::string_view kNames[][2] = {
        {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"},
        {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"},
        {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"},
        {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"},
        {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"},
        {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"},
        {"COM", "COMM"}, {"PIC", "APIC"},
    };
    for (const auto& name : kNames)
        if (name[0] == version22Id)
            return name[1];
    return {};
}

std::string ID3v2Tag::Version() const
{
    return "2." + std::to_string(major) + "." + std::to_string(revision);
}

int ID3v2Tag::Pictures() const
{
    return static_cast<int>(std::count_if(otherFrames.begin(), otherFrames.end(), [](const ID3v2OtherFrame& frame) {
        return frame.id == "APIC" || frame.id == "PIC";
    }));
}

const ID3v2Frame* ID3v2Tag::Find(std::string_view id) const
{
    const auto found = std::find_if(frames.begin(), frames.end(), [&](const ID3v2Frame& frame) {
        return frame.id == id || (major == 2 && FrameIdOfVersion23(frame.id) == id);
    });
    return found == frames.end() ? nullptr : &*found;
}

std::optional<ID3v2Header> ParseID3v2Header(std::string_view bytes)
{
    if (bytes.size() < static_cast<std::size_t>(kHeaderSize) || bytes.substr(0, 3) != "ID3")
        return std::nullopt;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    ID3v2Header parsed;
    parsed.major = header[3];
    parsed.revision = header[4];
    parsed.flags = header[5];
    const bool footer = parsed.major == 4 && (parsed.flags & ID3v2Tag::kFooter) != 0;
    parsed.size = kHeaderSize + static_cast<std::int64_t>(Syncsafe(header + 6)) + (footer ? kHeaderSize : 0);
    if (parsed.major < 2 || parsed.major > 4 || parsed.revision == 0xFF)
        parsed.damage = "damaged ID3v2 tag: its version 2." + std::to_string(parsed.major) + "." +
                        std::to_string(parsed.revision) + " is not known";
    else if (!IsSyncsafe(header + 6))
        parsed.damage = "damaged ID3v2 tag: its size is not a syncsafe integer";
    return parsed;
}

std::string ID3v2PastTheEnd(std::int64_t end, std::int64_t fileSize)
{
    return "damaged ID3v2 tag: it ends at byte " + std::to_string(end) + ", past the end of the file (" +
           std::to_string(fileSize) + " bytes)";
}

std::optional<ID3v2Tag> ReadID3v2Tag(std::int64_t fileSize, const ReadBytesAt& read)
{
    const FileBytes file(fileSize, read);
    if (file.Head().size() < static_cast<std::size_t>(kHeaderSize) || file.Head().substr(0, 3) != "ID3")
        return std::nullopt;
    ID3v2Tag tag;
    Reader(file, tag).Read();
    return tag;
}

std::optional<ID3v2Tag> ReadID3v2Tag(File& file)
{
    return ReadID3v2Tag(file.SizeWhenOpened(), [&](std::int64_t position, char* buffer, std::size_t count) {
        file.ReadAt(position, buffer, count);
    });
}

std::optional<ID3v2Tag> ParseID3v2Tag(std::string_view fileBytes)
{
    return ReadID3v2Tag(static_cast<std::int64_t>(fileBytes.size()),
                        [&](std::int64_t position, char* buffer, std::size_t count) {
                            std::memcpy(buffer, fileBytes.data() + position, count);
                        });
}

} // namespace quillmark
