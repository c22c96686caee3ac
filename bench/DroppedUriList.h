// SPDX-License-Identifier: MIT
#pragma once
// What the two drop benches (drop-urls.cpp, window-drop.cpp) share: a uri-list of COUNT files in
// FOLDER (0.mp3, 1.mp3 ...) offered as a drag from another program offers it, and the process's
// memory as the kernel tells it.
#include <QByteArray>
#include <QMimeData>
#include <QStringList>
#include <QVariant>
#include <fstream>
#include <string>
#include <sys/resource.h>

// The list as a drag from another program offers it: its bytes as they came, fetched when asked
// for. A QMimeData given the list by setData keeps it as URLs and builds it anew for each data().
class RawList : public QMimeData {
public:
    explicit RawList(QByteArray list) : list_(std::move(list)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& type) const override { return type == QStringLiteral("text/uri-list"); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        return type == QStringLiteral("text/uri-list") ? QVariant(list_) : QVariant();
    }

private:
    QByteArray list_;
};

// The list's bytes: "file://FOLDER/I.mp3\r\n" for each I below count. reserve: its room made first,
// so that the list is not built by doubling (whose peak the window's bench leaves out).
inline QByteArray UriListOf(const std::string& folder, int count, bool reserve)
{
    QByteArray list;
    if (reserve)
        list.reserve(count * static_cast<qsizetype>(folder.size() + 20));
    for (int i = 0; i < count; ++i)
        list += QByteArray("file://") + QByteArray::fromStdString(folder) + "/" + QByteArray::number(i) + ".mp3\r\n";
    return list;
}

// The process's largest resident memory so far, and what it is now, in KiB.
inline long PeakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
inline long ResidentKiB()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * 4;
}
