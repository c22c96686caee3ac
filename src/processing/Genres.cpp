// SPDX-License-Identifier: MIT
#include "processing/Genres.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quillmark {

const std::array<const char*, kGenreCount>& GenreNames()
{
    static constexpr std::array<const char*, kGenreCount> names = {
        "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
        "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
        "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
        "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
        "Sound Clip", "Gospel", "Noise", "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative",
        "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
        "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
        "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native US", "Cabaret", "New Wave", "Psychadelic",
        "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro",
        "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion",
        "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
        "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening",
        "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",
        "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore",
        "Ballad", "Power Ballad", "Rhytmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella",
        "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
        "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta", "Heavy Metal", "Black Metal",
        "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Thrash Metal",
        "Anime", "JPop", "SynthPop",
    };
    return names;
}

std::string GenreListEntry(int genre)
{
    if (genre == 42)
        return "42-  Soul";
    if (genre == 99)
        return "99 - Acoustic ";
    char number[8];
    std::snprintf(number, sizeof number, "%02d", genre);
    return std::string(number) + " - " + GenreNames().at(static_cast<std::size_t>(genre));
}

std::string GenreName(int genre)
{
    if (genre >= 0 && genre < kGenreCount)
        return GenreNames()[static_cast<std::size_t>(genre)];
    return genre == 255 ? "none" : "unknown";
}

std::string GenreLabel(int genre)
{
    return std::to_string(genre) + " (" + GenreName(genre) + ")";
}

namespace {

// A name as the comparison sees it: ASCII letters in small, '-' and blanks gone.
std::string Folded(std::string_view name)
{
    std::string folded;
    for (const char c : name) {
        if (c == '-' || c == ' ')
            continue;
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

// Levenshtein distance where a swap of two neighbouring characters is one edit ("rcok", "rock").
std::size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

std::optional<int> NearestGenre(std::string_view typed)
{
    const std::string folded = Folded(typed);
    // Two edits at most, and one per three letters: "Pip" may mean "Pop", "Ab" means nothing.
    const std::size_t allowed = std::min<std::size_t>(2, folded.size() / 3);
    std::optional<int> nearest;
    std::size_t best = allowed + 1;
    for (int genre = 0; genre < kGenreCount; ++genre) {
        const std::size_t distance = EditDistance(folded, Folded(GenreNames()[static_cast<std::size_t>(genre)]));
        if (distance < best) {
            best = distance;
            nearest = genre;
        }
    }
    return nearest;
}

} // namespace quillmark
