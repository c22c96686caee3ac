// SPDX-License-Identifier: MIT
#pragma once
// The disk side of IniFile: reading a settings file whole, and rewriting it. Private to the
// platform layer; one source for each system.
#include "platform/IoError.h"

#include <functional>
#include <string>

namespace quillmark {

// The whole file; raises IoError when it cannot be read, also when it is larger than
// IniFile::kMaxFileSize (MeansTooLarge). Only regular files are read, so that a FIFO or device at
// the path can neither block nor feed the parser.
std::string ReadIniText(const std::string& path);

// What a failure of ReadIniText was: no file at the path at all (the settings simply start from
// their defaults), or a file too large to be a settings file.
bool MeansNoSuchFile(const IoError& error);
bool MeansTooLarge(const IoError& error);

// Replaces the file's text by edit(its text), or creates it with edit("") when there is none. A
// link stays a link; its target changes. The file keeps its owner, group, mode and other names:
// where a new file renamed over it would keep them, that is done (a crash leaves the old text or
// the new); where not, the file is rewritten in place and flushed. Raises IoError, with nothing on
// disk changed, when the file is not regular, read-only (to root too), the user may not write it,
// it cannot be read or is too large, or there is none yet and its folder gives no write access.
void RewriteIniText(const std::string& path, const std::function<std::string(const std::string& text)>& edit);

} // namespace quillmark
