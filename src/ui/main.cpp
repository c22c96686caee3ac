#include "platform/CopyInProgress.h"
#include "processing/SettingsLocation.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // A logout ends the program with SIGTERM, also during a strip: its partial copy goes with it.
    quillmark::DeleteCopyInProgressOn({quillmark::EndingSignal::Terminate});
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    // The desktop entry's name, by which a Wayland shell finds the menu entry and icon of the window.
    QApplication::setDesktopFileName(QStringLiteral(QUILLMARK_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/logo.svg")));
    quillmark::MainWindow fmMain(quillmark::SettingsPathOfThisWindow());
    fmMain.show();
    return application.exec();
}
