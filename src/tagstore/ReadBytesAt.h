// SPDX-License-Identifier: MIT
#pragma once
// How the readers of a file's blocks (ReadFileEnd, ReadID3v2Tag) get its bytes: they work on what
// this gives them, and only its caller touches the file (FileLayout reads through the open File;
// the tests and the fuzz targets give bytes held in memory).
#include <cstddef>
#include <cstdint>
#include <functional>

namespace quillmark {

// Gives count bytes at position of the file: all of them, or raises IoError.
using ReadBytesAt = std::function<void(std::int64_t position, char* buffer, std::size_t count)>;

} // namespace quillmark
