// SPDX-License-Identifier: MIT
// The window's whole drop of COUNT files in FOLDER (0.mp3, 1.mp3 ...): the Qt window on the
// offscreen platform is given a uri-list of them as another program's drag offers it, parses it
// and runs the tagging job on them; its largest resident memory, and what it was at rest.
//   window-drop FOLDER COUNT SETTINGS     built and run by bench/drop-memory.sh --window
#include "ui/MainWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>

// The list as a drag from another program offers it: its bytes as they came, fetched when asked.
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

static long PeakKiB() { rusage u{}; getrusage(RUSAGE_SELF, &u); return u.ru_maxrss; }
static long ResidentKiB()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * 4;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string folder = argv[1];
    const int count = std::stoi(argv[2]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    int boxes = 0;
    quillmark::MainWindow window(argv[3], [&boxes](const std::string&, const std::string&, quillmark::MessageIcon,
                                                   quillmark::MessageButtons) {
        ++boxes;
        return quillmark::MessageAnswer::Yes;
    });
    window.show();
    QCoreApplication::processEvents();
    const long atRest = ResidentKiB();
    {
        QByteArray list;
        list.reserve(count * static_cast<qsizetype>(folder.size() + 20));
        for (int i = 0; i < count; ++i)
            list += QByteArray("file://") + QByteArray::fromStdString(folder) + "/" + QByteArray::number(i) + ".mp3\r\n";
        RawList data(std::move(list));
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(&window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(&window, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(&window, &drop);
    }
    // The job runs once the drop itself is done, from a timer of no delay.
    for (int round = 0; round < 10 && window.model().droppedFiles().Count() == 0; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    std::printf("window at rest %ld KiB; largest resident memory over a drop of %d files %ld KiB "
                "(+%ld); %d path(s) dropped, %d box(es)\n", atRest, count, PeakKiB(), PeakKiB() - atRest,
                window.model().droppedFiles().Count(), boxes);
}
