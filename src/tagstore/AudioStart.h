// SPDX-License-Identifier: MIT
#pragma once
// Where a file's audio begins and what its first MPEG audio frame says: the ID3v2 tags at the
// start are stepped over by their headers, then the first frame header that the next frame's
// header confirms, with the Xing/Info or VBRI header in that frame and LAME's extension after it.
// No library: the field's reference library (TagLib) has no Windows cross-build in Debian, the
// core is built static for 32-bit Windows from Debian's packages, and what is read here is small.
#include "platform/FileAccess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };
enum class ChannelMode { Stereo, JointStereo, DualChannel, Mono };
enum class BitrateMode { CBR, ABR, VBR };

// The four bytes of a frame header, decoded. Only headers whose every field has a meaning are
// made: free-format bit rates (index 0), index 15, the reserved version, layer and sample rate
// are not audio this reader can measure.
struct MpegFrameHeader {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 3;            // 1, 2 or 3
    int bitrateKbps = 0;
    int sampleRate = 0;       // Hz
    bool padded = false;      // one more slot in this frame
    bool crcProtected = false;
    ChannelMode channelMode = ChannelMode::Stereo;

    int SamplesPerFrame() const;
    int Length() const;       // bytes, the header included
    int Channels() const { return channelMode == ChannelMode::Mono ? 1 : 2; }
};

// The header at the start of bytes (at least 4 of them); nothing where it is none.
std::optional<MpegFrameHeader> ParseFrameHeader(std::string_view bytes);

// "Xing" (written for variable bit rates) or "Info" (LAME's name for the same header in a
// constant-bit-rate file); each count is there when its flag says so.
struct XingHeader {
    bool info = false;
    std::optional<std::uint32_t> frames;  // audio frames after this one
    std::optional<std::uint32_t> bytes;   // audio bytes, this frame included
    std::optional<std::uint32_t> quality;
};

// Fraunhofer's header, 32 bytes after the frame header.
struct VbriHeader {
    std::uint32_t bytes = 0;
    std::uint32_t frames = 0;
};

// LAME's extension right after a Xing/Info header. The CRC fields are not read.
struct LameExtension {
    std::string encoder;     // "LAME3.100", its trailing zeros and blanks cut
    int revision = 0;        // the high nibble of byte 9
    int vbrMethod = 0;       // the low nibble: 1, 8 CBR; 2, 9 ABR; 3-6 VBR
    int lowpassHz = 0;
    int abrKbps = 0;         // ABR's target, a minimum for VBR; 255 for 255 and more
    int encoderDelay = 0;    // samples before the audio
    int encoderPadding = 0;  // samples after it
};

struct AudioStart {
    std::int64_t audioStart = 0;  // the first byte after the ID3v2 tags
    std::int64_t audioEnd = 0;    // as the caller gave it
    int id3v2Tags = 0;            // how many were stepped over
    std::optional<std::int64_t> frameOffset;  // where the first frame begins
    std::optional<MpegFrameHeader> frame;
    std::optional<XingHeader> xing;
    std::optional<VbriHeader> vbri;
    std::optional<LameExtension> lame;
    // "damaged ID3v2 tag: REASON" or "damaged MPEG audio: REASON" where what stands there cannot
    // be read as it claims; empty otherwise, also where the file simply holds no audio. An ID3v2
    // tag's damage is in the words of the tag's reader (ID3v2Tag.h).
    std::string damage;
    // The damage is that of the ID3v2 tag the file begins with, which the tag's own reader tells
    // as well (FileLayout's id3v2): a listing that shows the tag need not tell it again.
    bool damageOfFirstID3v2Tag = false;

    // What the headers say: LAME's method, else "Info" CBR, "Xing" and VBRI VBR; a frame with
    // no such header is taken as CBR.
    BitrateMode Mode() const;
    // kbit/s: the frame's for CBR, LAME's target for ABR (the average where it is not given),
    // for VBR the average of the audio bytes over the frames the header counts; nothing where
    // those are not given, or no frame was found.
    std::optional<int> BitrateKbps() const;
    // Seconds: the frames the header counts (without LAME's encoder delay and padding), or for a
    // constant bit rate without a count the bytes from the first frame to the audio's end.
    std::optional<double> DurationSeconds() const;
    // LAME's encoder string, "FhG" for a VBRI header, empty where neither tells.
    std::string Encoder() const;
};

// How much is read at a time: the head, which holds a usual ID3v2 tag's header and the first frame
// with its headers, and the farthest from the audio start a first frame is looked for.
constexpr std::size_t kAudioHeadRead = 4096;
constexpr std::size_t kFrameSearchDistance = 64 * 1024;

// What the open file holds from its start; audioEnd is where the audio stops (the file's size less
// the blocks at its end, such as the ID3v1 tag). A few bounded reads through ReadAt: the head,
// the header of a second ID3v2 tag where the head does not hold it, the head of the audio where
// the tags are longer, and a wider one only where no frame was decided within that. Raises the
// reads' IoError.
AudioStart ReadAudioStart(File& file, std::int64_t audioEnd);
// The same where the file's first bytes were read already: head holds them (as many as the caller
// read), and the reads they hold are taken from it.
AudioStart ReadAudioStart(File& file, std::int64_t audioEnd, std::string_view head);

// The same over a file's bytes held whole (audioEnd at most their size): the reads and every
// decision are those of the file's form.
AudioStart ReadAudioStart(std::string_view fileBytes, std::int64_t audioEnd);

// "MPEG-1", "MPEG-2", "MPEG-2.5"; "1", "2", "2.5"; "mono", "stereo", "joint stereo", "dual channel";
// "CBR", "ABR", "VBR".
std::string MpegVersionName(MpegVersion version);
std::string MpegVersionNumber(MpegVersion version);
std::string ChannelModeName(ChannelMode mode);
std::string BitrateModeName(BitrateMode mode);

} // namespace quillmark
