// SPDX-License-Identifier: MIT
#include "processing/Recode.h"

#include "text/TextCodec.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace quillmark {
namespace {

constexpr const char* kPlainAscii = "its text is plain ASCII, the same in every encoding: nothing to do";

struct FieldPlace {
    std::size_t offset, width;
};

std::array<FieldPlace, 4> FieldPlaces(const TagRecord& tag)
{
    return {{{TagRecord::kTitle, TagRecord::kTextWidth},
             {TagRecord::kArtist, TagRecord::kTextWidth},
             {TagRecord::kAlbum, TagRecord::kTextWidth},
             {TagRecord::kComment, TagRecord::CommentWidth(tag.IsV11())}}};
}

// The ID3v2 text of each field, in UTF-8; empty where the tag has none.
std::array<std::string, 4> ID3v2Texts(const ID3v2Tag& tag)
{
    std::array<std::string, 4> texts;
    const std::array<const char*, 4> ids{"TIT2", "TPE1", "TALB", "COMM"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const ID3v2Frame* frame = tag.Find(ids[i]);
        if (frame != nullptr && !frame->text.empty())
            texts[i] = frame->text.front();
    }
    return texts;
}

// The reading's texts are what the ID3v2 tag says: each field it gives begins the ID3v2 text
// (the ID3v1 field may have been cut short), and at least one field is compared.
bool AgreesWithID3v2(const EncodingReading& reading, const std::array<std::string, 4>& v2)
{
    bool compared = false;
    for (std::size_t i = 0; i < v2.size() && i < reading.utf8.size(); ++i) {
        const std::string& own = reading.utf8[i];
        if (own.empty() || v2[i].empty())
            continue;
        if (!v2[i].starts_with(own))
            return false;
        compared = true;
    }
    return compared;
}

// For "?" damage: the ID3v2 text in Windows-1251, where its letters stand at the places of the
// stored bytes and every stored byte but "?" is its own; nothing where a field does not fit.
std::optional<std::array<std::string, 4>> LettersFromID3v2(const std::array<std::string, 4>& stored,
                                                           const std::array<std::string, 4>& v2)
{
    std::array<std::string, 4> texts;
    bool filled = false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        texts[i] = stored[i];
        if (stored[i].find('?') == std::string::npos)
            continue;
        if (v2[i].empty())
            return std::nullopt;
        const std::string letters = Utf8ToCp1251(v2[i]);
        if (letters.size() < stored[i].size())
            return std::nullopt;
        for (std::size_t at = 0; at < stored[i].size(); ++at) {
            if (stored[i][at] != '?' && stored[i][at] != letters[at])
                return std::nullopt;
        }
        texts[i] = letters.substr(0, stored[i].size());
        filled = true;
    }
    if (!filled)
        return std::nullopt;
    return texts;
}

// A reading as a reason tells it: its name, its score, and its first text that is not empty (in
// UTF-8, as every reason is).
std::string ReadingText(const EncodingReading& reading)
{
    std::string sample;
    for (const std::string& text : reading.utf8) {
        if (!text.empty()) {
            sample = text;
            break;
        }
    }
    return std::string(TextEncodingName(reading.encoding)) + " (" + RecodeScoreText(reading.score) + ") \"" + sample + "\"";
}

RecodeDecision Rewritten(const EncodingReading& reading, bool byID3v2)
{
    RecodeDecision decision;
    decision.kind = RecodeDecision::Rewrite;
    decision.encoding = reading.encoding;
    decision.score = reading.score;
    decision.byID3v2 = byID3v2;
    for (std::size_t i = 0; i < decision.texts.size() && i < reading.windows1251.size(); ++i) {
        decision.texts[i] = reading.windows1251[i];
        decision.utf8[i] = Cp1251ToUtf8(reading.windows1251[i]);
    }
    return decision;
}

RecodeDecision NothingToDo(const EncodingReading& reading, bool ascii)
{
    RecodeDecision decision;
    decision.kind = RecodeDecision::Nothing;
    decision.encoding = reading.encoding;
    decision.score = reading.score;
    decision.why = ascii ? kPlainAscii
                   : reading.encoding == TextEncoding::Western
                       ? "its text is Western (Windows-1252) text: nothing to do"
                       : "its text is Windows-1251 already: nothing to do";
    return decision;
}

RecodeDecision Undecided(std::string why)
{
    RecodeDecision decision;
    decision.why = std::move(why);
    return decision;
}

constexpr const char* kLettersGone = "its letters were written as \"?\" and are gone: not reversible";

} // namespace

