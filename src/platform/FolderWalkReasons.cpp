// SPDX-License-Identifier: MIT
#include "platform/FolderWalk.h"

namespace quillmark {

const char* SkipReasonText(SkipReason reason)
{
    switch (reason) {
    case SkipReason::SymbolicLink:
        return "symbolic link, not followed";
    case SkipReason::NotRegularFile:
        return "not a regular file";
    }
    return "skipped";
}

} // namespace quillmark
