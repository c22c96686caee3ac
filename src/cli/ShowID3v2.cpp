// SPDX-License-Identifier: MIT
#include "cli/ShowID3v2.h"

#include "cli/Printable.h"

namespace quillmark::cli {
namespace {

// "  Label:   value" in show's column; no blank at the end of the line.
std::string Line(const std::string& label, const std::string& value)
{
    std::string line = label + ":";
    line.append(line.size() < 11 ? 11 - line.size() : 1, ' ');
    line += value;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + "\n";
}

bool IsComment(const ID3v2Frame& frame) { return frame.id == "COMM" || frame.id == "COM"; }

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i)
        joined += (i == 0 ? "" : " / ") + texts[i];
    return joined;
}

std::string FrameText(const ID3v2Frame& frame)
{
    std::string text;
    if (IsComment(frame))
        text += "[" + frame.language + "] ";
    if (!frame.description.empty())
        text += frame.description + ": ";
    return text + Joined(frame.text);
}

std::string Plural(int count, const char* one) { return std::to_string(count) + " " + one + (count == 1 ? "" : "s"); }

} // namespace

std::string ID3v2AsText(const std::optional<ID3v2Tag>& tag)
{
    if (!tag)
        return {};
    std::string summary = tag->Version() + ", " + std::to_string(tag->size) + " bytes";
    if (tag->Pictures() > 0)
        summary += ", " + Plural(tag->Pictures(), "picture");
    if (!tag->damage.empty())
        summary += "; " + tag->damage;
    std::string text = Line("  ID3v2", Displayable(summary));
    for (const ID3v2Frame& frame : tag->frames)
        text += Line("    " + frame.id, Displayable(FrameText(frame)));  // ids are letters and digits
    for (const ID3v2OtherFrame& frame : tag->otherFrames)
        if (!frame.why.empty())
            text += Line("    " + frame.id, "(" + frame.why + ", " + std::to_string(frame.size) + " bytes, not read)");
    return text;
}

std::string ID3v2AsJson(const std::optional<ID3v2Tag>& tag)
{
    if (!tag)
        return "null";
    std::string json = "{\"version\": " + JsonString(tag->Version()) + ", \"size\": " + std::to_string(tag->size) +
                       ", \"frames\": [";
    for (std::size_t i = 0; i < tag->frames.size(); ++i) {
        const ID3v2Frame& frame = tag->frames[i];
        json += (i == 0 ? "{\"id\": " : ", {\"id\": ") + JsonString(frame.id);
        if (IsComment(frame))
            json += ", \"language\": " + JsonString(frame.language);
        if (IsComment(frame) || frame.id == "TXXX" || frame.id == "TXX")
            json += ", \"description\": " + JsonString(frame.description);
        json += ", \"text\": [";
        for (std::size_t t = 0; t < frame.text.size(); ++t)
            json += (t == 0 ? "" : ", ") + JsonString(frame.text[t]);
        json += "]}";
    }
    json += "], \"pictures\": " + std::to_string(tag->Pictures()) + ", \"skipped\": [";
    bool first = true;
    for (const ID3v2OtherFrame& frame : tag->otherFrames) {
        if (frame.why.empty())
            continue;
        json += (first ? "{\"id\": " : ", {\"id\": ") + JsonString(frame.id) + ", \"size\": " + std::to_string(frame.size) +
                ", \"reason\": " + JsonString(frame.why) + "}";
        first = false;
    }
    return json + "], \"damage\": " + (tag->damage.empty() ? std::string("null") : JsonString(tag->damage)) + "}";
}

} // namespace quillmark::cli
