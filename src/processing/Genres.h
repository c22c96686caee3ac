// SPDX-License-Identifier: MIT
#pragma once
// The 148 genres of ID3v1 as the genre list shows them; a genre's number is its position.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

inline constexpr int kGenreCount = 148;

// The bare names, "Blues" to "SynthPop".
const std::array<const char*, kGenreCount>& GenreNames();

// The list entries: "00 - Blues", "17 - Rock", "147 - SynthPop". Two entries read differently
// and are kept so, since users know the list this way: "42-  Soul" and "99 - Acoustic ".
std::string GenreListEntry(int genre);

// A genre byte's name: the list's name, "none" for 255 (the byte of a file that has no genre),
// "unknown" for a number past the list.
std::string GenreName(int genre);

// A genre byte as a person reads it: "17 (Rock)", "255 (none)", and "200 (unknown)" past the list.
std::string GenreLabel(int genre);

// The genre whose name is closest to a name typed that is none of the list's: compared in small
// letters with '-' and blanks left out ("hiphop" is "Hip-Hop"), by edit distance (a swap of two
// neighbours counts one). Only a close one is given: at most two edits, and at most one per three
// letters typed; the first of the list wins a tie. nullopt when none is that close.
std::optional<int> NearestGenre(std::string_view typed);

} // namespace quillmark
