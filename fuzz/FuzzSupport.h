// SPDX-License-Identifier: MIT
#pragma once
// What the fuzz targets share: Require(), which aborts so that libFuzzer keeps the input that broke
// a property, and a scratch folder for file work, on a memory file system where there is one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quillmark::fuzz {

inline void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// A folder made once per process and removed when it ends. /dev/shm keeps the many small writes,
// and the flushes of RemoveTag and the settings writes, off the disk.
inline const std::string& ScratchFolder()
{
    static std::string folder;
    if (folder.empty()) {
        const bool shm = std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0;
        std::string pattern =
            (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) + "/quillmark-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}

// Empties the scratch folder, so that each input starts from nothing.
inline void ClearScratch()
{
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder()))
        std::filesystem::remove_all(entry.path());
}

inline std::vector<std::string> ScratchEntries()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder()))
        names.push_back(entry.path().filename().string());
    return names;
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    Require(static_cast<bool>(out), "the scratch file can be written");
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Require(static_cast<bool>(in), "the scratch file can be read");
    std::error_code error;
    std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path, error)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(!error && in.gcount() == static_cast<std::streamsize>(bytes.size()) && in.peek() == EOF,
            "the scratch file reads whole");
    return bytes;
}

} // namespace quillmark::fuzz
