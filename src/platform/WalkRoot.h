// SPDX-License-Identifier: MIT
#pragma once
// The folder a walk started from, and the rule for the files the walk listed under it: such a
// file is worked on only while it is still the tree's own file, never through a symbolic link in
// its place, whether one was put there after the listing or is one that Wine shows as a plain
// file. Linux opens it without following a link at its last step (O_NOFOLLOW); Windows compares
// the final path of the file it opened with the root's, taken once, joined with the rest of the
// path, so that a junction or a substituted drive above the root changes nothing.
#include "platform/IoError.h"

#include <string>

namespace quillmark {

class WalkRoot {
public:
    // folder as the walk was given it: the paths it lists begin with it. Windows takes the
    // folder's final path here; where the system tells none (Wine: a path longer than MAX_PATH),
    // the files under it are opened unchecked, as is a file whose own final path it cannot tell.
    explicit WalkRoot(std::string folder);

    const std::string& folder() const noexcept { return folder_; }

#ifdef _WIN32
    // Whether the file open under handle is the one that path names inside the tree. finalPath,
    // where given, receives the open file's final path where the check asked the system for it
    // (empty where it did not), so that the caller need not ask again.
    bool Holds(void* handle, const std::string& path, std::wstring* finalPath = nullptr) const;
#endif

private:
    std::string folder_;
#ifdef _WIN32
    std::wstring finalPath_;
#endif
};

// An open refused because the path a walk listed is a symbolic link now. Its reason is the walk's
// own words for a link it leaves alone, "symbolic link, not followed": the caller skips the path.
class LinkNotFollowed : public IoError {
public:
    LinkNotFollowed(const std::string& operation, const std::string& path, int errorNumber);
};

// Whether the path, listed by a walk under root, is a symbolic link now (Windows: whether the file
// it opens is another than the tree's). False where nothing is there: the opens that follow say why.
bool IsLinkInWalkedPlace(const std::string& path, const WalkRoot& root);

} // namespace quillmark
