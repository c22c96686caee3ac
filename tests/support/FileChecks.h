// SPDX-License-Identifier: MIT
#pragma once
// Checks on what a file holds, for GoogleTest suites (Linux and Windows builds alike).
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>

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

// Last access and last modification as stat reads them: nanoseconds on Linux, seconds on Windows;
// {-1, -1} for a path that names nothing.
inline std::pair<long long, long long> TimesOf(const std::string& path)
{
#ifdef _WIN32
    struct _stat64 info {};
    if (::_wstat64(HostPath(path).c_str(), &info) != 0)
        return {-1, -1};
    return {info.st_atime, info.st_mtime};
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {-1, -1};
    return {info.st_atim.tv_sec * 1000000000LL + info.st_atim.tv_nsec,
            info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
#endif
}

} // namespace quillmark::testing
