// SPDX-License-Identifier: MIT
#pragma once
// The window's three lists (year, genre, track): their entries' numbers and how a stored position
// is read onto them, so that the window, the jobs, the settings and the command line agree.
#include "processing/Settings.h"

#include <cstdint>

namespace quillmark {

// The year list: position 0 is "no year", positions 1 to 305 the years 1700 to 2004.
inline constexpr int kFirstListedYear = 1700;
inline constexpr int kLastListedYear = 2004;
// The track list: position 0 is "no track", positions 1 to 255 the track numbers themselves.
inline constexpr int kLastListedTrack = 255;

// The year of a position of the year list. A position past the list (a hand-edited file) follows
// the same steps; position 0 gives 1699, which stands for no year.
constexpr int YearAtPosition(int position)
{
    return kFirstListedYear - 1 + position;
}

// The year list's position of a year, by the same rule: 1699 gives 0, "no year".
constexpr int PositionOfYear(int year)
{
    return year - (kFirstListedYear - 1);
}

// The number of entries of the list a setting selects in: 306 for the year, 148 for the genre,
// 256 for the track. Zero for a setting that is not a list.
int ListLength(Setting setting);

// A stored position as the window selects it: the position itself when it lies in its list, else
// the setting's default (a hand-edited file: Year=-5000, Genre=99999, TrackNumber=300).
int ListPosition(Setting setting, std::int32_t stored);

} // namespace quillmark
