// SPDX-License-Identifier: MIT
#include "processing/FromID3v2.h"

#include "processing/Genres.h"
#include "processing/ListPositions.h"
#include "text/EncodingGuess.h"
#include "text/TextCodec.h"

#include <algorithm>
#include <array>

namespace quillmark {

namespace {

constexpr std::size_t kTextWidth = 30;

// U+00C0 to U+017F, one entry a code point: the letters written in its place. Empty for the two
// signs among them (U+00D7 "×", U+00F7 "÷"), which are no letters and stay unwritable.
constexpr std::array<const char*, 0x180 - 0xC0> kBaseLetters = {
    // U+00C0  À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00D0  Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "ss",
    // U+00E0  à á â ã ä å æ ç è é ê ë ì í î ï
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00F0  ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100  Ā ā Ă ă Ą ą Ć ć Ĉ ĉ Ċ ċ Č č Ď ď
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    // U+0110  Đ đ Ē ē Ĕ ĕ Ė ė Ę ę Ě ě Ĝ ĝ Ğ ğ
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    // U+0120  Ġ ġ Ģ ģ Ĥ ĥ Ħ ħ Ĩ ĩ Ī ī Ĭ ĭ Į į
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    // U+0130  İ ı Ĳ ĳ Ĵ ĵ Ķ ķ ĸ Ĺ ĺ Ļ ļ Ľ ľ Ŀ
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    // U+0140  ŀ Ł ł Ń ń Ņ ņ Ň ň ŉ Ŋ ŋ Ō ō Ŏ ŏ
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    // U+0150  Ő ő Œ œ Ŕ ŕ Ŗ ŗ Ř ř Ś ś Ŝ ŝ Ş ş
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    // U+0160  Š š Ţ ţ Ť ť Ŧ ŧ Ũ ũ Ū ū Ŭ ŭ Ů ů
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    // U+0170  Ű ű Ų ų Ŵ ŵ Ŷ ŷ Ÿ Ź ź Ż ż Ž ž ſ
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};

std::string Quote(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    // ASCII letters only, whatever the C library's locale says of other bytes.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The frame's strings as one text: an ID3v2.4 list ("A", "B") reads "A/B", as ID3v2.3 writes it.
std::string TextOf(const ID3v2Frame& frame)
{
    std::string joined;
    for (const std::string& piece : frame.text) {
        if (!joined.empty() && !piece.empty())
            joined += '/';
        joined += piece;
    }
    return joined;
}

// A frame that holds some text; one present but empty gives the field nothing.
const ID3v2Frame* FindWithText(const ID3v2Tag& tag, std::string_view id)
{
    const ID3v2Frame* frame = tag.Find(id);
    return frame && !TextOf(*frame).empty() ? frame : nullptr;
}

bool IsComment(const ID3v2Frame& frame)
{
    return frame.id == "COMM" || frame.id == "COM";
}

const ID3v2Frame* ChosenComment(const ID3v2Tag& tag)
{
    for (const ID3v2Frame& frame : tag.frames)
        if (IsComment(frame) && frame.description.empty() && !TextOf(frame).empty())
            return &frame;
    for (const ID3v2Frame& frame : tag.frames)
        if (IsComment(frame) && frame.description.rfind("iTun", 0) != 0 && !TextOf(frame).empty())
            return &frame;
    return nullptr;
}

// The bytes of a Latin-1 frame's text (every code point below U+0100), or nothing for any other.
std::optional<std::string> Latin1Bytes(std::string_view utf8)
{
    std::string bytes;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> codePoint = DecodeUtf8At(utf8, pos);
        if (!codePoint || *codePoint > 0xFF)
            return std::nullopt;
        bytes += static_cast<char>(*codePoint);
    }
    return bytes;
}

// The tag with its Latin-1 texts read as Windows-1251 where they read clearly so, pooled (a
// title alone is too short to tell); recoded gets the ids of the frames read so.
ID3v2Tag WithLatin1ReadAsCp1251(const ID3v2Tag& tag, std::vector<std::string>& recoded)
{
    std::vector<std::string> texts;
    std::vector<std::size_t> frames;
    for (std::size_t i = 0; i < tag.frames.size(); ++i) {
        const ID3v2Frame& frame = tag.frames[i];
        const std::string id(FrameIdOfVersion23(frame.id).empty() ? std::string_view(frame.id)
                                                                   : FrameIdOfVersion23(frame.id));
        if (frame.encoding != 0 || (id != "TIT2" && id != "TPE1" && id != "TPE2" && id != "TALB" && id != "COMM"))
            continue;
        const std::optional<std::string> bytes = Latin1Bytes(TextOf(frame));
        if (!bytes || std::all_of(bytes->begin(), bytes->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            continue;
        texts.push_back(*bytes);
        frames.push_back(i);
    }
    if (texts.empty())
        return tag;
    const EncodingGuess guess = GuessEncoding(texts);
    if (!guess.clear || guess.readings.front().encoding != TextEncoding::Windows1251)
        return tag;
    ID3v2Tag read = tag;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        ID3v2Frame& frame = read.frames[frames[k]];
        frame.text = {Cp1251ToUtf8(texts[k])};
        recoded.push_back(frame.id);
    }
    return read;
}

class Mapping {
public:
    Mapping(const FromV2Options& options, FieldsFromV2& fields) : options_(options), fields_(fields) {}

    std::optional<TextFromV2> Text(const char* field, const ID3v2Frame* frame, std::size_t width)
    {
        if (!frame)
            return std::nullopt;
        const std::string utf8 = TextOf(*frame);
        const Cp1251Writing written = WriteAsCp1251(utf8, options_.replaceUnwritable);
        if (!written.unwritable.empty()) {
            if (!options_.replaceUnwritable) {
                if (fields_.failure.empty())
                    fields_.failure = std::string(field) + ": " + Quote(written.unwritable) +
                                      " cannot be written in Windows-1251";
                return std::nullopt;
            }
            fields_.notes.push_back(std::string(field) + ": characters Windows-1251 lacks written as " +
                                    Quote(Cp1251ToUtf8(*options_.replaceUnwritable)));
        }
        TextFromV2 text;
        text.from = frame->id;
        text.cp1251 = ShortenToField(written.cp1251, width);
        if (text.cp1251.size() != written.cp1251.size()) {
            text.shortened = true;
            text.whole = written.cp1251;
            fields_.notes.push_back(std::string(field) + " shortened: " + Quote(Cp1251ToUtf8(text.whole)) +
                                    " to " + Quote(Cp1251ToUtf8(text.cp1251)));
        }
        return text;
    }

private:
    const FromV2Options& options_;
    FieldsFromV2& fields_;
};

} // namespace

const char* BaseLettersOf(char32_t codePoint)
{
    if (codePoint < 0xC0 || codePoint >= 0x180)
        return nullptr;
    const char* letters = kBaseLetters[codePoint - 0xC0];
    return *letters ? letters : nullptr;
}

Cp1251Writing WriteAsCp1251(std::string_view utf8, const std::optional<std::string>& replacement)
{
    Cp1251Writing result;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const std::optional<char32_t> codePoint = DecodeUtf8At(utf8, pos);
        if (codePoint) {
            if (const auto byte = UnicodeToCp1251(*codePoint)) {
                result.cp1251 += static_cast<char>(*byte);
                continue;
            }
            if (const char* base = BaseLettersOf(*codePoint)) {
                result.cp1251 += base;
                continue;
            }
        }
        if (result.unwritable.empty())
            result.unwritable = std::string(utf8.substr(start, pos - start));
        if (replacement)
            result.cp1251 += *replacement;
    }
    return result;
}

std::string ShortenToField(std::string_view cp1251, std::size_t width)
{
    if (cp1251.size() <= width)
        return std::string(cp1251);
    std::size_t cut = width;
    while (cut > 0 && cp1251[cut] != ' ')
        --cut;
    if (cut == 0)
        return std::string(cp1251.substr(0, width));
    while (cut > 0 && cp1251[cut - 1] == ' ')
        --cut;
    return std::string(cp1251.substr(0, cut));
}

std::optional<int> YearOfDate(std::string_view text)
{
    if (text.size() < 4 || !AllDigits(text.substr(0, 4)))
        return std::nullopt;
    return std::stoi(std::string(text.substr(0, 4)));
}

std::optional<int> TrackOfText(std::string_view text)
{
    const std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        if (!AllDigits(text.substr(slash + 1)))
            return std::nullopt;
        text = text.substr(0, slash);
    }
    if (!AllDigits(text) || text.size() > 9)
        return std::nullopt;
    return std::stoi(std::string(text));
}

