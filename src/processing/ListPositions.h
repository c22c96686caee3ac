#pragma once
// The window's three lists (year, genre, track) and how a stored position is read onto them, so
// that every front end reads a settings file exactly as the window does.
#include "processing/Settings.h"

#include <cstdint>

namespace quillmark {

// The number of entries: the year list holds "no year" and 1700 to 2004, the genre list the 148
// genres, the track list "no track" and 1 to 255. Zero for a setting that is not a list.
int ListLength(Setting setting);

// A stored position as the window selects it: the position itself when it lies in its list, else
// the setting's default (a hand-edited file: Year=-5000, Genre=99999, TrackNumber=300).
int ListPosition(Setting setting, std::int32_t stored);

} // namespace quillmark
