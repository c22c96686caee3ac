// SPDX-License-Identifier: MIT
#include "cli/ShowAudio.h"

#include "cli/Printable.h"

#include <cmath>
#include <cstdio>

namespace quillmark::cli {
namespace {

const char* LayerName(int layer)
{
    return layer == 1 ? "I" : layer == 2 ? "II" : "III";
}

void AppendTwoDigits(std::string& out, long long value)
{
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// m:ss, or h:mm:ss from an hour (a duration is never negative).
std::string Duration(double seconds)
{
    const long long whole = std::llround(seconds);
    std::string text;
    if (whole >= 3600) {
        text = std::to_string(whole / 3600);
        text += ':';
        AppendTwoDigits(text, whole / 60 % 60);
    } else {
        text = std::to_string(whole / 60);
    }
    text += ':';
    AppendTwoDigits(text, whole % 60);
    return text;
}

// "CBR 128 kbps", "VBR 190 kbps", or "VBR" where the bit rate is not known.
std::string Rate(const AudioStart& audio)
{
    const std::string mode = BitrateModeName(audio.Mode());
    const std::optional<int> kbps = audio.BitrateKbps();
    return kbps ? mode + " " + std::to_string(*kbps) + " kbps" : mode;
}

std::string Number(const std::optional<int>& value)
{
    return value ? std::to_string(*value) : "null";
}

} // namespace

std::string AudioSummary(const AudioStart& audio)
{
    std::string text;
    AppendAudioSummary(text, audio);
    return text;
}

void AppendAudioSummary(std::string& text, const AudioStart& audio)
{
    if (!audio.frame)
        return;
    const MpegFrameHeader& frame = *audio.frame;
    text += MpegVersionName(frame.version);
    text += " Layer ";
    text += LayerName(frame.layer);
    text += ", ";
    text += std::to_string(frame.sampleRate);
    text += " Hz, ";
    text += ChannelModeName(frame.channelMode);
    text += ", ";
    text += Rate(audio);
    if (const std::optional<double> seconds = audio.DurationSeconds()) {
        text += ", ";
        text += Duration(*seconds);
    }
    const std::string encoder = audio.Encoder();
    if (!encoder.empty()) {
        text += ", ";
        AppendDisplayable(text, encoder);
    }
}

void AppendAudioLine(std::string& out, const AudioStart& audio)
{
    // In the column of show's other values ("  Title:   ").
    if (audio.frame) {
        out += "  Audio:   ";
        AppendAudioSummary(out, audio);
        out += '\n';
    } else if (!audio.damage.empty() && !audio.damageOfFirstID3v2Tag) {
        // The first tag's damage stands on the ID3v2 line already.
        out += "  Audio:   ";
        out += audio.damage;
        out += '\n';
    }
}

std::string AudioInBrief(const AudioStart& audio)
{
    if (!audio.frame)
        return audio.damage.empty() ? "no MPEG audio found" : audio.damage;
    std::string encoder = Displayable(audio.Encoder());
    if (encoder.empty())
        encoder = audio.xing ? "no encoder named" : "no encoder header";
    return encoder + ", " + Rate(audio);
}

std::string AudioJsonFields(const AudioStart& audio)
{
    if (!audio.frame)
        return "\"encoder\": null, \"mode\": null, \"bitrate\": null, \"sampleRate\": null, \"channels\": null, "
               "\"version\": null, \"layer\": null, \"duration\": null";
    const MpegFrameHeader& frame = *audio.frame;
    const std::string encoder = audio.Encoder();
    std::string json = "\"encoder\": " + (encoder.empty() ? std::string("null") : JsonString(encoder));
    json += ", \"mode\": \"" + BitrateModeName(audio.Mode()) + "\"";
    json += ", \"bitrate\": " + Number(audio.BitrateKbps());
    json += ", \"sampleRate\": " + std::to_string(frame.sampleRate);
    json += ", \"channels\": " + std::to_string(frame.Channels());
    json += ", \"version\": \"" + MpegVersionNumber(frame.version) + "\"";
    json += ", \"layer\": " + std::to_string(frame.layer);
    json += ", \"duration\": ";
    if (const std::optional<double> seconds = audio.DurationSeconds()) {
        char text[48];
        std::snprintf(text, sizeof text, "%.3f", *seconds);
        json += text;
    } else {
        json += "null";
    }
    return json;
}

std::string AudioAsJson(const AudioStart& audio)
{
    return audio.frame ? "{" + AudioJsonFields(audio) + "}" : "null";
}

} // namespace quillmark::cli
