// SPDX-License-Identifier: MIT
#include "processing/ListPositions.h"

#include "processing/Genres.h"

namespace quillmark {

int ListLength(Setting setting)
{
    switch (setting) {
    case Setting::Year:
        return 1 + PositionOfYear(kLastListedYear);
    case Setting::Genre:
        return kGenreCount;
    case Setting::TrackNumber:
        return 1 + kLastListedTrack;
    default:
        return 0;
    }
}

int ListPosition(Setting setting, std::int32_t stored)
{
    return stored >= 0 && stored < ListLength(setting) ? static_cast<int>(stored) : InfoOf(setting).defaultValue;
}

} // namespace quillmark
