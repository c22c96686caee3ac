// SPDX-License-Identifier: MIT
#include "ui/DropUrls.h"

#include "window/Quillmark_Main.h"
#include "text/TextRoutines.h"

#include <QList>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace quillmark {
namespace {

// One name of the path, percent-decoded; nothing when an escape is broken or the name would hold
// a zero byte (which would cut the path short) or a "/" (which would make it two names).
std::optional<std::string> DecodeName(const QByteArray& name)
{
    std::string decoded;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '%') {
            if (i + 2 >= name.size())
                return std::nullopt;
            const int high = HexDigitValue(name[i + 1]);
            const int low = HexDigitValue(name[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
        if (c == '\0' || c == '/')
            return std::nullopt;
        decoded += c;
    }
    return decoded;
}

} // namespace

QString ThisHostName()
{
    return QSysInfo::machineHostName();
}

std::optional<std::string> LocalPathOfUrl(const QByteArray& text, const QString& thisHost)
{
    const QByteArray url = text.trimmed();
    const qsizetype colon = url.indexOf(':');
    if (colon < 0 || url.left(colon).toLower() != "file")
        return std::nullopt;
    QByteArray rest = url.mid(colon + 1);
    if (rest.contains('?') || rest.contains('#'))
        return std::nullopt;

    if (rest.startsWith("//")) {
        const qsizetype slash = rest.indexOf('/', 2);
        if (slash < 0)
            return std::nullopt;
        const QString host = QString::fromUtf8(QByteArray::fromPercentEncoding(rest.mid(2, slash - 2)));
        if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0 &&
            (thisHost.isEmpty() || host.compare(thisHost, Qt::CaseInsensitive) != 0))
            return std::nullopt;
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return std::nullopt;

    std::string path;
    const QList<QByteArray> names = rest.mid(1).split('/');
    for (const QByteArray& name : names) {
        const std::optional<std::string> decoded = DecodeName(name);
        if (!decoded)
            return std::nullopt;
        path += '/';
        path += *decoded;
    }
    if (!TakesDroppedPath(path))
        return std::nullopt;
    return path;
}

DroppedUrls DroppedUrlsOf(const QMimeData& data)
{
    DroppedUrls result;
    const QString host = ThisHostName();
    // The list as offered, not as QUrl repairs it: a repaired URL could name another file. Its
    // lines are read where they stand, not split into a list of copies: a drop of 100,000 files
    // brings a list of several megabytes.
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    // A path is never longer than its URL ("file://" and each escape's two digits go), so the
    // list's size is room enough for every path it holds: their text never moves as it fills.
    result.paths.Reserve(static_cast<std::size_t>(list.size()), static_cast<std::size_t>(list.count('\n')) + 1);
    for (qsizetype start = 0; start < list.size();) {
        qsizetype end = list.indexOf('\n', start);
        if (end < 0)
            end = list.size();
        qsizetype length = end - start;
        if (length > 0 && list[start + length - 1] == '\r')
            --length;
        const QByteArray line = QByteArray::fromRawData(list.constData() + start, length);
        start = end + 1;
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        if (std::optional<std::string> path = LocalPathOfUrl(line, host))
            result.paths.Add(*path);
        else
            result.refused.push_back(line.toStdString());
    }
    return result;
}

} // namespace quillmark
