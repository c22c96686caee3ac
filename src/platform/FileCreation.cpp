// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"

#include "platform/IoError.h"

namespace quillmark {

// Tries the names nameFor gives for 0, 1, 2 and so on until CreateNew makes one. A taken name
// leads to the next; any other failure goes straight to the caller.
File File::CreateFirstFree(const std::function<std::string(int attempt)>& nameFor, int attempts,
                           mode_t permissions)
{
    std::string first;
    int taken = 0;  // the system's error number for a name that exists
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string candidate = nameFor(attempt);
        if (candidate.empty())
            continue;
        if (first.empty())
            first = candidate;
        try {
            return CreateNew(candidate, permissions);
        } catch (const IoError& error) {
            if (!error.AlreadyExists())
                throw;
            taken = error.errorNumber();
        }
    }
    // With no attempts, or only empty names, first is empty and taken is 0.
    throw IoError("create", first, taken, "no free temporary name");
}

} // namespace quillmark