std::optional<int> GenreOfContentType(std::string_view text)
{
    std::string_view number = text;
    if (text.size() > 2 && text.front() == '(') {
        const std::size_t close = text.find(')');
        if (close != std::string_view::npos)
            number = text.substr(1, close - 1);
    }
    if (AllDigits(number)) {
        if (number.size() > 3)
            return std::nullopt;
        const int genre = std::stoi(std::string(number));
        return genre < kGenreCount ? std::optional<int>(genre) : std::nullopt;
    }
    const std::string lower = AsciiLower(text);
    for (int genre = 0; genre < kGenreCount; ++genre)
        if (AsciiLower(GenreNames()[genre]) == lower)
            return genre;
    return std::nullopt;
}

FieldsFromV2 FieldsFromID3v2(const ID3v2Tag& original, const FromV2Options& options)
{
    FieldsFromV2 fields;
    Mapping mapping(options, fields);
    std::vector<std::string> recodedFrames;
    const ID3v2Tag read = WithLatin1ReadAsCp1251(original, recodedFrames);
    const ID3v2Tag& tag = read;

    fields.title = mapping.Text("title", FindWithText(tag, "TIT2"), kTextWidth);
    const ID3v2Frame* artist = FindWithText(tag, "TPE1");
    fields.artist = mapping.Text("artist", artist ? artist : FindWithText(tag, "TPE2"), kTextWidth);
    fields.album = mapping.Text("album", FindWithText(tag, "TALB"), kTextWidth);
    fields.comment = mapping.Text("comment", ChosenComment(tag), static_cast<std::size_t>(options.commentWidth));
    const auto sayRecoded = [&](const char* field, const std::optional<TextFromV2>& text) {
        if (text && std::find(recodedFrames.begin(), recodedFrames.end(), text->from) != recodedFrames.end())
            fields.notes.push_back(std::string(field) + ": Latin-1 frame read as Windows-1251");
    };
    sayRecoded("title", fields.title);
    sayRecoded("artist", fields.artist);
    sayRecoded("album", fields.album);
    sayRecoded("comment", fields.comment);

    for (const char* id : {"TDRC", "TYER", "TORY", "TDOR"}) {
        const ID3v2Frame* frame = FindWithText(tag, id);
        const std::optional<int> year = frame ? YearOfDate(TextOf(*frame)) : std::nullopt;
        if (!year)
            continue;
        const std::string digits = TextOf(*frame).substr(0, 4);
        // The same years the command line's --year takes.
        if (digits[0] == '0' || PositionOfYear(*year) <= 0)
            fields.notes.push_back("year " + Quote(digits) + " (" + frame->id + ") cannot be written: left empty");
        else
            fields.year = TextFromV2{digits, frame->id, false, {}};
        break;
    }

    if (const ID3v2Frame* frame = FindWithText(tag, "TRCK")) {
        const std::string text = TextOf(*frame);
        const std::optional<int> track = TrackOfText(text);
        if (track && *track >= 1 && *track <= kLastListedTrack)
            fields.track = NumberFromV2{*track, frame->id};
        else
            fields.notes.push_back("track " + Quote(text) + " is not a track number from 1 to 255: left out");
    }

    if (const ID3v2Frame* frame = tag.Find("TCON"); frame && !frame->text.empty() && !frame->text.front().empty()) {
        const std::string& text = frame->text.front();
        if (const std::optional<int> genre = GenreOfContentType(text)) {
            fields.genre = NumberFromV2{*genre, frame->id};
        } else {
            fields.genre = NumberFromV2{255, frame->id};
            fields.notes.push_back("genre " + Quote(text) + " is not an ID3v1 genre: 255");
        }
    }
    return fields;
}

} // namespace quillmark
