// SPDX-License-Identifier: MIT
#pragma once
// The reading of the suite's kill point setting (QUILLMARK_TEST_KILL_AT, TestKillPoint.h) and the
// count of the passings it waits for: the same on every system, where only the kill differs.
#include <string>
#include <string_view>

namespace quillmark {

class KillPointSetting {
public:
    // setting: "NAME", the point's first passing, or "NAME:N", its Nth; empty or nullptr (the
    // variable not set): no point.
    explicit KillPointSetting(const char* setting);
    // Counts a passing of the point of this name: true at the passing the setting names, and only
    // then.
    bool Passing(std::string_view name);

private:
    std::string name_;
    long passing_ = 1;
    long passed_ = 0;
};

} // namespace quillmark