RecodeDecision DecideRecode(const TagRecord& tag, const ID3v2Tag* id3v2, const RecodeOptions& options)
{
    const std::array<FieldPlace, 4> places = FieldPlaces(tag);
    // The fields as they stand in the record, up to their first zero byte: most tags need no copy.
    std::vector<GuessField> fields;
    fields.reserve(places.size());
    for (const FieldPlace& place : places) {
        const auto* begin = reinterpret_cast<const char*>(tag.bytes.data() + place.offset);
        fields.push_back({std::string_view(begin, ::strnlen(begin, place.width)), place.width});
    }
    // Every encoding reads ASCII alike; the guess still weighs it, since the low bytes of Unicode
    // are ASCII too.
    bool ascii = true;
    for (const GuessField& field : fields) {
        for (const char c : field.bytes)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    // Without an ID3v2 tag to compare or a reading named, only the best two readings' texts are
    // read (the reason of a tie names both), or the best alone where no reason is told; and where
    // only a rewrite is asked of, a tag whose Windows-1251 reading no other beats is right as it
    // is, without the whole guess.
    const GuessTexts texts = options.from || id3v2 != nullptr ? GuessTexts::All
                             : options.rewriteOnly             ? GuessTexts::Best
                                                               : GuessTexts::BestTwo;
    std::optional<EncodingGuess> screened;
    if (texts == GuessTexts::Best) {
        screened = GuessWhereItMayReadBetter(fields, options.minConfidence);
        if (!screened) {
            RecodeDecision decision;
            decision.kind = RecodeDecision::Nothing;
            return decision;
        }
    }
    const EncodingGuess guess = screened ? std::move(*screened) : GuessEncoding(fields, options.minConfidence, texts);
    const std::optional<std::array<std::string, 4>> v2 =
        id3v2 != nullptr ? std::optional(ID3v2Texts(*id3v2)) : std::nullopt;

    if (options.from) {
        for (const EncodingReading& reading : guess.readings) {
            if (reading.encoding != *options.from)
                continue;
            if (!reading.changes) {
                RecodeDecision decision = NothingToDo(reading, ascii);
                decision.why = "its text reads the same in " + std::string(TextEncodingName(reading.encoding)) +
                               ": nothing to do";
                return decision;
            }
            return Rewritten(reading, false);
        }
        // Equal texts are read once: a reading the same as the bytes is the Windows-1251 one.
        if (ascii && !guess.readings.front().changes)
            return NothingToDo(guess.readings.front(), ascii);
        return Undecided("its text cannot be read as " + std::string(TextEncodingName(*options.from)));
    }

    // The ID3v2 tag's text, where one reading gives it, settles the question.
    if (v2) {
        for (const EncodingReading& reading : guess.readings) {
            if (!reading.reversible || !AgreesWithID3v2(reading, *v2))
                continue;
            if (!reading.changes)
                return NothingToDo(reading, ascii);
            return Rewritten(reading, true);
        }
    }
    const EncodingReading& best = guess.readings.front();
    if (best.encoding == TextEncoding::QuestionMarks) {
        if (v2) {
            std::array<std::string, 4> stored;
            for (std::size_t i = 0; i < stored.size(); ++i)
                stored[i] = std::string(fields[i].bytes);
            if (const auto letters = LettersFromID3v2(stored, *v2)) {
                EncodingReading filled = best;
                filled.windows1251.assign(letters->begin(), letters->end());
                return Rewritten(filled, true);
            }
        }
        return Undecided(kLettersGone);
    }
    if (!guess.clear) {
        std::string why = "no encoding is clearly ahead: " + ReadingText(best);
        if (guess.readings.size() > 1)
            why += " against " + ReadingText(guess.readings[1]);
        return Undecided(why);
    }
    if (!best.changes || best.encoding == TextEncoding::Windows1251 || best.encoding == TextEncoding::Western)
        return NothingToDo(best, ascii);
    return Rewritten(best, false);
}

TagRecord RecodedRecord(const TagRecord& tag, const RecodeDecision& decision)
{
    TagRecord record = tag;
    const std::array<FieldPlace, 4> places = FieldPlaces(tag);
    for (std::size_t i = 0; i < places.size(); ++i) {
        // A field left as it was keeps its bytes after the text, too.
        if (decision.texts[i] == tag.Text(places[i].offset, places[i].width))
            continue;
        record.SetText(places[i].offset, places[i].width, decision.texts[i]);
    }
    return record;
}

std::string RecodeScoreText(double score)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", score);
    return text;
}

std::string RecodeSample(const RecodeDecision& decision)
{
    for (const std::string& text : decision.utf8) {
        if (!text.empty())
            return text;
    }
    return "";
}

std::optional<TextEncoding> RecodeEncodingNamed(const std::string& name)
{
    if (name == "koi8-r")
        return TextEncoding::Koi8R;
    if (name == "cp866")
        return TextEncoding::Cp866;
    if (name == "utf-8")
        return TextEncoding::Utf8;
    if (name == "low-bytes")
        return TextEncoding::LowByte;
    return std::nullopt;
}

} // namespace quillmark
