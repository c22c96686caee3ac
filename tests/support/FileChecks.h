// SPDX-License-Identifier: MIT
#pragma once
// Checks on what a file holds, for GoogleTest suites (Linux and Windows builds alike).
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace quillmark::testing {

// Whether the file holds exactly the expected bytes; says where they part, without printing
// contents of hundreds of kilobytes.
inline ::testing::AssertionResult HoldsBytes(const std::string& path, const std::string& expected)
{
    const std::string actual = ReadBytes(path);
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, not " << expected.size();
    const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (parted.first != actual.end())
        return ::testing::AssertionFailure() << path << " differs from byte " << (parted.first - actual.begin()) << " on";
    return ::testing::AssertionSuccess();
}

} // namespace quillmark::testing
