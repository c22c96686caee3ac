// SPDX-License-Identifier: MIT
#pragma once
// Inside the platform layer only: a FileIdentity from what stat or fstat answered.
#include "platform/FileSystem.h"

#include <sys/stat.h>

namespace quillmark {

inline FileIdentity IdentityFromStat(const struct stat& info)
{
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.number = info.st_ino;
    identity.links = info.st_nlink;
    identity.owner = info.st_uid;
    identity.group = info.st_gid;
    identity.mode = info.st_mode & 07777;
    identity.size = info.st_size;
    identity.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

} // namespace quillmark
