// SPDX-License-Identifier: MIT
#pragma once
// The checked-in fixture folders: tests/codecs/fixtures (real MP3 files of known coders) and
// tests/tagstore/fixtures (files with blocks at their ends, made by make-end-fixtures.sh). The
// Windows stage copies them where its unprivileged user can read them, since the checkout may be a
// folder nobody else can enter, and names the copies in QUILLMARK_CODEC_FIXTURES and
// QUILLMARK_END_FIXTURES.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillmark::testing {

inline std::string FixtureIn(const char* variable, const char* folder, const std::string& name)
{
    if (const char* copy = std::getenv(variable))
        return (std::filesystem::path(copy) / name).string();
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / folder / "fixtures" / name).string();
}

inline std::string CodecFixturePath(const std::string& name)
{
    return FixtureIn("QUILLMARK_CODEC_FIXTURES", "codecs", name);
}

inline std::string TagStoreFixturePath(const std::string& name)
{
    return FixtureIn("QUILLMARK_END_FIXTURES", "tagstore", name);
}

} // namespace quillmark::testing
