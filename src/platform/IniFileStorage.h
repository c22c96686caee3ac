#pragma once
// The disk side of IniFile: reading a settings file whole, and rewriting it whole and atomically.
// Private to the platform layer; one source for each system.
#include <functional>
#include <string>

namespace quillmark {

// The whole file; raises IoError when it cannot be read. Only regular files are read, so that a
// FIFO or device at the path can neither block nor feed the parser.
std::string ReadIniText(const std::string& path);

// Replaces the file's text by edit(its text), or creates it with edit("") when there is none: a new
// file beside it is written, flushed and renamed over it. A link stays a link; its target changes.
// Raises IoError, with nothing on disk changed, when the file is read-only, exists and cannot be
// read, or its folder gives no write access.
void RewriteIniText(const std::string& path, const std::function<std::string(const std::string& text)>& edit);

} // namespace quillmark
