// SPDX-License-Identifier: MIT
#include "cli/ShowID3v2.h"

#include "cli/Printable.h"
#include "cli/ShowLine.h"

namespace quillmark::cli {
namespace {

bool IsComment(const ID3v2Frame& frame) { return frame.id == "COMM" || frame.id == "COM"; }

// A frame's value: "[rus] Description: text / text", as Displayable.
void AppendFrameText(std::string& out, const ID3v2Frame& frame)
{
    // Each part is valid UTF-8 (the reader made it so), so that showing them one by one shows
    // what their joined text would.
    if (IsComment(frame)) {
        out += '[';
        AppendDisplayable(out, frame.language);
        out += "] ";
    }
    if (!frame.description.empty()) {
        AppendDisplayable(out, frame.description);
        out += ": ";
    }
    for (std::size_t i = 0; i < frame.text.size(); ++i) {
        if (i > 0)
            out += " / ";
        AppendDisplayable(out, frame.text[i]);
    }
}

std::string Plural(int count, const char* one) { return std::to_string(count) + " " + one + (count == 1 ? "" : "s"); }

} // namespace

void AppendID3v2Text(std::string& out, const std::optional<ID3v2Tag>& tag)
{
    if (!tag)
        return;
    StartLine(out, "  ID3v2");
    out += tag->Version();
    out += ", ";
    out += std::to_string(tag->size);
    out += " bytes";
    if (tag->Pictures() > 0) {
        out += ", ";
        out += Plural(tag->Pictures(), "picture");
    }
    if (!tag->damage.empty()) {
        out += "; ";
        AppendDisplayable(out, tag->damage);  // as every reason from the reader, made safe to print
    }
    EndLine(out);
    std::string label;
    for (const ID3v2Frame& frame : tag->frames) {
        label.assign("    ").append(frame.id);  // ids are letters and digits
        StartLine(out, label);
        AppendFrameText(out, frame);
        EndLine(out);
    }
    for (const ID3v2OtherFrame& frame : tag->otherFrames) {
        if (frame.why.empty())
            continue;
        label.assign("    ").append(frame.id);
        StartLine(out, label);
        out += '(';
        out += frame.why;
        out += ", ";
        out += std::to_string(frame.size);
        out += " bytes, not read)";
        EndLine(out);
    }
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
