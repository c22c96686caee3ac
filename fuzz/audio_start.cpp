// SPDX-License-Identifier: MIT
// The audio start reader on arbitrary bytes and an arbitrary end of the audio: it never reads
// outside the bytes (ASan), and what it answers holds: the audio starts within the file, a first
// frame lies whole between the audio's start and end within the search distance, the header it
// names is the one at that offset, and the bit rate and duration it derives are finite and not
// negative.
#include "tagstore/AudioStart.h"

#include "FuzzSupport.h"

#include <cmath>
#include <cstring>

using namespace quillmark;
using namespace quillmark::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first two bytes say how many bytes at the end are not audio (an ID3v1 tag and more).
    if (size < 2)
        return 0;
    const std::size_t trailing = static_cast<std::size_t>(data[0]) << 8 | data[1];
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const auto fileSize = static_cast<std::int64_t>(bytes.size());
    const std::int64_t audioEnd = fileSize - static_cast<std::int64_t>(trailing);
    const AudioStart audio = ReadAudioStart(bytes, audioEnd);

    Require(audio.audioStart >= 0 && audio.audioStart <= fileSize, "the audio starts within the file");
    Require(audio.frame.has_value() == audio.frameOffset.has_value(), "a frame has an offset");
    if (audio.frame) {
        const std::int64_t offset = *audio.frameOffset;
        Require(offset >= audio.audioStart, "the frame is after the ID3v2 tags");
        Require(offset - audio.audioStart < static_cast<std::int64_t>(kFrameSearchDistance), "within the search");
        Require(offset + audio.frame->Length() <= audio.audioEnd, "the frame ends within the audio");
        const std::optional<MpegFrameHeader> again = ParseFrameHeader(std::string_view(bytes).substr(
            static_cast<std::size_t>(offset), 4));
        Require(again && again->bitrateKbps == audio.frame->bitrateKbps &&
                    again->sampleRate == audio.frame->sampleRate && again->layer == audio.frame->layer,
                "the header is the one at the frame's offset");
        Require(audio.frame->Length() > 4, "a frame is longer than its header");
        if (const auto kbps = audio.BitrateKbps())
            Require(*kbps >= 0, "a bit rate is not negative");
        if (const auto seconds = audio.DurationSeconds())
            Require(std::isfinite(*seconds) && *seconds >= 0, "a duration is finite and not negative");
        Require(!audio.Encoder().empty() || !audio.lame, "LAME's extension names its encoder");
    } else {
        Require(!audio.xing && !audio.vbri && !audio.lame, "no encoder header without a frame");
    }
    return 0;
}
