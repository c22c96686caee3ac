// SPDX-License-Identifier: MIT
#include "platform/CopyInProgress.h"
#include "processing/SettingsLocation.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // A logout (SIGTERM or SIGHUP), a kill or Ctrl-C in the terminal it was started from, also
    // during a settings write: its new file goes with it. A write past ulimit -f fails that file.
    quillmark::DeleteCopyInProgressOn(quillmark::kEveryEndingSignal);
    quillmark::FailWritesPastTheFileSizeLimit();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    // The desktop entry's name, by which a Wayland shell finds the menu entry and icon of the window.
    QApplication::setDesktopFileName(QStringLiteral(QUILLMARK_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/logo.svg")));
    quillmark::MainWindow fmMain(quillmark::SettingsPathOfThisWindow());
    fmMain.show();
    return application.exec();
}
