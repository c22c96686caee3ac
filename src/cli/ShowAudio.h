// SPDX-License-Identifier: MIT
#pragma once
// What a file's first MPEG audio frame says, as show and detect print it: a line for people and
// JSON fields for programs. The encoder string is shown as Displayable (a crafted file's bytes).
#include "cli/TagView.h"
#include "tagstore/AudioStart.h"

#include <cstdint>
#include <string>

namespace quillmark::cli {

// "MPEG-1 Layer III, 44100 Hz, joint stereo, CBR 128 kbps, 4:05, LAME3.100": the duration where it
// is known (m:ss, h:mm:ss from an hour, to the nearest second), the encoder where one is named;
// "VBR" alone where its bit rate is not known.
std::string AudioSummary(const AudioStart& audio);
// The same, added to the end of out.
void AppendAudioSummary(std::string& out, const AudioStart& audio);

// show's line: "  Audio:   " and the summary; "  Audio:   damaged ...: REASON" where no frame was
// found because of a damaged block; nothing where the file holds no MPEG audio.
// Added to the end of out.
void AppendAudioLine(std::string& out, const AudioStart& audio);

// detect's words beside its guess: "LAME3.100, CBR 320 kbps"; "no encoder header, CBR 128 kbps"
// for a frame without Xing/Info or VBRI header; "no encoder named, ..." for a Xing/Info header
// without LAME's extension; "no MPEG audio found", or the damage that left none found.
std::string AudioInBrief(const AudioStart& audio);

// The fields "encoder", "mode", "bitrate" (kbit/s), "sampleRate", "channels", "version" ("1",
// "2", "2.5"), "layer" and "duration" (seconds, 3 decimals), each null where it is not known (all
// where there is no frame), as `"encoder": ..., ...` to go into an object.
std::string AudioJsonFields(const AudioStart& audio);

// show's "audio": the object of AudioJsonFields, or null where no frame was found.
std::string AudioAsJson(const AudioStart& audio);

} // namespace quillmark::cli
