// SPDX-License-Identifier: MIT
// The suite's kill point setting: the program ends at the one passing it names, not one before or
// after, and nowhere for another point, a point whose name only begins the same, or no setting.
#include "text/KillPointSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(KillPointSettingTest, TheNamedPassingAloneIsTheOneToEndAt)
{
    struct Row {
        const char* name;
        const char* setting;  // nullptr: the variable not set
        std::vector<const char*> passings;
        int endsAt;  // the index of the passing answered true; -1: none
    };
    const Row rows[] = {
        {"not set", nullptr, {"file-written", "file-written"}, -1},
        {"set empty", "", {"", "file-written"}, -1},
        {"a name alone: its first passing", "file-written", {"between-files", "file-written", "file-written"}, 1},
        {"the third passing", "file-written:3", {"file-written", "between-files", "file-written", "file-written",
                                                 "file-written"}, 3},
        {"other points are not counted", "between-files:2", {"file-written", "between-files", "file-written",
                                                             "between-files"}, 3},
        {"a longer name is another point", "file", {"file-written", "files", "file"}, 2},
        {"a shorter name is another point", "file-written-twice", {"file-written"}, -1},
        {"passing 0 is never reached", "file-written:0", {"file-written", "file-written"}, -1},
        {"a count that is no number reaches nothing", "file-written:x", {"file-written"}, -1},
    };
    for (const Row& row : rows) {
        KillPointSetting setting(row.setting);
        int endedAt = -1;
        for (std::size_t i = 0; i < row.passings.size(); ++i) {
            if (setting.Passing(row.passings[i])) {
                EXPECT_EQ(endedAt, -1) << row.name << ": ended twice";
                endedAt = static_cast<int>(i);
            }
        }
        EXPECT_EQ(endedAt, row.endsAt) << row.name;
    }
}

} // namespace
} // namespace quillmark
