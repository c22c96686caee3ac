// SPDX-License-Identifier: MIT
#pragma once
// Windows form of support/RealFaults.h (the suites run under Wine): the same helpers, made the way
// the Windows test stage allows.
// - A small disk cannot be mounted from inside a Windows program. scripts/windows/test-windows.sh mounts a
//   tmpfs of each size the tests ask for as root, before it runs the suites as an unprivileged
//   user, in QUILLMARK_SMALL_DISKS/<bytes> (Wine sees it under Z:). Tests that fill one take turns
//   (a CTest resource lock), and each leaves its disk empty.
// - The whole Windows stage already runs as an unprivileged user, so "a child as nobody" is this
//   process itself, and the files the test made are that user's already.
#include "support/FileChecks.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark::testing {

// Extended attributes are Linux's; Windows has none by these names.
inline bool SetAttribute(const std::string&, const char*, const void*, std::size_t)
{
    return false;
}

inline long AttributeSize(const std::string&, const char*)
{
    return -1;
}

// The Windows stage runs as an unprivileged user (root would open read-only files under Wine).
inline bool IsRoot()
{
    return false;
}

// Windows keeps no FIFO in a folder (its named pipes are apart, under \\.\pipe\).
inline bool MakeFifo(const std::string&)
{
    return false;
}

// Windows has no append-only or immutable flag: set() is always false.
class InodeFlagSet {
public:
    enum Flag { AppendOnly, Immutable };
    InodeFlagSet(const std::string&, Flag) {}
    bool set() const { return false; }
    std::string reason() const { return "Windows has no append-only or immutable flag"; }
};

// A folder of its own on the small disk of that size that the test stage mounted.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes)
    {
        const char* disks = std::getenv("QUILLMARK_SMALL_DISKS");
        if (disks == nullptr || *disks == '\0') {
            reason_ = "no small disks: the Windows test stage mounts them and names their folder in QUILLMARK_SMALL_DISKS";
            return;
        }
        const std::filesystem::path disk = HostPath(disks) / std::to_string(bytes);
        std::error_code error;
        if (!std::filesystem::is_directory(disk, error)) {
            reason_ = "the Windows test stage mounts no disk of " + std::to_string(bytes) + " bytes";
            return;
        }
        std::random_device entropy;
        const std::filesystem::path candidate = disk / ("small-" + std::to_string(entropy()));
        if (!std::filesystem::create_directory(candidate, error)) {
            reason_ = "cannot make a folder on the small disk " + Utf8Path(disk);
            return;
        }
        path_ = Utf8Path(candidate);
        mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (!mounted_)
            return;
        std::error_code ignored;
        const std::filesystem::path top = HostPath(path_);
        for (auto it = std::filesystem::recursive_directory_iterator(top, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            SetMode(Utf8Path(it->path()), 0755);
        std::filesystem::remove_all(top, ignored);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool available() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    void FillUp() const
    {
        std::ofstream out(HostPath(*this / "filler"), std::ios::binary | std::ios::trunc);
        const std::vector<char> block(4096, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
        }
        // The last block may have gone in part; whatever did not fit is the disk's end.
    }

private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

class UnprivilegedChild {
public:
    static constexpr unsigned kUser = 65534;
    static constexpr unsigned kGroup = 65534;

    static std::string Unavailable() { return {}; }

    static std::string Run(const std::function<std::string()>& work)
    {
        try {
            return work();
        } catch (const std::exception& error) {
            return std::string("exception: ") + error.what();
        }
    }
};

} // namespace quillmark::testing

// The stage's user owns every file a test makes: giving it to that user again has nothing to do.
inline int chown(const std::string&, unsigned, unsigned)
{
    return 0;
}
