// SPDX-License-Identifier: MIT
#include "tagstore/AudioStart.h"

#include "tagstore/ID3v2Tag.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillmark {
namespace {

// count bytes from position, fewer where the file ends first. What it gives stays valid until
// the next call: a read replaces the bytes of the one before.
using ByteSource = std::function<std::string_view(std::int64_t position, std::size_t count)>;

std::uint8_t Byte(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(Byte(bytes, at)) << 24 | static_cast<std::uint32_t>(Byte(bytes, at + 1)) << 16 |
           static_cast<std::uint32_t>(Byte(bytes, at + 2)) << 8 | Byte(bytes, at + 3);
}

// kbit/s by the header's index 1..14: MPEG-1 layers I, II, III, then MPEG-2/2.5 layer I and II/III.
constexpr int kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

constexpr std::size_t kID3v2HeaderSize = 10;

// Where the side information ends and a Xing/Info header may begin, after the 4 header bytes: 32
// or 17 bytes of side information in MPEG-1 (stereo or mono), 17 or 9 in MPEG-2 and 2.5. A frame
// with a CRC has it there too: LAME writes the CRC's 2 bytes into those and its header stays put.
std::size_t XingOffset(const MpegFrameHeader& frame)
{
    const bool mono = frame.channelMode == ChannelMode::Mono;
    if (frame.version == MpegVersion::Mpeg1)
        return 4 + (mono ? 17 : 32);
    return 4 + (mono ? 9 : 17);
}
constexpr std::size_t kVbriOffset = 4 + 32;

// The Xing/Info header and LAME's extension in the frame's bytes, if they stand there. A header
// whose fields would run past the frame is not taken.
void ReadXing(std::string_view frame, const MpegFrameHeader& header, AudioStart& audio)
{
    std::size_t at = XingOffset(header);
    if (at + 8 > frame.size())
        return;
    const std::string_view id = frame.substr(at, 4);
    if (id != "Xing" && id != "Info")
        return;
    const std::uint32_t flags = BigEndian32(frame, at + 4);
    at += 8;
    const std::size_t fields = ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (at + fields > frame.size()) {
        audio.damage = "damaged MPEG audio: the " + std::string(id) + " header runs past its frame";
        return;
    }
    XingHeader xing;
    xing.info = id == "Info";
    if (flags & 1) {
        xing.frames = BigEndian32(frame, at);
        at += 4;
    }
    if (flags & 2) {
        xing.bytes = BigEndian32(frame, at);
        at += 4;
    }
    if (flags & 4)
        at += 100;  // the table of contents, for seeking
    if (flags & 8) {
        xing.quality = BigEndian32(frame, at);
        at += 4;
    }
    audio.xing = xing;

    // The extension up to the delay and padding: 9 bytes of encoder, the method, the low-pass,
    // peak (4), two gains (2 + 2), the flags, the ABR byte, and 12 + 12 bits of delay and padding.
    constexpr std::size_t kLameRead = 24;
    if (at + kLameRead > frame.size())
        return;
    const std::string_view encoder = frame.substr(at, 9);
    const bool printable = std::all_of(encoder.begin(), encoder.end(),
                                       [](char c) { return c == 0 || (c >= 0x20 && c < 0x7F); });
    const char first = encoder[0];
    if (!printable || !((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
        return;
    LameExtension lame;
    lame.encoder = std::string(encoder.substr(0, encoder.find('\0')));
    while (!lame.encoder.empty() && lame.encoder.back() == ' ')
        lame.encoder.pop_back();
    lame.revision = Byte(frame, at + 9) >> 4;
    lame.vbrMethod = Byte(frame, at + 9) & 0x0F;
    lame.lowpassHz = Byte(frame, at + 10) * 100;
    lame.abrKbps = Byte(frame, at + 20);
    const std::uint32_t delays = static_cast<std::uint32_t>(Byte(frame, at + 21)) << 16 |
                                 static_cast<std::uint32_t>(Byte(frame, at + 22)) << 8 | Byte(frame, at + 23);
    lame.encoderDelay = static_cast<int>(delays >> 12);
    lame.encoderPadding = static_cast<int>(delays & 0xFFF);
    audio.lame = lame;
}

void ReadVbri(std::string_view frame, AudioStart& audio)
{
    // "VBRI", version, delay and quality (2 bytes each), then the bytes and the frames.
    if (kVbriOffset + 18 > frame.size() || frame.substr(kVbriOffset, 4) != "VBRI")
        return;
    audio.vbri = VbriHeader{BigEndian32(frame, kVbriOffset + 10), BigEndian32(frame, kVbriOffset + 14)};
}

bool SameStream(const MpegFrameHeader& a, const MpegFrameHeader& b)
{
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

enum class Search { Found, NotFound, NeedsMore };

// Looks for the first frame in window (the audio's bytes from the audio start on). A header counts
// when the header at its frame's end matches it, or its frame ends where the audio does; a 0xFFE
// sync in other bytes seldom has a matching one there. NeedsMore: a header whose next one lies
// past the window, where the window does not reach the audio's end.
Search FindFrame(std::string_view window, std::int64_t audioBytes, AudioStart& audio, std::int64_t& cutShortAt)
{
    const bool reachesEnd = static_cast<std::int64_t>(window.size()) >= audioBytes;
    const std::size_t last = std::min(window.size(), kFrameSearchDistance);
    bool metHeader = false;
    for (std::size_t at = 0; at + 4 <= last; ++at) {
        if (Byte(window, at) != 0xFF || (Byte(window, at + 1) & 0xE0) != 0xE0)
            continue;
        const std::optional<MpegFrameHeader> header = ParseFrameHeader(window.substr(at, 4));
        if (!header)
            continue;
        const std::int64_t end = static_cast<std::int64_t>(at) + header->Length();
        // The first header met whose frame runs past the audio is named: what a file cut short
        // in its first frame is. A header met later may be a sync in junk.
        const bool first = !metHeader;
        metHeader = true;
        if (end > audioBytes) {
            if (first)
                cutShortAt = audio.audioStart + static_cast<std::int64_t>(at);
            continue;
        }
        // The frame and the header after it (none where the frame ends the audio) must be in the
        // window to be judged; a window that reaches the audio's end holds every frame whole.
        if (end + (end == audioBytes ? 0 : 4) > static_cast<std::int64_t>(window.size())) {
            if (!reachesEnd)
                return Search::NeedsMore;
            continue;
        }
        if (end != audioBytes) {
            const std::optional<MpegFrameHeader> next = ParseFrameHeader(window.substr(static_cast<std::size_t>(end), 4));
            if (!next || !SameStream(*header, *next))
                continue;
        }
        audio.frameOffset = audio.audioStart + static_cast<std::int64_t>(at);
        audio.frame = header;
        const std::string_view frame = window.substr(at, static_cast<std::size_t>(header->Length()));
        if (header->layer == 3) {
            ReadXing(frame, *header, audio);
            if (!audio.xing)
                ReadVbri(frame, audio);
        }
        return Search::Found;
    }
    return Search::NotFound;
}

AudioStart Read(const ByteSource& read, std::int64_t fileSize, std::int64_t audioEnd)
{
    AudioStart audio;
    audio.audioEnd = std::clamp<std::int64_t>(audioEnd, 0, fileSize);
    // The bytes read last, kAudioHeadRead of them from where they were wanted: the head, and where
    // the tags are longer, the head of what follows them. A part they hold is taken from them.
    std::int64_t bufferStart = 0;
    std::string_view buffer = read(0, kAudioHeadRead);
    const auto bytesAt = [&](std::int64_t position, std::size_t count) {
        const std::int64_t bufferEnd = bufferStart + static_cast<std::int64_t>(buffer.size());
        const bool held = position >= bufferStart && position <= bufferEnd &&
                          (position + static_cast<std::int64_t>(count) <= bufferEnd || bufferEnd >= fileSize);
        if (!held) {
            buffer = read(position, std::max(count, kAudioHeadRead));
            bufferStart = position;
        }
        return buffer.substr(static_cast<std::size_t>(position - bufferStart), count);
    };

    // The tag at the start, and a second one right after it (some writers add theirs in front of
    // the one there was). Each is checked against the file before the next is looked for.
    std::int64_t position = 0;
    for (int tag = 0; tag < 2; ++tag) {
        const std::optional<ID3v2Header> header = ParseID3v2Header(bytesAt(position, kID3v2HeaderSize));
        if (!header)
            break;
        if (!header->damage.empty() || position + header->size > fileSize) {
            audio.damage = !header->damage.empty() ? header->damage : ID3v2PastTheEnd(position + header->size, fileSize);
            audio.damageOfFirstID3v2Tag = tag == 0;
            audio.audioStart = position;
            return audio;
        }
        position += header->size;
        ++audio.id3v2Tags;
    }
    audio.audioStart = position;
    const std::int64_t audioBytes = audio.audioEnd - position;
    if (audioBytes < 4)
        return audio;

    // Where the bytes read already hold some of the audio, they are searched first, so that a file
    // with a short ID3v2 tag is answered by the head alone. A search they do not settle (a frame or
    // the header after it past them, no frame in them) is made again over the head of the audio,
    // as it would have been: the first frame a search finds lies within any longer window too.
    const std::int64_t held = bufferStart + static_cast<std::int64_t>(buffer.size()) - position;
    const std::int64_t wanted = std::min<std::int64_t>(audioBytes, static_cast<std::int64_t>(kAudioHeadRead));
    std::int64_t cutShortAt = -1;
    std::string_view window;
    Search search = Search::NotFound;
    if (position >= bufferStart && held >= 4 && held < wanted) {
        window = buffer.substr(static_cast<std::size_t>(position - bufferStart), static_cast<std::size_t>(held));
        search = FindFrame(window, audioBytes, audio, cutShortAt);
    }
    if (search != Search::Found) {
        window = bytesAt(position, static_cast<std::size_t>(wanted));
        cutShortAt = -1;
        search = FindFrame(window, audioBytes, audio, cutShortAt);
    }
    if (search == Search::NotFound && static_cast<std::int64_t>(window.size()) < audioBytes &&
        window.size() < kFrameSearchDistance)
        search = Search::NeedsMore;
    if (search == Search::NeedsMore) {
        // Once, as far as the search goes and a frame's length beyond it.
        constexpr std::int64_t kWide = static_cast<std::int64_t>(kFrameSearchDistance) + 4096;
        window = read(position, static_cast<std::size_t>(std::min(audioBytes, kWide)));
        cutShortAt = -1;
        search = FindFrame(window, audioBytes, audio, cutShortAt);
    }
    if (search != Search::Found && cutShortAt >= 0 && audio.damage.empty())
        audio.damage = "damaged MPEG audio: the frame at byte " + std::to_string(cutShortAt) +
                       " is cut short by the end of the audio";
    return audio;
}

} // namespace

int MpegFrameHeader::SamplesPerFrame() const
{
    if (layer == 1)
        return 384;
    if (layer == 2 || version == MpegVersion::Mpeg1)
        return 1152;
    return 576;
}

int MpegFrameHeader::Length() const
{
    // A slot is 4 bytes in layer I, 1 byte otherwise; the samples over 8 give the bytes a frame
    // of 1 bit/s would take (144 for 1152 samples, 72 for 576, 12 slots for layer I's 384).
    if (layer == 1)
        return (12 * bitrateKbps * 1000 / sampleRate + (padded ? 1 : 0)) * 4;
    return SamplesPerFrame() / 8 * bitrateKbps * 1000 / sampleRate + (padded ? 1 : 0);
}

std::optional<MpegFrameHeader> ParseFrameHeader(std::string_view bytes)
{
    if (bytes.size() < 4 || Byte(bytes, 0) != 0xFF || (Byte(bytes, 1) & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (Byte(bytes, 1) >> 3) & 3;
    const int layerBits = (Byte(bytes, 1) >> 1) & 3;
    const int bitrateIndex = Byte(bytes, 2) >> 4;
    const int rateIndex = (Byte(bytes, 2) >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    MpegFrameHeader header;
    header.version = versionBits == 3 ? MpegVersion::Mpeg1 : versionBits == 2 ? MpegVersion::Mpeg2 : MpegVersion::Mpeg25;
    header.layer = 4 - layerBits;
    const int table = header.version == MpegVersion::Mpeg1 ? header.layer - 1 : (header.layer == 1 ? 3 : 4);
    header.bitrateKbps = kBitrates[table][bitrateIndex];
    header.sampleRate = kSampleRates[static_cast<int>(header.version)][rateIndex];
    header.padded = (Byte(bytes, 2) & 2) != 0;
    header.crcProtected = (Byte(bytes, 1) & 1) == 0;
    header.channelMode = static_cast<ChannelMode>(Byte(bytes, 3) >> 6);
    return header;
}

BitrateMode AudioStart::Mode() const
{
    if (lame) {
        switch (lame->vbrMethod) {
        case 1: case 8: return BitrateMode::CBR;
        case 2: case 9: return BitrateMode::ABR;
        case 3: case 4: case 5: case 6: return BitrateMode::VBR;
        default: break;  // no method written: the header's name decides
        }
    }
    if (xing)
        return xing->info ? BitrateMode::CBR : BitrateMode::VBR;
    return vbri ? BitrateMode::VBR : BitrateMode::CBR;
}

std::optional<int> AudioStart::BitrateKbps() const
{
    if (!frame)
        return std::nullopt;
    const BitrateMode mode = Mode();
    if (mode == BitrateMode::CBR)
        return frame->bitrateKbps;
    if (mode == BitrateMode::ABR && lame && lame->abrKbps > 0)
        return lame->abrKbps;
    // The average: the header's bytes over its frames' samples. Xing counts the bytes of its own
    // frame, but not the frame among the frames.
    std::int64_t bytes = 0;
    std::int64_t frames = 0;
    if (xing && xing->bytes && xing->frames) {
        bytes = std::max<std::int64_t>(0, static_cast<std::int64_t>(*xing->bytes) - frame->Length());
        frames = *xing->frames;
    } else if (vbri) {
        bytes = vbri->bytes;
        frames = vbri->frames;
    }
    if (frames <= 0)
        return std::nullopt;
    const double seconds = static_cast<double>(frames) * frame->SamplesPerFrame() / frame->sampleRate;
    return static_cast<int>(std::lround(static_cast<double>(bytes) * 8 / seconds / 1000));
}

std::optional<double> AudioStart::DurationSeconds() const
{
    if (!frame)
        return std::nullopt;
    std::optional<std::int64_t> frames;
    if (xing && xing->frames)
        frames = *xing->frames;
    else if (vbri)
        frames = vbri->frames;
    if (frames) {
        std::int64_t samples = *frames * frame->SamplesPerFrame();
        if (lame)
            samples = std::max<std::int64_t>(0, samples - lame->encoderDelay - lame->encoderPadding);
        return static_cast<double>(samples) / frame->sampleRate;
    }
    if (Mode() != BitrateMode::CBR)
        return std::nullopt;
    return static_cast<double>(audioEnd - *frameOffset) * 8 / (frame->bitrateKbps * 1000.0);
}

std::string AudioStart::Encoder() const
{
    if (lame)
        return lame->encoder;
    return vbri ? "FhG" : "";
}

AudioStart ReadAudioStart(File& file, std::int64_t audioEnd)
{
    return ReadAudioStart(file, audioEnd, {});
}

AudioStart ReadAudioStart(File& file, std::int64_t audioEnd, std::string_view head)
{
    const std::int64_t size = file.SizeWhenOpened();
    std::string bytes;  // the last read's
    return Read(
        [&file, &bytes, size, head](std::int64_t position, std::size_t count) -> std::string_view {
            const auto wanted =
                static_cast<std::size_t>(std::clamp<std::int64_t>(size - position, 0, static_cast<std::int64_t>(count)));
            if (position + static_cast<std::int64_t>(wanted) <= static_cast<std::int64_t>(head.size()))
                return head.substr(static_cast<std::size_t>(position), wanted);
            bytes.resize(wanted);
            if (wanted > 0)
                file.ReadAt(position, bytes.data(), wanted);
            return bytes;
        },
        size, audioEnd);
}

AudioStart ReadAudioStart(std::string_view fileBytes, std::int64_t audioEnd)
{
    const auto size = static_cast<std::int64_t>(fileBytes.size());
    return Read(
        [fileBytes, size](std::int64_t position, std::size_t count) -> std::string_view {
            if (position >= size)
                return {};
            return fileBytes.substr(static_cast<std::size_t>(position), count);
        },
        size, audioEnd);
}

std::string MpegVersionName(MpegVersion version)
{
    return "MPEG-" + MpegVersionNumber(version);
}

std::string MpegVersionNumber(MpegVersion version)
{
    switch (version) {
    case MpegVersion::Mpeg1: return "1";
    case MpegVersion::Mpeg2: return "2";
    case MpegVersion::Mpeg25: return "2.5";
    }
    return "";
}

std::string ChannelModeName(ChannelMode mode)
{
    switch (mode) {
    case ChannelMode::Stereo: return "stereo";
    case ChannelMode::JointStereo: return "joint stereo";
    case ChannelMode::DualChannel: return "dual channel";
    case ChannelMode::Mono: return "mono";
    }
    return "";
}

std::string BitrateModeName(BitrateMode mode)
{
    switch (mode) {
    case BitrateMode::CBR: return "CBR";
    case BitrateMode::ABR: return "ABR";
    case BitrateMode::VBR: return "VBR";
    }
    return "";
}

} // namespace quillmark
