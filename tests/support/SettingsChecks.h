// SPDX-License-Identifier: MIT
#pragma once
// Two TagSettings compared field by field: EXPECT_TRUE(SameSettings(read, expected)) fails with
// every field that differs, named, with both values.
#include "processing/JobInterfaces.h"

#include <gtest/gtest.h>
#include <sstream>

namespace quillmark::testing {

// Passes each listed field through one helper and goes on after a mismatch, so a single failure
// shows them all. The list is kept by hand: a field of TagSettings without a compare line here can
// differ and the check still succeeds.
inline ::testing::AssertionResult SameSettings(const TagSettings& actual, const TagSettings& expected)
{
    std::ostringstream differences;
    // Generic, so that fields of different types share it; each type needs != and a form
    // GoogleTest can print. Integers 3 and 5 under yearIndex add a new line, "yearIndex is 3,
    // expected 5".
    const auto compare = [&differences](const char* field, const auto& got, const auto& wanted) {
        if (got != wanted)
            differences << "\n  " << field << " is " << ::testing::PrintToString(got) << ", expected "
                        << ::testing::PrintToString(wanted);
    };
    compare("title", actual.title, expected.title);
    compare("artist", actual.artist, expected.artist);
    compare("album", actual.album, expected.album);
    compare("comment", actual.comment, expected.comment);
    compare("yearIndex", actual.yearIndex, expected.yearIndex);
    compare("genreIndex", actual.genreIndex, expected.genreIndex);
    compare("trackIndex", actual.trackIndex, expected.trackIndex);
    compare("writeV11", actual.writeV11, expected.writeV11);
    compare("appendFileName", actual.appendFileName, expected.appendFileName);
    compare("translitFileName", actual.translitFileName, expected.translitFileName);
    compare("removeTags", actual.removeTags, expected.removeTags);
    // The collected text is also the verdict: a mismatch writes at least its field's name, so
    // empty text means that no compared field differed.
    if (differences.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the settings differ:" << differences.str();
}

} // namespace quillmark::testing
