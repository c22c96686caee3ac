// SPDX-License-Identifier: MIT
// The window's whole drop of COUNT files in FOLDER (0.mp3, 1.mp3 ...): the Qt window on the
// offscreen platform is given a uri-list of them as another program's drag offers it, parses it
// and runs the tagging job on them; its largest resident memory, and what it was at rest.
//   window-drop FOLDER COUNT SETTINGS     built and run by bench/drop-memory.sh --window
#include "DroppedUriList.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDropEvent>
#include <cstdio>
#include <string>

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
        RawList data(UriListOf(folder, count, true));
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
