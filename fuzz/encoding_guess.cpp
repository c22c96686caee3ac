// SPDX-License-Identifier: MIT
// The encoding guess on arbitrary fields (the input cut at its zero bytes, at most 30 bytes a
// field, the second of each pair a comment of 28). There is always a reading, Windows-1251 among
// them; scores lie in 0..1, fall from the first and sum to 1; each reading has a text per field,
// valid UTF-8; the readings that leave a tag alone give back its bytes, the others say whether
// they change them; low bytes give one byte a byte, UTF-8 never more bytes than it read; with no
// margin a guess is always clear; and the same fields always give the same guess.
#include "text/EncodingGuess.h"
#include "text/TextCodec.h"

#include "FuzzSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

bool SameGuess(const EncodingGuess& a, const EncodingGuess& b)
{
    if (a.clear != b.clear || a.readings.size() != b.readings.size())
        return false;
    for (std::size_t i = 0; i < a.readings.size(); ++i) {
        if (a.readings[i].encoding != b.readings[i].encoding || a.readings[i].score != b.readings[i].score ||
            a.readings[i].windows1251 != b.readings[i].windows1251)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<GuessField> fields;
    std::size_t start = 0;
    while (start <= input.size() && fields.size() < 4) {
        const std::size_t zero = input.find('\0', start);
        const std::size_t end = zero == std::string_view::npos ? input.size() : zero;
        const std::size_t room = fields.size() % 2 == 1 ? 28 : 30;
        fields.push_back(GuessField{input.substr(start, std::min(end - start, room)), room});
        start = end + 1;
    }

    const EncodingGuess guess = GuessEncoding(fields, 0.0);
    Require(!guess.readings.empty(), "there is always a reading");
    Require(guess.clear, "with no margin the best reading is always clear");
    double sum = 0;
    bool windows1251 = false;
    for (std::size_t i = 0; i < guess.readings.size(); ++i) {
        const EncodingReading& reading = guess.readings[i];
        Require(reading.score >= 0 && reading.score <= 1, "a score lies in 0..1");
        Require(i == 0 || reading.score <= guess.readings[i - 1].score, "scores fall from the first");
        sum += reading.score;
        windows1251 = windows1251 || reading.encoding == TextEncoding::Windows1251;
        Require(reading.windows1251.size() == fields.size() && reading.utf8.size() == fields.size(), "a text per field");
        bool changes = false;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            Require(IsValidUtf8(reading.utf8[f]), "a reading's text is valid UTF-8");
            const std::string& bytes = reading.windows1251[f];
            changes = changes || bytes != fields[f].bytes;
            switch (reading.encoding) {
            case TextEncoding::Windows1251:
            case TextEncoding::Western:
            case TextEncoding::QuestionMarks:
                Require(bytes == fields[f].bytes, "a reading that leaves the tag alone gives back its bytes");
                break;
            case TextEncoding::LowByte:
                Require(bytes.size() == fields[f].bytes.size(), "low bytes give one byte a byte");
                break;
            case TextEncoding::Utf8:
                Require(bytes.size() <= fields[f].bytes.size(), "UTF-8 gives no more bytes than it read");
                break;
            case TextEncoding::Koi8R:
            case TextEncoding::Cp866:
                Require(bytes.size() == fields[f].bytes.size(), "a code page gives one byte a byte");
                break;
            }
        }
        Require(reading.changes == changes, "a reading says whether it changes the bytes");
        Require(reading.reversible == (reading.encoding != TextEncoding::QuestionMarks), "only question marks cannot be reversed");
    }
    Require(std::fabs(sum - 1) < 1e-9, "the scores sum to 1");
    Require(windows1251, "the tag's own encoding is always a reading");
    Require(SameGuess(guess, GuessEncoding(fields, 0.0)), "the same fields give the same guess");
    return 0;
}
