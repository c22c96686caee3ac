// SPDX-License-Identifier: MIT
#pragma once
// The paths of a file drop, from the URL list that the file manager offers (text/uri-list).
// Only a URL that decodes to exactly one existing local path is taken; every other item is
// refused, so that a drop can never reach a file other than the one that was dropped.
#include "processing/JobInterfaces.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace quillmark {

struct DroppedUrls {
    PathTexts paths;                   // host bytes of each path, in the order of the list
    std::vector<std::string> refused;  // each refused item as it was offered (UTF-8)
};

// One URL of the list, as its text stands (still percent-encoded). Taken: the "file" scheme (in
// any case), no host or "localhost" or this machine's name, an absolute path, no query and no
// fragment, and a path whose percent-decoding holds no zero byte and no "/" inside a name (%2F)
// and names something that exists. The path's bytes are the decoded bytes, so a name that is not
// UTF-8 stays as it is on the disk.
std::optional<std::string> LocalPathOfUrl(const QByteArray& url, const QString& thisHost);

// Every item of a drag's URL list; the URLs Qt parsed when the raw list is not offered.
DroppedUrls DroppedUrlsOf(const QMimeData& data);

// This machine's name, as a file URL names it.
QString ThisHostName();

} // namespace quillmark
